#pragma once

#include "Dialect.h"
#include "FieldType.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

class QSqlQuery;

namespace db {

// Long text on its way into an Oracle CLOB. Qt's Oracle driver binds text as
// a null-terminated UTF-16 buffer, (length + 1) x 2 bytes, and Oracle takes
// such a bind into a CLOB only up to 4 000 bytes (ORA-01461); bound as LONG
// (Qt's QSql::Binary flag on text) the same text goes in at any size.
struct LongText
{
    QString text;
};

// How a parameter is bound.
enum class ParamType { Any, Float, Integer, Date, DateTime, Text };

// The value handed to the driver for a field's value of the type. A null is a
// null text (both drivers accept it for any column); text and long text go
// as text and binary as a byte array, whatever the value was set as;
// timestamps travel as text on PostgreSQL, whose Qt driver would send them as
// UTC instants that the server turns back with its own time zone; an exact
// decimal goes to Oracle as a double, since Oracle reads number text with the
// session's decimal character, and to PostgreSQL as its digits.
QVariant bindValue(const QVariant &value, FieldType type, Dialect dialect);

// The value handed to the driver for a parameter set as `value` and bound as `type`.
QVariant bindParameter(const QVariant &value, ParamType type, Dialect dialect);

// Adds one value made by bindValue or bindParameter to a prepared query, as
// the driver must get it (LongText as text flagged binary).
void addBindValue(QSqlQuery &query, const QVariant &value);

} // namespace db

Q_DECLARE_METATYPE(db::LongText)
