#include "Field.h"

#include "DbError.h"
#include "FormatSettings.h"
#include "Query.h"

#include <QByteArray>
#include <QDate>

#include <cmath>
#include <limits>

namespace db {

QString fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Unknown: return QStringLiteral("Unknown");
    case FieldType::Int8: return QStringLiteral("Int8");
    case FieldType::Int16: return QStringLiteral("Int16");
    case FieldType::Int32: return QStringLiteral("Int32");
    case FieldType::Int64: return QStringLiteral("Int64");
    case FieldType::Decimal: return QStringLiteral("Decimal");
    case FieldType::WideDecimal: return QStringLiteral("WideDecimal");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Text: return QStringLiteral("Text");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Blob: return QStringLiteral("Blob");
    case FieldType::Timestamp: return QStringLiteral("Timestamp");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    }
    return {};
}

bool isNumeric(FieldType t)
{
    switch (t) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Decimal:
    case FieldType::WideDecimal:
    case FieldType::Float:
        return true;
    default:
        return false;
    }
}

namespace {

bool isIntegerType(FieldType t)
{
    return t == FieldType::Int8 || t == FieldType::Int16 || t == FieldType::Int32
        || t == FieldType::Int64;
}

// Shortest decimal text that gives the double back, with '.' as separator.
QString doubleToCanonical(double v)
{
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e')))
        s = QString::number(v, 'f', 15);
    return canonicalDecimal(s);
}

[[noreturn]] void invalidValue(const QString &text, const QString &field, const char *kind)
{
    throw DbError(QStringLiteral("'%1' não é um valor %2 válido para o campo %3.")
                      .arg(text, QString::fromUtf8(kind), field));
}

qlonglong rangeFor(FieldType t)
{
    switch (t) {
    case FieldType::Int8: return 127;
    case FieldType::Int16: return 32767;
    case FieldType::Int32: return 2147483647LL;
    default: return std::numeric_limits<qlonglong>::max();
    }
}

} // namespace

QString valueToText(const QVariant &v, FieldType t)
{
    if (!v.isValid() || v.isNull())
        return {};
    const FormatSettings &fs = FormatSettings::current();
    switch (t) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
        return QString::number(v.toLongLong());
    case FieldType::Decimal:
    case FieldType::WideDecimal:
        return fs.formatDecimalText(v.toString());
    case FieldType::Float:
        return fs.formatFloat(v.toDouble());
    case FieldType::Timestamp:
        return fs.formatDateTime(v.toDateTime());
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

Field::Field(Query *query, int index, const QString &name, FieldType type)
    : m_query(query), m_index(index), m_name(name), m_type(type)
{
}

QVariant Field::value() const { return m_query->currentValue(m_index); }
QVariant Field::oldValue() const { return m_query->currentOldValue(m_index); }

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QString Field::asString() const { return valueToText(value(), m_type); }

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0.0;
    if (m_type == FieldType::Text || m_type == FieldType::Memo) {
        const auto d = FormatSettings::current().parseFloat(v.toString());
        if (!d)
            invalidValue(v.toString(), m_name, "numérico");
        return *d;
    }
    if (m_type == FieldType::Timestamp) {
        // Days since the ERP's epoch, 30/12/1899, as the host's date-time values.
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
        return double(epoch.msecsTo(v.toDateTime())) / 86400000.0;
    }
    return v.toDouble();
}

qlonglong Field::asInteger() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (isIntegerType(m_type))
        return v.toLongLong();
    if (m_type == FieldType::Decimal || m_type == FieldType::WideDecimal) {
        const QString c = canonicalDecimal(v.toString());
        const int dot = c.indexOf(QLatin1Char('.'));
        return (dot < 0 ? c : c.left(dot)).toLongLong();
    }
    if (m_type == FieldType::Text || m_type == FieldType::Memo) {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            invalidValue(v.toString(), m_name, "inteiro");
        return n;
    }
    if (m_type == FieldType::Boolean)
        return v.toBool() ? 1 : 0;
    return qlonglong(std::trunc(asFloat()));
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (m_type == FieldType::Timestamp)
        return v.toDateTime();
    if (m_type == FieldType::Text || m_type == FieldType::Memo) {
        const auto d = FormatSettings::current().parseDate(v.toString());
        if (!d)
            invalidValue(v.toString(), m_name, "de data");
        return QDateTime(*d, QTime(0, 0));
    }
    throw DbError(QStringLiteral("O campo %1 não é uma data.").arg(m_name));
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    if (isNumeric(m_type))
        return asFloat() != 0.0;
    if (m_type == FieldType::Text || m_type == FieldType::Memo) {
        const QString s = v.toString().trimmed().toUpper();
        return s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("1");
    }
    return v.toBool();
}

