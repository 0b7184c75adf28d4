#include "PostgresClient.h"

#include "TypeMapping.h"
#include "QtCompat.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

#include <libpq-fe.h>

#include <memory>

namespace db::postgres {

bool connectionBroken(const QVariant &driverHandle)
{
    if (!compat::isPostgresConnectionHandle(driverHandle))
        return false;
    PGconn *conn = *static_cast<PGconn *const *>(driverHandle.constData());
    return conn && PQstatus(conn) == CONNECTION_BAD;
}

std::function<bool()> canceller(const QVariant &driverHandle)
{
    if (!compat::isPostgresConnectionHandle(driverHandle))
        return {};
    PGconn *conn = *static_cast<PGconn *const *>(driverHandle.constData());
    PGcancel *cancel = conn ? PQgetCancel(conn) : nullptr;
    if (!cancel)
        return {};
    std::shared_ptr<PGcancel> owned(cancel, PQfreeCancel);
    return [owned] {
        char error[256];
        return PQcancel(owned.get(), error, int(sizeof error)) == 1;
    };
}

std::optional<QList<ResultColumn>> describeResult(const QSqlQuery &query)
{
    const QVariant h = query.result()->handle();
    if (!compat::isPostgresResultHandle(h))
        return std::nullopt;
    const PGresult *pg = *static_cast<PGresult *const *>(h.constData());
    const QSqlRecord record = query.record();
    QList<ResultColumn> columns;
    for (int i = 0; i < record.count(); ++i) {
        if (pg && i < PQnfields(pg)) {
            const Oid table = PQftable(pg, i);
            const int column = PQftablecol(pg, i);
            columns.append(ResultColumn{record.fieldName(i), mapPostgresType(PQftype(pg, i), PQfmod(pg, i)),
                                        ColumnOrigin{table == InvalidOid ? 0 : quint32(table), column}});
        } else {
            columns.append(describeField(record.field(i), Dialect::PostgreSQL));
        }
    }
    return columns;
}

} // namespace db::postgres
