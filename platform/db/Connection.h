#pragma once

#include "Catalog.h"
#include "Dialect.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;

namespace db {

// The catalog look-ups of Connection::tableInfo(), Oracle first. Oracle's
// take the owner (null: the session's own schema) and the table name as
// positional values; PostgreSQL's take the name as SQL writes it.
namespace catalog {
extern const Statement TableColumns;
extern const Statement PrimaryKeyColumns;
} // namespace catalog

// The cheapest statement the server answers: whether the session still
// lives (Oracle's DUAL; PostgreSQL needs no table).
extern const Statement SessionPing;

// The database connection of the module: settings, open and close, an
// after-connect step, auto-commit with explicit transactions on request, and
// the primary-key metadata that generated updates need.
//
// Changing a setting of an open connection closes it first; every query
// bound to it is closed with it (they listen to aboutToClose()).
//
// The server may end the session under an open connection (an idle timeout,
// a restart). A statement that fails so marks the session lost and throws
// SessionLost; the next use connects again with the same settings, runs
// afterConnect and then afterReconnect (not inside a SameSession, nor while
// a transaction of the lost session has not ended). Queries keep the rows
// they read: the old session is dropped without aboutToClose(), which would
// close a query in the middle of the very call that found the loss.
class Connection : public QObject
{
    Q_OBJECT
public:
    // Qt driver names of the two dialects.
    static constexpr const char *OracleDriver = "QOCI";
    static constexpr const char *PostgreSqlDriver = "QPSQL";

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void setDriverName(const QString &driver); // "QOCI" (default) or "QPSQL"
    QString driverName() const { return m_driver; }
    Dialect dialect() const;

    // For Oracle the net service name; for PostgreSQL a libpq keyword/value
    // connection string ("host=/tmp/x dbname=quarv").
    void setDatabase(const QString &database);
    QString database() const { return m_database; }
    void setUserName(const QString &user);
    QString userName() const { return m_user; }
    void setPassword(const QString &password);
    // Options of Qt's driver, given to it at connect: Oracle's
    // ("OCI_ATTR_PREFETCH_ROWS=...;..."), or libpq keywords for PostgreSQL
    // ("keepalives_idle=60;..."), where a keyword the database text also
    // sets is the text's.
    void setConnectOptions(const QString &options);
    QString connectOptions() const { return m_connectOptions; }

    // Takes every setting of `other` (driver, database, user, password,
    // options, extra entries): a second session of the same account, for
    // work on another thread. The hooks are not copied.
    void copySettingsFrom(const Connection &other);

    // A second session of this connection's account, prepared as this one
    // is, for reading on another thread (BackgroundRead): made by `factory`
    // (the module's library object sets it), not yet connected. Without a
    // factory there is none, and datasets read on this connection.
    void setSessionFactory(std::function<std::unique_ptr<Connection>()> factory) { m_sessionFactory = std::move(factory); }
    std::unique_ptr<Connection> newSession() const { return m_sessionFactory ? m_sessionFactory() : nullptr; }

    // Extra parameter entries: kept with the settings, ignored by the driver.
    void setParam(const QString &name, const QString &value);
    void removeParam(const QString &name);
    bool hasParam(const QString &name) const { return m_params.contains(name); }
    QString param(const QString &name) const { return m_params.value(name); }

    // Runs after every successful connect, before open() returns. An
    // exception it throws ends open() with that exception.
    std::function<void(Connection &)> afterConnect;

    // Runs after a lost session was replaced (after afterConnect).
    std::function<void(Connection &)> afterReconnect;

    void open();  // throws DbError
    void close();
    bool isOpen() const;

    // The cheap check: asks the driver, then the server (SessionPing), and
    // marks the session lost when it is gone. True when it answers; false
    // also for a connection that was never opened.
    bool checkSession();
    // The session was found gone and is not replaced yet.
    bool sessionLost() const { return m_lost; }
    // Connects again when the session was lost (throws DbError when that
    // fails, and stays lost). True when it connected.
    bool restoreSession();
    // True during the connect that replaces a lost session (for afterConnect).
    bool restoring() const { return m_restoring; }
    // Every use of the session starts here: a lost session is replaced
    // (unless a SameSession lives or a transaction is not ended), a
    // connection never opened is an error.
    void requireSession();

    // While one lives, a lost session is not replaced: work begun on it (a
    // generation) fails as a whole instead of going on in a new session.
    class SameSession
    {
    public:
        explicit SameSession(Connection &connection) : m_connection(connection) { ++m_connection.m_sameSession; }
        ~SameSession() { --m_connection.m_sameSession; }
        SameSession(const SameSession &) = delete;
        SameSession &operator=(const SameSession &) = delete;

