#include "TestDb.h"

#include "data/U_Global_Library.h"
#include "db/Connection.h"
#include "host/ModuleLifecycle.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &what)
{
    // Outside a test function QFAIL cannot be used: stop loudly instead.
    qFatal("%s", qPrintable(what));
}

} // namespace

QString TestDb::envPath()
{
    const QString path = qEnvironmentVariable("NEOGRID_TEST_ENV");
    return path.isEmpty() ? QStringLiteral(NEOGRID_TEST_ENV_FILE) : path;
}

const QMap<QString, QString> &TestDb::env()
{
    static const QMap<QString, QString> values = [] {
        QMap<QString, QString> m;
        const QString path = envPath();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("test cluster env file %1 missing: run the tests through ctest "
                                "(the pg_start fixture starts the cluster)").arg(path));
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                m.insert(line.left(eq), line.mid(eq + 1));
        }
        return m;
    }();
    return values;
}

QString TestDb::envValue(const QString &key)
{
    if (!env().contains(key))
        fail(QStringLiteral("test cluster env file lacks %1").arg(key));
    return env().value(key);
}

void TestDb::registerSecret(const QString &value)
{
    if (value.isEmpty())
        return;
    const QByteArray line = "NEOGRID_TEST_WRONG_PASSWORD=" + value.toUtf8() + '\n';
    // One write in append mode: tests running at the same time add whole
    // lines without tearing each other's.
    const int fd = ::open(QFile::encodeName(envPath()).constData(), O_WRONLY | O_APPEND);
    if (fd < 0 || ::write(fd, line.constData(), size_t(line.size())) != line.size())
        fail(QStringLiteral("cannot add a password of the test to %1").arg(envPath()));
    ::close(fd);
}

QString TestDb::serverLogPath()
{
    return envValue(QStringLiteral("NEOGRID_PG_SOCKET")) + QStringLiteral("/server.log");
}

void TestDb::configureModuleEnvironment()
{
    qputenv("NEOGRID_DB_DRIVER", "postgresql");
    qputenv("NEOGRID_ROLE_PASSWORD", envValue(QStringLiteral("NEOGRID_ROLE_PASSWORD")).toUtf8());
}

static QSqlDatabase adminConnection(const QString &connName, const QString &dbName)
{
    QSqlDatabase db = QSqlDatabase::contains(connName) ? QSqlDatabase::database(connName, false)
                                                       : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connName);
    if (!db.isOpen()) {
        db.setHostName(TestDb::envValue(QStringLiteral("NEOGRID_PG_SOCKET")));
        db.setPort(TestDb::envValue(QStringLiteral("NEOGRID_PG_PORT")).toInt());
        db.setDatabaseName(dbName);
        db.setUserName(TestDb::envValue(QStringLiteral("NEOGRID_PG_ADMIN_USER")));
        db.setPassword(TestDb::envValue(QStringLiteral("NEOGRID_PG_ADMIN_PASSWORD")));
        if (!db.open())
            fail(QStringLiteral("cannot connect to the test cluster: %1").arg(db.lastError().text()));
    }
    return db;
}

TestDb::TestDb(const QString &prefix)
{
    m_name = prefix.toLower() + QLatin1Char('_')
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
    m_connName = QStringLiteral("testdb-admin-") + m_name;
    {
        QSqlDatabase server = adminConnection(QStringLiteral("testdb-server"), QStringLiteral("postgres"));
        QSqlQuery q(server);
        if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                        .arg(m_name, envValue(QStringLiteral("NEOGRID_PG_TEMPLATE")))))
            fail(QStringLiteral("cannot create test database: %1").arg(q.lastError().text()));
    }
    configureModuleEnvironment();
}

