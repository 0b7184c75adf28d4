#include "TypeMapping.h"

#include "QtCompat.h"
#include "OracleTypes.h"

#include <QSqlField>

#include <algorithm>

namespace db {

FieldType mapNumber(int precision, int scale)
{
    if (precision <= 0)
        return FieldType::WideDecimal;
    if (scale <= 0) {
        if (precision <= 2)
            return FieldType::Int8;
        if (precision <= 4)
            return FieldType::Int16;
        if (precision <= 8)
            return FieldType::Int32;
        if (precision <= 18)
            return FieldType::Decimal;
        return FieldType::WideDecimal;
    }
    if (precision <= 18 && scale <= 4)
        return FieldType::Decimal;
    return FieldType::Float;
}

FieldType mapPostgresType(unsigned int typeOid, int typmod)
{
    switch (typeOid) {
    case 16: return FieldType::Boolean;             // bool
    case 17: return FieldType::Blob;                // bytea
    case 20: return FieldType::Int64;               // int8
    case 21: return FieldType::Int16;               // int2
    case 23: case 26: return FieldType::Int32;      // int4, oid
    case 25: return FieldType::Memo;                // text: the long-text type
    case 700: case 701: return FieldType::Float;    // float4, float8
    case 1082: case 1114: case 1184: return FieldType::Timestamp;
    case 1700: {                                    // numeric(p,s)
        if (typmod < 4)
            return mapNumber(0, 0);
        const int t = typmod - 4;
        return mapNumber((t >> 16) & 0xffff, t & 0xffff);
    }
    default: return FieldType::Text;                // varchar, bpchar, name, unknown...
    }
}

FieldType mapQtType(int typeId, int length, int precision)
{
    switch (typeId) {
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QByteArray: return FieldType::Blob;
    case QMetaType::QDate:
    case QMetaType::QDateTime: return FieldType::Timestamp;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        if (length > 0 || typeId == QMetaType::Double)
            return length > 0 ? mapNumber(length, precision) : FieldType::Float;
        return typeId == QMetaType::LongLong ? FieldType::Int64 : FieldType::Int32;
    case QMetaType::QString:
        return length > 4000 ? FieldType::Memo : FieldType::Text;
    default: return FieldType::Text;
    }
}

FieldType mapOracleType(int typeCode, int length, int precision)
{
    switch (typeCode) {
    case oci::Number:
    case oci::VarNum:
        if (precision == oci::NoScale) {
            // FLOAT(b) comes with its binary precision; NUMBER without one
            // comes as 38, the length Qt's driver puts in for a missing
            // precision, and is read like PostgreSQL's bare numeric.
            return length == 38 ? mapNumber(0, 0) : FieldType::Float;
        }
        // A negative scale rounds to tens, hundreds...: whole numbers with
        // that many more digits.
        return precision < 0 ? mapNumber(length - precision, 0) : mapNumber(length, precision);
    case oci::Char:
    case oci::FixedChar:
        return length > 4000 ? FieldType::Memo : FieldType::Text;
    case oci::Long:
    case oci::Clob: // CLOB and NCLOB: Qt reports a byte array, but the driver reads them as text
        return FieldType::Memo;
    case oci::Raw:
    case oci::LongRaw:
    case oci::Blob:
        return FieldType::Blob;
    case oci::Date:
    case oci::Timestamp:
    case oci::TimestampTz:
    case oci::TimestampLtz:
        return FieldType::Timestamp;
    default:
        return FieldType::Unknown;
    }
}

FieldType mapOracleCatalogType(const ColumnInfo &column)
{
    const QString &t = column.typeName;
    if (t == QLatin1String("NUMBER")) {
        // INTEGER is NUMBER with scale 0 and no precision: up to 38 digits.
        if (column.precision <= 0)
            return column.scale == 0 ? mapNumber(38, 0) : mapNumber(0, 0);
        return column.scale < 0 ? mapNumber(column.precision - column.scale, 0)
                                : mapNumber(column.precision, column.scale);
    }
    if (t == QLatin1String("FLOAT") || t == QLatin1String("BINARY_FLOAT") || t == QLatin1String("BINARY_DOUBLE"))
        return FieldType::Float;
    if (t == QLatin1String("VARCHAR2") || t == QLatin1String("NVARCHAR2") || t == QLatin1String("VARCHAR")
        || t == QLatin1String("CHAR") || t == QLatin1String("NCHAR"))
        return column.length > 4000 ? FieldType::Memo : FieldType::Text;
    if (t == QLatin1String("CLOB") || t == QLatin1String("NCLOB") || t == QLatin1String("LONG"))
        return FieldType::Memo;
    if (t == QLatin1String("BLOB") || t == QLatin1String("RAW") || t == QLatin1String("LONG RAW"))
        return FieldType::Blob;
    if (t == QLatin1String("DATE") || t.startsWith(QLatin1String("TIMESTAMP")))
        return FieldType::Timestamp;
    return FieldType::Unknown;
}

bool driverAgrees(const QSqlField &field, const ColumnInfo &column)
{
    const FieldType declared = mapOracleCatalogType(column);
    if (declared == FieldType::Unknown)
        return false;
    const int code = compat::sqlTypeCode(field);
    const FieldType byCode = mapOracleType(code, field.length(), field.precision());
    if (byCode != FieldType::Unknown)
        return byCode == declared;
    const int valueType = compat::typeId(field);
    const QString &t = column.typeName;
    if (t == QLatin1String("NUMBER") || t == QLatin1String("FLOAT")) {
        // Qt's driver puts the precision (38 when none) into the length and
        // the scale into the precision; NUMBER without precision comes with
        // Oracle's "no scale", INTEGER with scale 0.
        const int precision = column.precision > 0 ? column.precision : 38;
        const int scale = column.precision > 0 || column.scale == 0 ? column.scale : oci::NoScale;
        return (valueType == QMetaType::QString || valueType == QMetaType::Double)
            && field.length() == precision && field.precision() == scale;
    }
    switch (declared) {
    case FieldType::Text:
        return valueType == QMetaType::QString && field.length() == column.length;
    case FieldType::Memo: // CLOB comes as a byte array, LONG as text
        return valueType == (t == QLatin1String("LONG") ? QMetaType::QString : QMetaType::QByteArray);
    case FieldType::Blob:
        return valueType == QMetaType::QByteArray;
    case FieldType::Timestamp:
        return valueType == QMetaType::QDateTime;
    default:
        return valueType == QMetaType::Double;
    }
}

bool looksLikeOracleNumber(const QSqlField &field)
{
    // Qt's driver puts a column's scale into the field's precision, and only
    // a number has one: a computed NUMBER (a product, a sum) comes with
    // Oracle's "no scale", a declared NUMBER(p,s) with s. Text columns have
    // 0. NUMBER(p) has 0 too, and stays text: a whole number's digits are
    // the same either way.
    // An INTERVAL DAY TO SECOND carries its fractional precision there too,
    // but never a length, which a NUMBER always has (its precision, or 38).
    return compat::typeId(field) == QMetaType::QString && field.precision() != 0 && field.length() > 0;
}

QString oracleUnreadableType(const QSqlField &field)
{
    // qDecodeOCIType has no case for the binary floating-point types: the
    // field gets no value type and every value is null.
    switch (compat::sqlTypeCode(field)) {
    case oci::BinaryFloat: return QStringLiteral("BINARY_FLOAT");
    case oci::BinaryDouble: return QStringLiteral("BINARY_DOUBLE");
    // Handed over as the server's text, which no rule of the module reads:
    // a statement that needs one converts it with TO_CHAR.
    case oci::IntervalYM: return QStringLiteral("INTERVAL YEAR TO MONTH");
    case oci::IntervalDS: return QStringLiteral("INTERVAL DAY TO SECOND");
    default: break;
    }
    const int valueType = compat::typeId(field);
    if (valueType == QMetaType::UnknownType) {
        const int code = compat::sqlTypeCode(field);
        return code > 0 ? QStringLiteral("tipo %1 do Oracle").arg(code) : QStringLiteral("tipo desconhecido");
    }
    // Without the type code (Qt 6.8 on) an INTERVAL DAY TO SECOND is a text
    // field that carries its fractional precision as a scale, as a NUMBER
    // does; a NUMBER always has a length (its precision, 38 when none).
    if (compat::sqlTypeCode(field) <= 0 && valueType == QMetaType::QString && field.length() == 0
        && field.precision() != 0)
        return QStringLiteral("INTERVAL DAY TO SECOND");
    return {};
}

namespace {

// The buffer QOCICols fetches a NUMBER's text into: (p + 1) UTF-16 units,
// doubled, and one more for the terminator.
int numberBuffer(int precision)
{
    return 2 * precision + 2;
}

} // namespace

bool oracleNumberMayBeCut(const QSqlField &field)
{
    const int code = compat::sqlTypeCode(field);
    const bool number = code == oci::Number || code == oci::VarNum || (code <= 0 && looksLikeOracleNumber(field));
    if (!number || compat::typeId(field) != QMetaType::QString)
        return false;
    const int p = field.length() > 0 ? field.length() : 38;
    const int s = field.precision();
    if (s == oci::NoScale)
        return false; // FLOAT and NUMBER without precision: Oracle's text has at most 40 characters
    // The longest text of the declaration: a sign, the digits and the point
    // (the zeros after the point of a scale past the precision included).
    const int longest = s > p ? s + 2 : (s > 0 ? p + 2 : p - s + 1);
    return longest > numberBuffer(p);
}

bool oracleNumberCut(const QString &text, int precision, int scale)
{
    if (text.size() < numberBuffer(precision))
        return false;
    QString digits = text;
    if (digits.startsWith(QLatin1Char('-')))
        digits.remove(0, 1);
    if (digits.contains(QLatin1Char('E'), Qt::CaseInsensitive))
        return true;
    const qsizetype point = std::max(digits.indexOf(QLatin1Char('.')), digits.indexOf(QLatin1Char(',')));
    // More decimals may follow up to the scale; without a point, more whole
    // digits up to the precision, or a point and decimals.
    if (point >= 0)
        return digits.size() - point - 1 < scale;
    return scale > 0 || digits.size() < precision - scale;
}

ResultColumn describeField(const QSqlField &field, Dialect dialect, const TableInfo *table)
{
    if (dialect == Dialect::Oracle) {
        const QString unreadable = oracleUnreadableType(field);
        if (!unreadable.isEmpty()) {
            ResultColumn column{field.name(), FieldType::Unknown, ColumnOrigin{}};
            column.unreadable = unreadable;
            return column;
        }
    }
    if (dialect == Dialect::Oracle && table) {
        if (const ColumnInfo *column = table->columnNamed(field.name()); column && driverAgrees(field, *column)) {
            ResultColumn described{field.name(), column->type, ColumnOrigin{}};
            if (oracleNumberMayBeCut(field)) {
                described.cutPrecision = field.length();
                described.cutScale = field.precision();
            }
            return described;
        }
    }
    // Qt's Oracle driver describes a NUMBER under high precision as text
    // (the value comes as the server's digits, with the session's decimal
    // character and no zero before it: ",5"), and a CLOB as a byte array:
    // the type code tells them from VARCHAR2 and BLOB, and Qt 6.8 stopped
    // filling it in.
    FieldType type = FieldType::Unknown;
    if (dialect == Dialect::Oracle) {
        type = mapOracleType(compat::sqlTypeCode(field), field.length(), field.precision());
        if (type == FieldType::Unknown && looksLikeOracleNumber(field))
            type = mapOracleType(oci::Number, field.length(), field.precision());
    }
    if (type == FieldType::Unknown)
        type = mapQtType(compat::typeId(field), field.length(), field.precision());
    ResultColumn described{field.name(), type, ColumnOrigin{}};
    if (dialect == Dialect::Oracle && oracleNumberMayBeCut(field)) {
        described.cutPrecision = field.length();
        described.cutScale = field.precision();
    }
    return described;
}

} // namespace db
