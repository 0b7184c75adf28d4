#include "PostgresClient.h"

#include "DbError.h"
#include "PgParamCall.h"

// Built without libpq: no handle is libpq's, and the driver's own reports
// stand (column types without origins).
namespace db::postgres {

bool connectionBroken(const QVariant &)
{
    return false;
}

std::function<bool()> canceller(const QVariant &)
{
    return {};
}

std::optional<QList<ResultColumn>> describeResult(const QSqlQuery &)
{
    return std::nullopt;
}

} // namespace db::postgres

namespace db {

void execParams(Connection &, const QString &, const QStringList &)
{
    throw DbError(QStringLiteral("Este módulo foi gerado sem a biblioteca cliente do PostgreSQL (libpq)."));
}

} // namespace db
