#include "ValueText.h"

#include "FormatSettings.h"
#include "QtCompat.h"

#include <QByteArray>
#include <QDateTime>

#include <cmath>
#include <limits>
#include <optional>

namespace db {

namespace {

// Shortest decimal text that gives the double back, with '.' as separator.
QString doubleToCanonical(double v)
{
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e')))
        s = QString::number(v, 'f', 15);
    return canonicalDecimal(s);
}

qlonglong largestOf(FieldType t)
{
    switch (t) {
    case FieldType::Int8: return 127;
    case FieldType::Int16: return 32767;
    case FieldType::Int32: return 2147483647LL;
    default: return std::numeric_limits<qlonglong>::max();
    }
}

// An exact decimal in its representation: a whole one of at most 18 digits
// (an identifier, a code: most of them) as qlonglong, held inside the value
// with no text of its own, which a list of a hundred thousand rows feels;
// any other, and every wide one, as its canonical text. Equal numbers have
// one representation, so values compare as the numbers do.
QVariant decimalOf(const QString &canonical, FieldType type)
{
    if (type == FieldType::Decimal && !canonical.contains(QLatin1Char('.'))) {
        bool ok = false;
        const qlonglong n = canonical.toLongLong(&ok);
        if (ok && canonical.size() - (canonical.startsWith(QLatin1Char('-')) ? 1 : 0) <= 18)
            return n;
    }
    return canonical;
}

Conversion failed(const QString &expected)
{
    return Conversion{QVariant(), expected};
}

Conversion converted(const QVariant &value)
{
    return Conversion{value, QString()};
}

const QString ExpectInteger = QStringLiteral("informe um número inteiro.");
const QString ExpectNumber = QStringLiteral("informe um número.");
const QString ExpectBoolean = QStringLiteral("informe 1 (sim) ou 0 (não).");

QString expectDate()
{
    const FormatSettings &fs = FormatSettings::current();
    QString pattern = fs.shortDateFormat;
    pattern.replace(QLatin1Char('/'), fs.dateSeparator).replace(QLatin1Char('y'), QLatin1Char('a'));
    return QStringLiteral("informe uma data no formato %1.").arg(pattern);
}

// A date in the short date format, optionally followed by a blank and a time
// (hours, minutes and optionally seconds, with the time separator).
std::optional<QDateTime> parseDateTime(const QString &text)
{
    const FormatSettings &fs = FormatSettings::current();
    const QString t = text.trimmed();
    const int blank = t.indexOf(QLatin1Char(' '));
    const std::optional<QDate> date = fs.parseDate(blank < 0 ? t : t.left(blank));
    if (!date)
        return std::nullopt;
    QTime time(0, 0);
    if (blank >= 0) {
        const QString rest = t.mid(blank + 1).trimmed();
        const QString sep = QString(fs.timeSeparator);
        time = QTime::fromString(rest, QStringLiteral("h%1mm%1ss").arg(sep));
        if (!time.isValid())
            time = QTime::fromString(rest, QStringLiteral("h%1mm").arg(sep));
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(*date, time);
}

Conversion integerFrom(qlonglong n, FieldType type)
{
    const qlonglong largest = largestOf(type);
    if (n > largest || n < -largest - 1)
        return failed(QStringLiteral("informe um número entre %1 e %2.").arg(-largest - 1).arg(largest));
    return converted(n);
}

} // namespace

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

QString formatValue(const QVariant &value, FieldType type, TextForm form)
{
    if (isNull(value))
        return QString();
    const FormatSettings &fs = FormatSettings::current();
    if (form == TextForm::Date)
        return fs.formatDate(value.toDateTime().date());
    if (form == TextForm::DateTime) {
        const QDateTime dt = value.toDateTime();
        return fs.formatDate(dt.date()) + QLatin1Char(' ') + fs.formatTime(dt.time());
    }
    QString text;
    switch (type) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
        text = QString::number(value.toLongLong());
        break;
    case FieldType::Decimal:
    case FieldType::WideDecimal:
        text = fs.formatDecimalText(value.toString());
        break;
    case FieldType::Float:
        text = fs.formatFloat(value.toDouble());
        break;
    case FieldType::Timestamp:
        text = fs.formatDateTime(value.toDateTime());
        break;
    case FieldType::Boolean:
        text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case FieldType::Blob:
        text = form == TextForm::Plain ? QString::fromUtf8(value.toByteArray()) : QStringLiteral("(BLOB)");
        break;
    case FieldType::Unknown:
    case FieldType::Text:
    case FieldType::Memo:
        text = value.toString();
        break;
    }
    if (form == TextForm::OneLine)
        text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

Conversion parseValue(const QString &text, FieldType type)
{
    const FormatSettings &fs = FormatSettings::current();
    switch (type) {
    case FieldType::Unknown:
    case FieldType::Text:
    case FieldType::Memo:
        return converted(text);
    case FieldType::Blob:
        return converted(text.toUtf8());
    default:
        break;
    }
    const QString t = text.trimmed();
    if (t.isEmpty())
        return converted(QVariant());

    switch (type) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64: {
        bool exact = false;
        const qlonglong n = t.toLongLong(&exact);
        if (exact)
            return integerFrom(n, type);
        // A whole number written with decimals ("12,0") is still a whole number.
        const std::optional<double> v = fs.parseFloat(t);
        if (!v || std::floor(*v) != *v || std::fabs(*v) > 9.0e15)
            return failed(ExpectInteger);
        return integerFrom(qlonglong(*v), type);
    }
    case FieldType::Decimal:
    case FieldType::WideDecimal: {
        const std::optional<double> v = fs.parseFloat(t);
        if (!v)
            return failed(ExpectNumber);
        // The digits as typed, not as a double would round them.
        QString plain = t;
        plain.replace(fs.decimalSeparator, QLatin1Char('.'));
        const QString canonical = canonicalDecimal(plain);
        return canonical.isEmpty() ? convertValue(*v, type) : Conversion{decimalOf(canonical, type), QString()};
    }
    case FieldType::Float: {
        const std::optional<double> v = fs.parseFloat(t);
        if (!v)
            return failed(ExpectNumber);
        return converted(*v);
    }
    case FieldType::Timestamp: {
        const std::optional<QDateTime> v = parseDateTime(t);
        if (!v)
            return failed(expectDate());
        return converted(*v);
    }
    case FieldType::Boolean: {
        const QString b = t.toLower();
        if (b == QLatin1String("1") || b == QLatin1String("true") || b == QLatin1String("sim"))
            return converted(true);
        if (b == QLatin1String("0") || b == QLatin1String("false") || b == QStringLiteral("não"))
            return converted(false);
        return failed(ExpectBoolean);
    }
    default:
        return converted(text);
    }
}

Conversion convertValue(const QVariant &value, FieldType type)
{
    if (isNull(value))
        return converted(QVariant());
    const int tid = compat::typeId(value);
    const bool isText = tid == QMetaType::QString || tid == QMetaType::QByteArray;
    switch (type) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64: {
        if (isText) {
            // Whole numbers also when written as decimals ("12.0") by the server.
            const QString c = numberText(value.toString());
            bool ok = false;
            const qlonglong n = c.contains(QLatin1Char('.')) ? 0 : c.toLongLong(&ok);
            if (!ok)
                return failed(ExpectInteger);
            return integerFrom(n, type);
        }
        if (tid == QMetaType::Double || tid == QMetaType::Float) {
            const double d = value.toDouble();
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                return failed(ExpectInteger);
            return integerFrom(qlonglong(std::llround(d)), type);
        }
        if (tid == QMetaType::Bool)
            return converted(qlonglong(value.toBool() ? 1 : 0));
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok)
            return failed(ExpectInteger);
        return integerFrom(n, type);
    }
    case FieldType::Decimal:
    case FieldType::WideDecimal: {
        if (isText) {
            const QString c = numberText(value.toString());
            if (c.isEmpty())
                return failed(ExpectNumber);
            return Conversion{decimalOf(c, type), QString()};
        }
        if (tid == QMetaType::Double || tid == QMetaType::Float) {
            const double d = value.toDouble();
            if (!std::isfinite(d))
                return failed(ExpectNumber);
            return Conversion{decimalOf(doubleToCanonical(d), type), QString()};
        }
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok)
            return failed(ExpectNumber);
        return Conversion{decimalOf(QString::number(n), type), QString()};
    }
    case FieldType::Float: {
        if (isText) {
            const QString c = numberText(value.toString());
            bool ok = false;
            const double d = c.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                return failed(ExpectNumber);
            return converted(d);
        }
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            return failed(ExpectNumber);
        return converted(d);
    }
    case FieldType::Timestamp: {
        if (tid == QMetaType::QDate)
            return converted(QDateTime(value.toDate(), QTime(0, 0)));
        if (tid == QMetaType::QDateTime) {
            QDateTime dt = value.toDateTime();
            dt.setTimeSpec(Qt::LocalTime);
            return converted(dt);
        }
        if (isText) {
            const QString s = value.toString().trimmed();
            const QDateTime iso = QDateTime::fromString(s, Qt::ISODate);
            if (iso.isValid())
                return converted(iso);
            const std::optional<QDateTime> typed = parseDateTime(s);
            if (!typed)
                return failed(expectDate());
            return converted(*typed);
        }
        return failed(expectDate());
    }
    case FieldType::Boolean:
        return converted(value.toBool());
    case FieldType::Blob:
        return converted(value.toByteArray());
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Unknown:
        if (tid == QMetaType::Double)
            return converted(doubleToCanonical(value.toDouble()));
        return converted(value.toString());
    }
    return converted(value);
}