QVariant Field::convert(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int tid = v.metaType().id();
    const bool isText = tid == QMetaType::QString || tid == QMetaType::QByteArray;
    switch (m_type) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64: {
        qlonglong n = 0;
        if (isText) {
            const QString s = v.toString().trimmed();
            bool ok = false;
            n = s.toLongLong(&ok);
            if (!ok) {
                const QString c = canonicalDecimal(s);
                if (c.isEmpty() || c.contains(QLatin1Char('.')))
                    invalidValue(v.toString(), m_name, "inteiro");
                n = c.toLongLong(&ok);
                if (!ok)
                    invalidValue(v.toString(), m_name, "inteiro");
            }
        } else if (tid == QMetaType::Double || tid == QMetaType::Float) {
            const double d = v.toDouble();
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                invalidValue(QString::number(d), m_name, "inteiro");
            n = qlonglong(std::llround(d));
        } else if (tid == QMetaType::Bool) {
            n = v.toBool() ? 1 : 0;
        } else {
            bool ok = false;
            n = v.toLongLong(&ok);
            if (!ok)
                invalidValue(v.toString(), m_name, "inteiro");
        }
        const qlonglong r = rangeFor(m_type);
        if (n > r || n < -r - 1)
            throw DbError(QStringLiteral("O valor %1 está fora do intervalo do campo %2.")
                              .arg(n).arg(m_name));
        return n;
    }
    case FieldType::Decimal:
    case FieldType::WideDecimal: {
        if (isText) {
            const QString c = canonicalDecimal(v.toString());
            if (c.isEmpty())
                invalidValue(v.toString(), m_name, "numérico");
            return c;
        }
        if (tid == QMetaType::Double || tid == QMetaType::Float) {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                invalidValue(QString::number(d), m_name, "numérico");
            return doubleToCanonical(d);
        }
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            invalidValue(v.toString(), m_name, "numérico");
        return QString::number(n);
    }
    case FieldType::Float: {
        if (isText) {
            const QString c = canonicalDecimal(v.toString());
            if (c.isEmpty())
                invalidValue(v.toString(), m_name, "numérico");
            return c.toDouble();
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            invalidValue(v.toString(), m_name, "numérico");
        return d;
    }
    case FieldType::Timestamp: {
        if (tid == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        if (tid == QMetaType::QDateTime) {
            QDateTime dt = v.toDateTime();
            dt.setTimeSpec(Qt::LocalTime);
            return dt;
        }
        if (isText) {
            const QString s = v.toString().trimmed();
            QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
            if (!dt.isValid()) {
                const auto d = FormatSettings::current().parseDate(s);
                if (!d)
                    invalidValue(s, m_name, "de data");
                dt = QDateTime(*d, QTime(0, 0));
            }
            return dt;
        }
        invalidValue(v.toString(), m_name, "de data");
    }
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::Blob:
        return v.toByteArray();
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Unknown:
        if (tid == QMetaType::Double)
            return doubleToCanonical(v.toDouble());
        return v.toString();
    }
    return v;
}

void Field::setValue(const QVariant &v) { m_query->setCurrentValue(m_index, convert(v)); }

void Field::setAsString(const QString &s)
{
    // User text: numbers use the workstation's decimal separator; empty text
    // in a non-text field means no value.
    if (isNumeric(m_type)) {
        if (s.trimmed().isEmpty()) {
            clear();
            return;
        }
        if (isIntegerType(m_type)) {
            bool ok = false;
            const qlonglong n = s.trimmed().toLongLong(&ok);
            if (!ok)
                invalidValue(s, m_name, "inteiro");
            setValue(n);
            return;
        }
        const auto d = FormatSettings::current().parseFloat(s);
        if (!d)
            invalidValue(s, m_name, "numérico");
        if (m_type == FieldType::Float) {
            setValue(*d);
        } else {
            // Keep the digits as typed, not as a double rounds them.
            QString t = s.trimmed();
            t.replace(FormatSettings::current().decimalSeparator, QLatin1Char('.'));
            const QString c = canonicalDecimal(t);
            setValue(c.isEmpty() ? QVariant(*d) : QVariant(c));
        }
        return;
    }
    if (m_type == FieldType::Timestamp) {
        if (s.trimmed().isEmpty()) {
            clear();
            return;
        }
        const auto d = FormatSettings::current().parseDate(s);
        if (!d)
            invalidValue(s, m_name, "de data");
        setValue(QDateTime(*d, QTime(0, 0)));
        return;
    }
    setValue(s);
}

void Field::setAsFloat(double v) { setValue(v); }
void Field::setAsInteger(qlonglong v) { setValue(v); }
void Field::clear() { m_query->setCurrentValue(m_index, QVariant()); }

bool Field::modified() const { return m_query->currentBlobModified(m_index); }

} // namespace db
