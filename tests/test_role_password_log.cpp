// The role password and the server's log. A failing statement is logged with
// its text (the server's default log_min_error_statement = error, which the
// test cluster keeps). Qt's PostgreSQL driver writes bound values into that
// text; the role is therefore enabled with the password sent apart from it.
#include "support/TestDb.h"

#include "data/U_Global_Library.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/PgParamCall.h"
#include "host/ModuleLifecycle.h"
#include "QtCompat.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// What the server logged from the given offset on.
QString logSince(qint64 offset)
{
    QFile f(TestDb::serverLogPath());
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return QStringLiteral("<server log unreadable>");
    return QString::fromUtf8(f.readAll());
}

qint64 logSize()
{
    return QFile(TestDb::serverLogPath()).size();
}

QString randomText(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).toUpper().left(20);
}

} // namespace

class TestRolePasswordLog : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(QStringLiteral("rolelog"));
        QVERIFY2(QFile::exists(TestDb::serverLogPath()), qPrintable(TestDb::serverLogPath()));
        module::load();
    }
    void cleanupTestCase()
    {
        module::libExit();
        m_db.reset();
    }
    void cleanup()
    {
        TestDb::configureModuleEnvironment();
    }

    // The control: a value bound through Qt's driver does land in the log
    // when its statement fails, so reading the log below can find one.
    void qtBoundValueOfAFailingStatementIsLogged()
    {
        module::dbSync(m_db->settingsText());
        const QString marker = randomText(QStringLiteral("marker"));
        const qint64 from = logSize();
        QSqlQuery q(Global_Library->DBXConnection->sqlDatabase());
        QVERIFY(q.prepare(QStringLiteral("select cast(? as integer)")));
        q.addBindValue(marker);
        QVERIFY(!q.exec());
        QTRY_VERIFY2(logSince(from).contains(marker), qPrintable(logSince(from)));
    }

    // A failing role call is logged with its statement, and no password.
    void failingRoleCallLeavesNoPasswordInTheLog_data()
    {
        QTest::addColumn<bool>("ownLogin");     // a login that may not run quarv.set_role
        QTest::addColumn<bool>("wrongPassword"); // else the role's own password
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong role password") << false << true << QStringLiteral("ORA-01979");
        QTest::newRow("login without EXECUTE on set_role")
            << true << false << QStringLiteral("permission denied for function set_role");
    }
    void failingRoleCallLeavesNoPasswordInTheLog()
    {
        QFETCH(bool, ownLogin);
        QFETCH(bool, wrongPassword);
        QFETCH(QString, reason);

        QString user;
        QString loginPassword;
        if (ownLogin) {
            user = QStringLiteral("semexec_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
            loginPassword = randomText(QStringLiteral("L"));
            TestDb::registerSecret(loginPassword);
            m_db->createLogin(user, loginPassword);
        }
        const QString rolePassword =
            wrongPassword ? randomText(QStringLiteral("W")) : TestDb::envValue(QStringLiteral("NEOGRID_ROLE_PASSWORD"));
        if (wrongPassword) {
            TestDb::registerSecret(rolePassword);
            qputenv("NEOGRID_ROLE_PASSWORD", rolePassword.toUtf8());
        }

        const qint64 from = logSize();
        try {
            module::dbSync(m_db->settingsText(QStringLiteral("1"), user, loginPassword));
            QFAIL("the role was enabled");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            QVERIFY(!e.message().contains(rolePassword));
        }
        // The server logged the failure with its statement...
        QTRY_VERIFY2(logSince(from).contains(QStringLiteral("STATEMENT:")), "the failure is not in the server log");
        const QString log = logSince(from);
        QVERIFY2(log.contains(reason), "the failure is not in the server log");
        // ...and no password.
        QVERIFY2(!log.contains(rolePassword), "the role password is in the server log");
        if (!loginPassword.isEmpty())
            QVERIFY2(!log.contains(loginPassword), "the login password is in the server log");
        QVERIFY2(log.contains(QStringLiteral("STATEMENT:  select quarv.set_role('QUARV_USER', $1)\n")),
                 "the failing role call is not the logged statement");
    }

    // The call itself: values apart from the text, quotes and nulls as they
    // are; a failure carries the server's message without the values.
    void execParamsSendsValuesApart()
    {
        module::dbSync(m_db->settingsText());
        db::Connection &c = *Global_Library->DBXConnection;
        QSqlQuery q(c.sqlDatabase());
        QVERIFY(q.exec(QStringLiteral("create temp table valores (a text, b text)")));

        db::execParams(c, QStringLiteral("insert into valores values ($1, $2)"),
                       {QStringLiteral("it's $2 -- \"x\""), QString()});
        QVERIFY(q.exec(QStringLiteral("select a, b is null from valores")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("it's $2 -- \"x\""));
        QCOMPARE(q.value(1).toBool(), true);

        const QString marker = randomText(QStringLiteral("valor"));
        try {
            db::execParams(c, QStringLiteral("select cast($1 as integer)"), {marker});
            QFAIL("a failing call succeeded");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("invalid input syntax for type integer")),
                     qPrintable(e.message()));
        }
        // The session goes on.
        QVERIFY(q.exec(QStringLiteral("select count(*) from valores")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    void execParamsNeedsAnOpenPostgreSqlSession()
    {
        db::Connection closed;
        closed.setDriverName(QString::fromLatin1(db::Connection::PostgreSqlDriver));
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::execParams(closed, QStringLiteral("select $1"), {QStringLiteral("x")}));
        db::Connection oracle;
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::execParams(oracle, QStringLiteral("select $1"), {QStringLiteral("x")}));
    }
};

QTEST_MAIN(TestRolePasswordLog)
#include "test_role_password_log.moc"
