#pragma once

namespace db {

// How the module reads a result column (the ERP's mapping of NUMBER(p,s)).
enum class FieldType {
    Unknown,
    Int8,
    Int16,
    Int32,
    Int64,
    Decimal,     // exact, at most 18 digits
    WideDecimal, // exact, more digits
    Float,       // 64-bit floating point
    Text,
    Memo,        // long text
    Blob,
    Timestamp,
    Boolean,
};

inline bool isInteger(FieldType t)
{
    return t == FieldType::Int8 || t == FieldType::Int16 || t == FieldType::Int32 || t == FieldType::Int64;
}

inline bool isExactDecimal(FieldType t)
{
    return t == FieldType::Decimal || t == FieldType::WideDecimal;
}

inline bool isNumeric(FieldType t)
{
    return isInteger(t) || isExactDecimal(t) || t == FieldType::Float;
}

// Long text and binary: compared by their modified flag, never by value.
inline bool isBlob(FieldType t)
{
    return t == FieldType::Memo || t == FieldType::Blob;
}

} // namespace db