    private:
        Connection &m_connection;
    };
    // Throws for a statement that failed with the server's message: as
    // SessionLost when the session is gone with it, as DbError otherwise;
    // `where` (the statement or operation) starts the error's context.
    [[noreturn]] void raiseFailure(const QString &serverText, const QString &where = QString());

    // Runs a statement with '?' markers and their values on the session
    // (replaced first when it was lost) and returns it executed; throws as
    // raiseFailure() does.
    std::unique_ptr<QSqlQuery> execute(const QString &text, const QVariantList &values, bool forwardOnly = true);

    // Auto-commit is the default; these open and end an explicit transaction.
    // A failed BEGIN, COMMIT or ROLLBACK is classified as any statement's
    // failure (SessionLost when the server ended the session); after a
    // failed commit nothing of the transaction is left on the server.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_transactionDepth > 0; }

    // Transaction guards nest, and the connection counts how deep: 1 inside
    // the outermost guard. An inner guard joins the active transaction and
    // never commits it; one that leaves without success marks it for
    // rollback, and commit() of a marked transaction rolls back and throws.
    // commit() while an inner level is open is refused.
    int transactionDepth() const { return m_transactionDepth; }
    bool rollbackOnly() const { return m_rollbackOnly; }
    void joinTransaction();                  // one level deeper (throws without a transaction)
    void leaveTransaction(bool succeeded);   // an inner level ends
    // Changes with every startTransaction(): a guard that outlived its
    // transaction (the session was lost, the connection closed) leaves
    // alone a transaction begun after it.
    quint64 transactionSerial() const { return m_transactionSerial; }

    // What generated statements need to know of a table: its schema and name,
    // its columns with their declared types and its primary key, each name as
    // the server stores it.
    // `table` is written as in SQL ("quarv_fis.empresa"). Cached per connect.
    const TableInfo &tableInfo(const QString &table);

    // The columns of an executed statement's result as the layer reads them:
    // names, field types by the module's mapping, and where each column comes
    // from when the driver says (PostgreSQL's libpq does; Oracle's does not).
    // On Oracle the columns of `table` (the table the query writes, when it
    // names one) take their types from the catalog (tableInfo).
    QList<ResultColumn> describeResult(const QSqlQuery &query, const QString &table = QString());

    QSqlDatabase sqlDatabase() const;
    QString connectionName() const { return m_connectionName; }

    // The driver knows the server session is gone (PostgreSQL's libpq
    // tells; Qt's Oracle driver does not, SessionPing does).
    bool isBroken() const;

    // Asks the server to cancel the statement the session is running (a
    // lock wait, a long read): the statement then fails as any other. Safe
    // from any thread. False when nothing could be asked: no session, or a
    // driver without the means (Qt's Oracle driver has none).
    bool requestCancel();
    // The same request as a call of its own, to make from any thread
    // without the connection (it may block while the server does not
    // answer; the connection may be gone by then). Empty where
    // requestCancel() could ask nothing.
    std::function<bool()> cancelRequest();

signals:
    void aboutToClose();
    // The end of an explicit transaction: queries that applied cached
    // changes inside it learn whether those changes stayed on the server.
    void transactionCommitted();
    void transactionRolledBack();

private:
    void closeForSettingChange();
    void ensureDriver() const;
    // Whether the session answers; when not, m_lossText says why.
    bool serverAnswers();
    void endTransaction();
    QString m_driver;
    QString m_database;
    QString m_user;
    QString m_password;
    QString m_connectOptions;
    QMap<QString, QString> m_params;
    QString m_connectionName;
    int m_transactionDepth = 0;
    bool m_rollbackOnly = false;
    quint64 m_transactionSerial = 0;
    bool m_opened = false; // by open(), until close(): the driver may say otherwise
    bool m_lost = false;
    QString m_lossText; // the server's word when the session was found gone
    bool m_restoring = false;
    int m_sameSession = 0;
    QMap<QString, TableInfo> m_tables;
    // Statements that failed inside the transaction under way, released
    // when it ends (see execute()).
    std::vector<std::unique_ptr<QSqlQuery>> m_failedInTransaction;
    QMutex m_cancelMutex; // m_cancel is read from other threads
    std::function<bool()> m_cancel;
    std::function<std::unique_ptr<Connection>()> m_sessionFactory;
};

} // namespace db
