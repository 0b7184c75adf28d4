#include "PgParamCall.h"

#include "QtCompat.h"
#include "Connection.h"
#include "DbError.h"

#include <QByteArrayList>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace db {

namespace {

struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};

PGconn *pgConnection(Connection &connection)
{
    if (connection.dialect() != Dialect::PostgreSQL)
        throw DbError(QStringLiteral("Chamada com valores separados só existe para PostgreSQL."));
    connection.requireSession();
    const QVariant h = connection.sqlDatabase().driver()->handle();
    if (!compat::isPostgresConnectionHandle(h))
        throw DbError(QStringLiteral("O driver PostgreSQL não expõe a conexão da libpq."));
    PGconn *conn = *static_cast<PGconn *const *>(h.constData());
    if (!conn)
        throw DbError(QStringLiteral("A conexão com o banco de dados não está aberta."));
    return conn;
}

// The server's primary message, as the rest of the layer reports it.
QString messageOf(PGconn *conn, const PGresult *result)
{
    QString text;
    if (result) {
        if (const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
            text = QString::fromUtf8(primary);
    }
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(conn));
    text = text.trimmed();
    for (const char *prefix : {"ERROR:", "FATAL:"}) {
        if (text.startsWith(QLatin1String(prefix))) {
            text = text.mid(int(qstrlen(prefix))).trimmed();
            break;
        }
    }
    return text.isEmpty() ? QStringLiteral("Erro desconhecido do banco de dados.") : text;
}

} // namespace

void execParams(Connection &connection, const QString &statement, const QStringList &values)
{
    PGconn *conn = pgConnection(connection);

    QByteArrayList bytes;
    bytes.reserve(values.size());
    std::vector<const char *> pointers;
    pointers.reserve(values.size());
    for (const QString &v : values) {
        bytes << v.toUtf8();
        pointers.push_back(v.isNull() ? nullptr : bytes.last().constData());
    }
    const QByteArray text = statement.toUtf8();

    // Text format both ways; the server infers each parameter's type.
    std::unique_ptr<PGresult, ResultDeleter> result(
        PQexecParams(conn, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0));

    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        connection.raiseFailure(messageOf(conn, result.get()));
}

} // namespace db