QString numberText(const QString &text)
{
    const QString t = text.trimmed();
    const int n = int(t.size());
    int i = 0;
    bool negative = false;
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        negative = t.at(i++) == QLatin1Char('-');
    QString digits;
    int point = -1; // digits before the decimal character
    for (; i < n; ++i) {
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && point < 0)
            point = int(digits.size());
        else
            break;
    }
    if (digits.isEmpty())
        return {};
    if (point < 0)
        point = int(digits.size());
    if (i < n) {
        if (t.at(i) != QLatin1Char('e') && t.at(i) != QLatin1Char('E'))
            return {};
        ++i;
        bool negativeExponent = false;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            negativeExponent = t.at(i++) == QLatin1Char('-');
        if (i == n)
            return {};
        int exponent = 0;
        for (; i < n; ++i) {
            const QChar c = t.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
            exponent = exponent * 10 + (c.unicode() - '0');
            // Oracle's numbers lie between 1E-130 and 1E+126.
            if (exponent > 400)
                return {};
        }
        point += negativeExponent ? -exponent : exponent;
    }
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    if (point > digits.size())
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    QString plain = digits.left(point) + QLatin1Char('.') + digits.mid(point);
    if (negative)
        plain.prepend(QLatin1Char('-'));
    return canonicalDecimal(plain);
}

QString invalidValueMessage(const QString &text, const QString &fieldLabel, const QString &error)
{
    return QStringLiteral("O valor '%1' não é válido para o campo %2: %3").arg(text, fieldLabel, error);
}

} // namespace db
