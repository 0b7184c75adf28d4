#include "Field.h"

#include "DbError.h"
#include "FormatSettings.h"
#include "ValueText.h"

#include <QDate>

#include <cmath>

namespace db {

Field::Field(FieldRecord *record, int index, const QString &name, FieldType type)
    : m_record(record), m_index(index), m_name(name), m_type(type)
{
}

QVariant Field::value() const { return m_record->currentValue(m_index); }
QVariant Field::oldValue() const { return m_record->currentOldValue(m_index); }
bool Field::isNull() const { return db::isNull(value()); }
QString Field::asString() const { return formatValue(value(), m_type); }

double Field::asFloat() const
{
    const QVariant v = value();
    if (db::isNull(v))
        return 0.0;
    if (m_type == FieldType::Text || m_type == FieldType::Memo) {
        const Conversion c = parseValue(v.toString(), FieldType::Float);
        if (!c.ok() || db::isNull(c.value))
            throw DbError(invalidValueMessage(v.toString(), m_name, c.ok() ? QStringLiteral("informe um número.") : c.error));
        return c.value.toDouble();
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
    if (db::isNull(v))
        return 0;
    if (isInteger(m_type))
        return v.toLongLong();
    if (isExactDecimal(m_type)) {
        const QString c = canonicalDecimal(v.toString());
        const int dot = c.indexOf(QLatin1Char('.'));
        return (dot < 0 ? c : c.left(dot)).toLongLong();
    }
    if (m_type == FieldType::Text || m_type == FieldType::Memo) {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw DbError(invalidValueMessage(v.toString(), m_name, QStringLiteral("informe um número inteiro.")));
        return n;
    }
    if (m_type == FieldType::Boolean)
        return v.toBool() ? 1 : 0;
    return qlonglong(std::trunc(asFloat()));
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (db::isNull(v))
        return {};
    if (m_type == FieldType::Timestamp)
        return v.toDateTime();
    if (m_type == FieldType::Text || m_type == FieldType::Memo) {
        const Conversion c = convertValue(v, FieldType::Timestamp);
        if (!c.ok())
            throw DbError(invalidValueMessage(v.toString(), m_name, c.error));
        return c.value.toDateTime();
    }
    throw DbError(QStringLiteral("O campo %1 não é uma data.").arg(m_name));
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (db::isNull(v))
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
    const Conversion c = convertValue(v, m_type);
    if (!c.ok())
        throw DbError(invalidValueMessage(v.toString(), m_name, c.error));
    return c.value;
}

void Field::setValue(const QVariant &v) { m_record->setCurrentValue(m_index, convert(v)); }

void Field::setAsString(const QString &s)
{
    const Conversion c = parseValue(s, m_type);
    if (!c.ok())
        throw DbError(invalidValueMessage(s, m_name, c.error));
    setValue(c.value);
}

void Field::setAsFloat(double v) { setValue(v); }
void Field::setAsInteger(qlonglong v) { setValue(v); }
void Field::clear() { m_record->setCurrentValue(m_index, QVariant()); }

bool Field::modified() const { return m_record->currentBlobModified(m_index); }

} // namespace db
