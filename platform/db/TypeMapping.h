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

// A result column of a driver that reports no origin (Oracle's), from what
// the driver says of it (its record's field): on Oracle by the column's type
// code where the driver gives one, else by the value type Qt reports.
ResultColumn describeField(const QSqlField &field, Dialect dialect);

} // namespace db
