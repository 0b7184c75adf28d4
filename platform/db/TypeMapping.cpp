#include "TypeMapping.h"

#include "Compat.h"
#include "OracleTypes.h"

#include <QSqlField>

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
    return compat::typeId(field) == QMetaType::QString && field.precision() != 0;
}

ResultColumn describeField(const QSqlField &field, Dialect dialect, const TableInfo *table)
{
    if (dialect == Dialect::Oracle && table) {
        if (const ColumnInfo *column = table->columnNamed(field.name()); column && driverAgrees(field, *column))
            return ResultColumn{field.name(), column->type, ColumnOrigin{}};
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
    return ResultColumn{field.name(), type, ColumnOrigin{}};
}

} // namespace db
