#pragma once

#include "Catalog.h"
#include "Dialect.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>

class QSqlQuery;

namespace db {

// The catalog look-ups of Connection::tableInfo(), Oracle first. Oracle's
// take the owner (null: the session's own schema) and the table name as
// positional values; PostgreSQL's take the name as SQL writes it.
namespace catalog {
extern const Statement TableColumns;
extern const Statement PrimaryKeyColumns;
} // namespace catalog

// The database connection of the module: settings, open and close, an
// after-connect step, auto-commit with explicit transactions on request, and
// the primary-key metadata that generated updates need.
//
// Changing a setting of an open connection closes it first; every query
// bound to it is closed with it (they listen to aboutToClose()).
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
    // Options of Qt's Oracle driver ("OCI_ATTR_PREFETCH_ROWS=...;..."), given
    // to it at connect; the PostgreSQL driver takes its options from the
    // database text instead.
    void setConnectOptions(const QString &options);
    QString connectOptions() const { return m_connectOptions; }

    // Extra parameter entries: kept with the settings, ignored by the driver.
    void setParam(const QString &name, const QString &value);
    void removeParam(const QString &name);
    bool hasParam(const QString &name) const { return m_params.contains(name); }
    QString param(const QString &name) const { return m_params.value(name); }

    // Runs after every successful connect, before open() returns. An
    // exception it throws ends open() with that exception.
    std::function<void(Connection &)> afterConnect;

    void open();  // throws DbError
    void close();
    bool isOpen() const;

    // Auto-commit is the default; these open and end an explicit transaction.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // What generated statements need to know of a table: its schema and name,
    // its columns and its primary key, each name as the server stores it.
    // `table` is written as in SQL ("quarv_fis.empresa"). Cached per connect.
    const TableInfo &tableInfo(const QString &table);

    // The columns of an executed statement's result as the layer reads them:
    // names, field types by the module's mapping, and where each column comes
    // from when the driver says (PostgreSQL's libpq does; Oracle's does not).
    QList<ResultColumn> describeResult(const QSqlQuery &query) const;

    QSqlDatabase sqlDatabase() const;
    QString connectionName() const { return m_connectionName; }

    // True once the server session was lost; the next use reports it.
    bool isBroken() const;

signals:
    void aboutToClose();
    // The end of an explicit transaction: queries that applied cached
    // changes inside it learn whether those changes stayed on the server.
    void transactionCommitted();
    void transactionRolledBack();

private:
    void closeForSettingChange();
    void ensureDriver() const;
    QString m_driver;
    QString m_database;
    QString m_user;
    QString m_password;
    QString m_connectOptions;
    QMap<QString, QString> m_params;
    QString m_connectionName;
    bool m_inTransaction = false;
    QMap<QString, TableInfo> m_tables;
};

} // namespace db
