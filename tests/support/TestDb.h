#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TGlobal_Library;
namespace db { class Connection; }

// The private PostgreSQL cluster of the test run (started by the pg_start
// fixture) and one fresh database copied from the test ERP template per
// TestDb object, dropped again when the object goes.
class TestDb
{
public:
    // KEY=VALUE lines of the cluster's env file (NEOGRID_PG_SOCKET, ...).
    static const QMap<QString, QString> &env();
    static QString envValue(const QString &key);
    // Path of the cluster's env file.
    static QString envPath();
    // Adds a password that a test uses on purpose (a wrong one, a login of
    // its own) to the env file, before the test uses it, so that the run's
    // password check looks for it in every log as well.
    static void registerSecret(const QString &value);
    // The cluster's server log (in its socket folder).
    static QString serverLogPath();
    // Points the module at PostgreSQL with the cluster's role password
    // (environment variables of the deployment settings).
    static void configureModuleEnvironment();

    explicit TestDb(const QString &prefix = QStringLiteral("t"));
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    const QString &name() const { return m_name; }
    // libpq text for "SERVER NAME".
    QString serverName() const;
    // The host's settings text for this database, CR LF lines.
    QString settingsText(const QString &defaultCompany = QStringLiteral("1"),
                         const QString &user = QString(), const QString &password = QString()) const;

    // Runs SQL as the superuser on this database; fails the test on error.
    void exec(const QString &sql) const;
    // A single value of a superuser query (first column of the first row).
    QVariant value(const QString &sql) const;
    // Runs a SQL file with psql as the superuser (ON_ERROR_STOP), with
    // the given psql variables (-v NAME=VALUE).
    void execFile(const QString &path, const QMap<QString, QString> &variables = {}) const;
    // Creates a login user that may enable the ERP role.
    void createLogin(const QString &user, const QString &password) const;
    // The server ends every session of the module's login on this database,
    // as an idle timeout or a restart would, from a second connection;
    // returns when they are gone.
    void endModuleSessions() const;

    QSqlDatabase admin() const;
    // A second superuser session of this database, for a lock the test holds
    // while it looks at the server through admin(): the server shows a
    // transaction one view of pg_stat_activity, taken at its first look, so
    // the look must not be made inside the lock's transaction.
    QSqlDatabase locker() const;

private:
    QString m_name;
    QString m_connName;
};

// The module loaded and connected to a TestDb (module::load, DBSyncXE);
// released (LibExit) when the object goes.
class ModuleSession
{
public:
    explicit ModuleSession(const TestDb &db, const QString &defaultCompany = QStringLiteral("1"));
    ~ModuleSession();
};

// A library object of the test's own, not the module-wide one (which stays
// unloaded), connected to a TestDb and its session prepared as the module
// prepares every session: what a test hands to code that is given its
// session instead of reaching for the module's.
class LibrarySession
{
public:
    explicit LibrarySession(const TestDb &db, const QString &defaultCompany = QStringLiteral("1"));
    ~LibrarySession();
    LibrarySession(const LibrarySession &) = delete;
    LibrarySession &operator=(const LibrarySession &) = delete;

    TGlobal_Library &library() { return *m_library; }
    db::Connection &connection();

private:
    std::unique_ptr<TGlobal_Library> m_library;
};
