#pragma once

#include "Catalog.h"
#include "Dialect.h"
#include "FieldType.h"

#include <QMetaType>

class QSqlField;

namespace db {

// The ERP's rule for NUMBER(p,s) columns: small whole numbers as integers,
// up to 18 digits with at most 4 decimals as exact decimals, more decimals
// as floating point, more whole digits as wide exact decimals. A number
// without declared precision (p = 0) is read as a wide exact decimal.
FieldType mapNumber(int precision, int scale);

// PostgreSQL result column: type oid and type modifier as libpq reports them.
FieldType mapPostgresType(unsigned int typeOid, int typmod);

// Any other driver: what Qt reports (Oracle's NUMBER comes with its precision
// in length and its scale in precision).
FieldType mapQtType(int typeId, int length, int precision);

// Oracle's result column as Qt's driver describes it: the column's type code
// (db::oci), its length and its precision. Qt's driver reports a NUMBER's
// precision as the length (38 when the column declares none) and its scale as
// the precision. Unknown for a code the mapping does not know.
FieldType mapOracleType(int typeCode, int length, int precision);

// An Oracle column as ALL_TAB_COLUMNS declares it (DATA_TYPE, DATA_PRECISION,
// DATA_SCALE, CHAR_LENGTH in `column`), by the same rules. Unknown for a type
// the mapping does not know.
FieldType mapOracleCatalogType(const ColumnInfo &column);

// Whether a result field can be the catalog's column: what Qt's Oracle driver
// reports for that declaration (its value type, and a number's precision and
// scale, a text's length), and the type code where the driver still gives it.
// A column alias that names a table column but holds an expression (the
// history list's to_char of the CLOB) does not agree.
bool driverAgrees(const QSqlField &field, const ColumnInfo &column);

// Whether a field Qt's Oracle driver describes without its type code (Qt
// 6.8 on) is a NUMBER the driver hands over as the server's text: a text
// field that carries a scale.
bool looksLikeOracleNumber(const QSqlField &field);

// What Qt's Oracle driver cannot hand over whole for a result field: the
// name of a type it does not decode (BINARY_FLOAT and BINARY_DOUBLE come as
// null, an INTERVAL as text that would pass for a number), or empty.
QString oracleUnreadableType(const QSqlField &field);

// Whether the texts of a NUMBER field, as Qt's Oracle driver hands them
// over, may not fit its buffer: 2p + 2 characters of a NUMBER(p,s), too few
// for the longest text of some declarations ("-.0000099" of NUMBER(2,7)).
bool oracleNumberMayBeCut(const QSqlField &field);

// Whether a NUMBER(p,s)'s text as the driver handed it over is what is left
// of a longer one: it fills the buffer, and a value of the declaration can
// go on from it.
bool oracleNumberCut(const QString &text, int precision, int scale);

// A result column of a driver that reports no origin (Oracle's), from what
// the driver says of it (its record's field). On Oracle a field that names a
// column of `table` (the table the query writes) and agrees with its
// declaration takes the catalog's type; any other field is read by the
// column's type code where the driver gives one (Qt before 6.8), else by the
// value type Qt reports, a NUMBER that comes as text by its precision and
// scale: every generation of the driver gives the same field types, so the
// same text in the files. A field the driver cannot hand over whole says so
// (ResultColumn::unreadable, cutPrecision).
ResultColumn describeField(const QSqlField &field, Dialect dialect, const TableInfo *table = nullptr);

} // namespace db
