#pragma once

// Oracle's external type codes (the SQLT_ constants of its client headers).
// Qt's Oracle driver passes a result column's code on as QSqlField::typeID(),
// and chooses one of them for every value it binds.
namespace db::oci {

inline constexpr int Char = 1;           // SQLT_CHR: VARCHAR2, NVARCHAR2
inline constexpr int Number = 2;         // SQLT_NUM: NUMBER and FLOAT
inline constexpr int Integer = 3;        // SQLT_INT
inline constexpr int Float = 4;          // SQLT_FLT: a bound double
inline constexpr int String = 5;         // SQLT_STR: a bound text
inline constexpr int VarNum = 6;         // SQLT_VNU: a bound 64-bit integer
inline constexpr int Long = 8;           // SQLT_LNG: LONG
inline constexpr int Date = 12;          // SQLT_DAT: DATE
inline constexpr int Raw = 23;           // SQLT_BIN: RAW, and a bound byte array
inline constexpr int LongRaw = 24;       // SQLT_LBI: LONG RAW
inline constexpr int UnsignedInt = 68;   // SQLT_UIN
inline constexpr int BinaryFloat = 100;  // SQLT_IBFLOAT: BINARY_FLOAT
inline constexpr int BinaryDouble = 101; // SQLT_IBDOUBLE: BINARY_DOUBLE
inline constexpr int FixedChar = 96;     // SQLT_AFC: CHAR, NCHAR
inline constexpr int Clob = 112;         // SQLT_CLOB: CLOB and NCLOB
inline constexpr int Blob = 113;         // SQLT_BLOB
inline constexpr int Timestamp = 187;    // SQLT_TIMESTAMP
inline constexpr int TimestampTz = 188;  // SQLT_TIMESTAMP_TZ, also every bound date and time
inline constexpr int IntervalYM = 189;   // SQLT_INTERVAL_YM: INTERVAL YEAR TO MONTH
inline constexpr int IntervalDS = 190;   // SQLT_INTERVAL_DS: INTERVAL DAY TO SECOND
inline constexpr int TimestampLtz = 232; // SQLT_TIMESTAMP_LTZ

// A NUMBER or FLOAT column's scale when it has none: FLOAT(b), and NUMBER
// declared without precision (OCI_ATTR_SCALE).
inline constexpr int NoScale = -127;

} // namespace db::oci
