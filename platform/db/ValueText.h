#pragma once

#include "FieldType.h"

#include <QString>
#include <QVariant>

// The one place where the layer turns values into text and back. Every
// conversion reports a failure as a value; showing it is the caller's job
// (a DbError in the data layer, a warning box in the widget layer).
namespace db {

// The one null test: an invalid QVariant or a null one. Empty text is not null.
bool isNull(const QVariant &value);

// How a value is written as text.
enum class TextForm {
    Plain,    // Field::asString and the export files: numbers and dates as the workstation writes them
    Display,  // grids and data-aware controls: as Plain, a binary value as "(BLOB)"
    Date,     // a date-time as its date alone
    DateTime, // a date-time with its time, also at midnight
    OneLine,  // as Display, with line breaks as blanks (a long text in one grid cell)
};

// The text of a value held in the type's representation (see convertValue);
// a null value gives empty text.
QString formatValue(const QVariant &value, FieldType type, TextForm form = TextForm::Plain);

// The outcome of a conversion: the value, or what was expected instead.
struct Conversion
{
    QVariant value;
    QString error; // e.g. "informe um número inteiro."; empty on success
    bool ok() const { return error.isEmpty(); }
};

// Text a person typed, for a value of the type: numbers with the
// workstation's decimal separator, a date in the module's short date format
// with an optional time, a truth value as 1 or 0, true or false, sim or não.
// A blank entry is null for every type but text, which keeps what was typed.
Conversion parseValue(const QString &text, FieldType type);

// Any value (read from the driver, or set by code) in the type's
// representation: integers as qlonglong within the type's range, exact
// decimals as canonical text ("-12.5"), but a whole one of at most 18 digits
// as qlonglong (one representation per number), floats as double, timestamps as
// local QDateTime, text as QString, binary as QByteArray. Null stays null.
// A number given as text is read as numberText() reads it.
Conversion convertValue(const QVariant &value, FieldType type);

// A number as a server writes it in text, as canonical decimal text ("-0.5"),
// or empty when the text is no number. Oracle writes a number with the
// session's decimal character, '.' or ',', and without a leading zero
// (".5", "-,5"), and a very large or small one with an exponent ("1E+126");
// it never writes group separators, so a lone comma is the decimal
// character. Blanks around the number are allowed.
QString numberText(const QString &text);

// The message for a value that does not fit a field: it quotes the value and
// names the field as the user knows it.
QString invalidValueMessage(const QString &text, const QString &fieldLabel, const QString &error);

} // namespace db