TestDb::~TestDb()
{
    for (const QString &name : {m_connName, m_connName + QStringLiteral("-locker")}) {
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
    QSqlDatabase server = adminConnection(QStringLiteral("testdb-server"), QStringLiteral("postgres"));
    QSqlQuery q(server);
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

QString TestDb::serverName() const
{
    return QStringLiteral("host=%1 port=%2 dbname=%3")
        .arg(envValue(QStringLiteral("NEOGRID_PG_SOCKET")), envValue(QStringLiteral("NEOGRID_PG_PORT")), m_name);
}

QString TestDb::settingsText(const QString &defaultCompany, const QString &user, const QString &password) const
{
    QStringList lines;
    lines << QStringLiteral("SERVER NAME=") + serverName();
    lines << QStringLiteral("USER NAME=") + (user.isEmpty() ? envValue(QStringLiteral("NEOGRID_PG_USER")) : user);
    lines << QStringLiteral("PASSWORD=")
            + (password.isEmpty() && user.isEmpty() ? envValue(QStringLiteral("NEOGRID_PG_PASSWORD")) : password);
    if (!defaultCompany.isNull())
        lines << QStringLiteral("DEFAULT COMPANY=") + defaultCompany;
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QSqlDatabase TestDb::admin() const { return adminConnection(m_connName, m_name); }

QSqlDatabase TestDb::locker() const { return adminConnection(m_connName + QStringLiteral("-locker"), m_name); }

void TestDb::exec(const QString &sql) const
{
    QSqlQuery q(admin());
    if (!q.exec(sql))
        throw std::runtime_error(QStringLiteral("fixture SQL failed: %1\n%2")
                                     .arg(q.lastError().text(), sql).toStdString());
}

QVariant TestDb::value(const QString &sql) const
{
    QSqlQuery q(admin());
    if (!q.exec(sql))
        throw std::runtime_error(QStringLiteral("fixture SQL failed: %1\n%2")
                                     .arg(q.lastError().text(), sql).toStdString());
    return q.next() ? q.value(0) : QVariant();
}

void TestDb::execFile(const QString &path, const QMap<QString, QString> &variables) const
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("PGHOST"), envValue(QStringLiteral("NEOGRID_PG_SOCKET")));
    e.insert(QStringLiteral("PGPORT"), envValue(QStringLiteral("NEOGRID_PG_PORT")));
    e.insert(QStringLiteral("PGUSER"), envValue(QStringLiteral("NEOGRID_PG_ADMIN_USER")));
    e.insert(QStringLiteral("PGPASSWORD"), envValue(QStringLiteral("NEOGRID_PG_ADMIN_PASSWORD")));
    p.setProcessEnvironment(e);
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        arguments << QStringLiteral("-v") << it.key() + QLatin1Char('=') + it.value();
    arguments << QStringLiteral("-d") << m_name << QStringLiteral("-f") << path;
    p.start(QStringLiteral("psql"), arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("psql -f %1 failed: %2")
                                     .arg(path, QString::fromLocal8Bit(p.readAllStandardError())).toStdString());
}

void TestDb::createLogin(const QString &user, const QString &password) const
{
    QSqlQuery q(admin());
    // Roles are cluster-wide: a login may already exist from another test.
    q.exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                          "CREATE ROLE %1 LOGIN PASSWORD '%2'; END IF; END $$").arg(user, password));
    exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(m_name, user));
    exec(QStringLiteral("GRANT USAGE ON SCHEMA quarv TO %1").arg(user));
}

void TestDb::endModuleSessions() const
{
    const QString where = QStringLiteral("datname = '%1' AND usename = '%2'")
                              .arg(m_name, envValue(QStringLiteral("NEOGRID_PG_USER")));
    exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE ") + where);
    QTRY_COMPARE(value(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE ") + where).toInt(), 0);
}

ModuleSession::ModuleSession(const TestDb &db, const QString &defaultCompany)
{
    module::load();
    module::dbSync(db.settingsText(defaultCompany));
}

ModuleSession::~ModuleSession()
{
    module::libExit();
}

LibrarySession::LibrarySession(const TestDb &db, const QString &defaultCompany)
    : m_library(std::make_unique<TGlobal_Library>())
{
    db::Connection &c = connection();
    c.setDatabase(db.serverName());
    c.setUserName(TestDb::envValue(QStringLiteral("NEOGRID_PG_USER")));
    c.setPassword(TestDb::envValue(QStringLiteral("NEOGRID_PG_PASSWORD")));
    c.setParam(QStringLiteral("DEFAULT COMPANY"), defaultCompany);
    c.open();
}

LibrarySession::~LibrarySession() = default;

db::Connection &LibrarySession::connection()
{
    return *m_library->DBXConnection;
}
