#pragma once

#include "Catalog.h"

#include <QList>

#include <functional>
#include <optional>

class QSqlQuery;
class QVariant;

// What the module reads from PostgreSQL's client library (libpq) behind Qt's
// driver. A build without libpq (NEOGRID_POSTGRESQL=OFF, for production on
// Oracle alone) links PostgresClientNone.cpp instead of this file and
// PgParamCall.cpp, the two that use libpq: it knows no handle.
namespace db::postgres {

// The driver handle is libpq's connection and the server has dropped it.
bool connectionBroken(const QVariant &driverHandle);

// A request to the server to cancel what the connection is running, taken
// while no statement runs on it; the callable may then be called from any
// thread (libpq's cancel object is made for that). Empty for a handle that
// is not libpq's.
std::function<bool()> canceller(const QVariant &driverHandle);

// The result's columns with their declared types and origins (table oid and
// column number), when `query`'s result is libpq's; nullopt otherwise.
std::optional<QList<ResultColumn>> describeResult(const QSqlQuery &query);

} // namespace db::postgres
