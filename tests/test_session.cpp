#include "support/TestDb.h"

#include "data/U_Global_Library.h"
#include "db/DbError.h"
#include "db/FormatSettings.h"
#include "db/Query.h"
#include "host/ModuleLifecycle.h"

#include <QTest>

namespace {

QVariant sessionValue(const QString &sql)
{
    db::Query q(Global_Library->DBXConnection);
    q.setSql(QStringList{sql});
    q.open();
    return q.field(0).value();
}

double sessionCompany()
{
    return sessionValue("select quarv.pkg_quarv_get_empresa()").toDouble();
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT
    TestDb *m_db = nullptr;

    int moduleSessions()
    {
        return m_db->value(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' AND usename = '%2'")
                               .arg(m_db->name(), TestDb::envValue("NEOGRID_PG_USER"))).toInt();
    }

private slots:
    void initTestCase()
    {
        m_db = new TestDb("session");
        module::load();
    }
    void cleanupTestCase()
    {
        module::libExit();
        delete m_db;
    }
    void cleanup()
    {
        db::FormatSettings::current().decimalSeparator = QLatin1Char('.');
        qputenv("NEOGRID_ROLE_PASSWORD", TestDb::envValue("NEOGRID_ROLE_PASSWORD").toUtf8());
    }

    void preparesEverySession()
    {
        module::dbSync(m_db->settingsText("12"));
        QCOMPARE(sessionValue("select current_user::text").toString(), QString("quarv_user"));
        QCOMPARE(sessionValue("select current_setting('quarv.nls_numeric_characters', true)").toString(),
                 QString(",."));
        QCOMPARE(sessionCompany(), 12.0);
        // The export's statements are not compiled by PostgreSQL's JIT.
        QCOMPARE(sessionValue("select current_setting('jit')").toString(), QString("off"));
        // A held lock or a stuck statement ends with an error, not a hang.
        QCOMPARE(sessionValue("select current_setting('lock_timeout')").toString(), QString("2min"));
        QCOMPARE(sessionValue("select current_setting('statement_timeout')").toString(), QString("30min"));
    }

    // The session's company for a "DEFAULT COMPANY" value: a number in the
    // workstation's notation (blanks around allowed) is taken as it is;
    // anything else, including numbers out of range, gives company 0. Every
    // connect leaves the module one session on the server.
    void defaultCompany_data()
    {
        QTest::addColumn<QString>("decimalSeparator");
        QTest::addColumn<QString>("value"); // a null QString leaves the entry out
        QTest::addColumn<double>("company");
        QTest::newRow("plain") << "." << "12" << 12.0;
        QTest::newRow("missing") << "." << QString() << 0.0;
        QTest::newRow("empty") << "." << "" << 0.0;
        QTest::newRow("not a number") << "." << "doze" << 0.0;
        QTest::newRow("brazil comma") << "," << "12,0" << 12.0;
        QTest::newRow("brazil point is no number") << "," << "12.0" << 0.0;
        QTest::newRow("fraction") << "," << "7,5" << 7.5;
        QTest::newRow("garbage") << "." << QStringLiteral("\x01\x7f\u00e7\u00e3o;DROP") << 0.0;
        QTest::newRow("digits then garbage") << "." << QStringLiteral("12abc") << 0.0;
        QTest::newRow("hexadecimal") << "." << QStringLiteral("0x10") << 0.0;
        QTest::newRow("negative") << "." << QStringLiteral("-5") << -5.0;
        QTest::newRow("blanks around") << "." << QStringLiteral("  12  ") << 12.0;
        QTest::newRow("NaN") << "." << QStringLiteral("NaN") << 0.0;
        QTest::newRow("Inf") << "." << QStringLiteral("-Inf") << 0.0;
        // A number to the module, passed on as it is; this server keeps it
        // (Oracle's NUMBER would refuse it with its own error).
        QTest::newRow("1e308, a number") << "." << QStringLiteral("1e308") << 1e308;
        QTest::newRow("1e309, beyond a double") << "." << QStringLiteral("1e309") << 0.0;
        QTest::newRow("400 digits") << "." << QString(400, QLatin1Char('9')) << 0.0;
        QTest::newRow("1 MB of digits") << "." << QString(1 << 20, QLatin1Char('7')) << 0.0;
        QTest::newRow("1 MB of garbage") << "." << QString(1 << 20, QLatin1Char('#')) << 0.0;
    }
    void defaultCompany()
    {
        QFETCH(QString, decimalSeparator);
        QFETCH(QString, value);
        QFETCH(double, company);
        db::FormatSettings::current().decimalSeparator = decimalSeparator.at(0);
        module::dbSync(m_db->settingsText(value));
        QCOMPARE(sessionCompany(), company);
        QCOMPARE(Global_Library->DBXConnection->hasParam("DEFAULT COMPANY"), !value.isEmpty());
        QTRY_COMPARE(moduleSessions(), 1);
    }

    void setEmpresaLastsUntilReconnect()
    {
        module::dbSync(m_db->settingsText("12"));
        module::setEmpresa(5);
        QCOMPARE(sessionCompany(), 5.0);
        QCOMPARE(Global_Library->DBXConnection->param("DEFAULT COMPANY"), QString("12"));
        module::dbSync(m_db->settingsText("12"));
        QCOMPARE(sessionCompany(), 12.0);
    }

    // A statement refused inside a transaction leaves PostgreSQL refusing
    // the rest of it, the session check too: that is no lost session, and
    // the session and its company stay as they were.
    void refusedTransactionIsNoLostSession()
    {
        module::dbSync(m_db->settingsText("1"));
        module::setEmpresa(4);
        db::Connection *c = Global_Library->DBXConnection;
        c->startTransaction();
        for (const char *sql : {"select 1/0 as x", "select 1 as x"}) {
            db::Query q(c);
            q.setSql(QStringList{sql});
            bool lost = false;
            bool refused = false;
            try {
                q.open();
            } catch (const db::SessionLost &) {
                lost = true;
            } catch (const db::DbError &) {
                refused = true;
            }
            QVERIFY2(refused && !lost, sql);
            QVERIFY(!c->sessionLost());
        }
        QVERIFY(c->checkSession());
        c->rollback();
        QCOMPARE(sessionCompany(), 4.0);
    }

    void changingASettingClosesSessionAndQueries()
    {
        module::dbSync(m_db->settingsText("1"));
        db::Query q(Global_Library->DBXConnection);
        q.setSql(QStringList{"select 1 as x"});
        q.open();
        QVERIFY(q.isActive());
        Global_Library->DBXConnection->setUserName("neogrid");
        QVERIFY(!Global_Library->DBXConnection->isOpen());
        QVERIFY(!q.isActive());
    }

    void wrongRolePasswordStopsPreparation()
    {
        TestDb::registerSecret(QStringLiteral("WRONGPASSWORD123"));
        qputenv("NEOGRID_ROLE_PASSWORD", "WRONGPASSWORD123");
        try {
            module::dbSync(m_db->settingsText("12"));
            QFAIL("connect with a wrong role password succeeded");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message().contains("ORA-01979"), qPrintable(e.message()));
            QVERIFY(!e.message().contains("WRONGPASSWORD123"));
        }
        // The connection stays open; the later statements never ran.
        QVERIFY(Global_Library->DBXConnection->isOpen());
        QCOMPARE(sessionValue("select coalesce(current_setting('quarv.nls_numeric_characters', true), '')").toString(),
                 QString());
        QCOMPARE(sessionValue("select coalesce(current_setting('quarv.empresa', true), '')").toString(), QString());
        QVERIFY(sessionValue("select current_user::text").toString() != "quarv_user");
    }

