#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace db {

// The module-wide formatting rules: the workstation's decimal, date and time
// separators and the module's short date format. Every number or date that
// the module shows or turns into text goes through here, so a test can put
// the module under another locale by changing one object.
struct FormatSettings
{
    QChar decimalSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    // Delphi-style pattern; "/" and ":" stand for the separators above.
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");

    // The settings of this process, read from the system locale at start.
    static FormatSettings &current();
    // Reads the separators from the system locale again.
    static FormatSettings fromSystemLocale();

    QString formatDate(const QDate &d) const;
    QString formatTime(const QTime &t) const;          // hh:mm:ss
    QString formatDateTime(const QDateTime &dt) const; // date, and time unless midnight
    // Formats a date and time with an explicit Delphi-style pattern
    // (dd, mm, yyyy, yy, hh, nn/mm after hh, ss; "/" and ":" are separators).
    QString formatPattern(const QString &pattern, const QDateTime &dt) const;

    // Decimal text with '.' as separator ("-12.5") shown with this decimal
    // separator; whole values lose their fractional zeros.
    QString formatDecimalText(const QString &canonical) const;
    QString formatFloat(double v) const;

    // Text to number with this decimal separator, as the ERP's StrToFloat:
    // optional blanks around, optional sign, digits with at most one decimal
    // separator, optional exponent. Anything else is no number.
    std::optional<double> parseFloat(const QString &text) const;
    // Text to date with the short date format (day, month, year in its order).
    std::optional<QDate> parseDate(const QString &text) const;
};

// Canonical decimal text: '.' as separator, no trailing fractional zeros, no
// leading zeros, "-" only for non-zero values. Returns empty on bad input.
QString canonicalDecimal(const QString &text);

} // namespace db
