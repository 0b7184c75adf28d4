#include "TypeMapping.h"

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

FieldType mapQtType(QMetaType type, int length, int precision)
{
    switch (type.id()) {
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
        if (length > 0 || type.id() == QMetaType::Double)
            return length > 0 ? mapNumber(length, precision) : FieldType::Float;
        return type.id() == QMetaType::LongLong ? FieldType::Int64 : FieldType::Int32;
    case QMetaType::QString:
        return length > 4000 ? FieldType::Memo : FieldType::Text;
    default: return FieldType::Text;
    }
}

ResultColumn describeField(const QSqlField &field)
{
    return ResultColumn{field.name(), mapQtType(field.metaType(), field.length(), field.precision()), ColumnOrigin{}};
}

} // namespace db