    void unsafeRolePasswordRefused()
    {
        qputenv("NEOGRID_ROLE_PASSWORD", "ABC; DROP ROLE x");
        try {
            module::dbSync(m_db->settingsText("1"));
            QFAIL("a role password with punctuation was accepted");
        } catch (const db::DbError &e) {
            QVERIFY(e.message().contains("NEOGRID_ROLE_PASSWORD"));
            QVERIFY(!e.message().contains("DROP"));
        }
    }

    void wrongUserPasswordGivesServerError()
    {
        TestDb::registerSecret(QStringLiteral("not-the-password"));
        const QString text = m_db->settingsText("1", "neogrid", "not-the-password");
        try {
            module::dbSync(text);
            QFAIL("connect with a wrong password succeeded");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message().contains("password authentication failed"), qPrintable(e.message()));
            QVERIFY(!e.message().contains("not-the-password"));
        }
    }

    void missingDriverIsNamed()
    {
        db::Connection c;
        c.setDriverName(db::Connection::OracleDriver);
        try {
            c.open();
            QFAIL("opened without a driver");
        } catch (const db::DbError &e) {
            QVERIFY(e.message().contains("QOCI"));
            QVERIFY(e.message().contains("NEOGRID_DB_DRIVER"));
        }
    }
};

QTEST_MAIN(TestSession)
#include "test_session.moc"
