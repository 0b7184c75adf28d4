// Deployment pieces that need no server: the Oracle text that enables the
// role, and the Oracle driver's prefetch options from the settings.
#include "data/DeploymentSettings.h"
#include "data/ServerStatements.h"
#include "data/U_Global_Library.h"
#include "db/DbError.h"

#include <QTest>

#include <memory>

class TestDeploymentSettings : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        qunsetenv("NEOGRID_OCI_PREFETCH_ROWS");
        qunsetenv("NEOGRID_OCI_PREFETCH_MEMORY");
        qunsetenv("NEOGRID_DB_DRIVER");
    }

    // Oracle reads the password as an identifier: only one that begins
    // with a letter may stand unquoted (ORA-00988 otherwise).
    void setRoleOracle_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("statement");
        const QString p = QStringLiteral("SET ROLE QUARV_USER IDENTIFIED BY ");
        QTest::newRow("capital first") << "Q7RX2M" << p + "Q7RX2M";
        QTest::newRow("small letter first") << "a1b2" << p + "a1b2";
        QTest::newRow("A and Z bounds") << "ZA" << p + "ZA";
        QTest::newRow("digit first, 29 capitals and digits")
            << "7QJ0W4K2MZP9ND3XB8V5CL1TY6HRS" << p + "\"7QJ0W4K2MZP9ND3XB8V5CL1TY6HRS\"";
        QTest::newRow("only digits") << "12345" << p + "\"12345\"";
        QTest::newRow("underscore first") << "_ABC" << p + "\"_ABC\"";
        QTest::newRow("dollar first") << "$ABC" << p + "\"$ABC\"";
        QTest::newRow("hash first") << "#ABC" << p + "\"#ABC\"";
        QTest::newRow("letter first, others inside") << "A_$#9" << p + "A_$#9";
    }
    void setRoleOracle()
    {
        QFETCH(QString, password);
        QFETCH(QString, statement);
        QCOMPARE(ServerStatements::setRoleOracle(password), statement);
        // The shape Oracle knows otherwise stays as it was.
        QVERIFY(statement.startsWith(QString::fromLatin1(ServerStatements::SetRole.oracle)));
    }

    void ociConnectOptions_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("memory");
        QTest::addColumn<QString>("options"); // empty: refused
        QTest::addColumn<QString>("key");     // named in the refusal
        QTest::newRow("defaults") << "" << "" << "OCI_ATTR_PREFETCH_ROWS=1000;OCI_ATTR_PREFETCH_MEMORY=4194304"
                                  << "";
        QTest::newRow("both set") << "500" << "65536" << "OCI_ATTR_PREFETCH_ROWS=500;OCI_ATTR_PREFETCH_MEMORY=65536"
                                  << "";
        QTest::newRow("zero is no limit") << "0" << "0" << "OCI_ATTR_PREFETCH_ROWS=0;OCI_ATTR_PREFETCH_MEMORY=0" << "";
        QTest::newRow("blanks around") << " 250 " << "\t" << "OCI_ATTR_PREFETCH_ROWS=250;OCI_ATTR_PREFETCH_MEMORY=4194304"
                                       << "";
        QTest::newRow("largest") << "2147483647" << "" << "OCI_ATTR_PREFETCH_ROWS=2147483647;OCI_ATTR_PREFETCH_MEMORY=4194304"
                                 << "";
        QTest::newRow("negative") << "-1" << "" << "" << "NEOGRID_OCI_PREFETCH_ROWS";
        QTest::newRow("plus sign") << "+5" << "" << "" << "NEOGRID_OCI_PREFETCH_ROWS";
        QTest::newRow("words") << "" << "muito" << "" << "NEOGRID_OCI_PREFETCH_MEMORY";
        QTest::newRow("another option smuggled in") << "10;OCI_AUTH_MODE=OCI_SYSDBA" << "" << ""
                                                    << "NEOGRID_OCI_PREFETCH_ROWS";
        QTest::newRow("exponent") << "" << "1e6" << "" << "NEOGRID_OCI_PREFETCH_MEMORY";
        QTest::newRow("too large") << "2147483648" << "" << "" << "NEOGRID_OCI_PREFETCH_ROWS";
        QTest::newRow("digits of another script") << QString::fromUtf8("１２") << "" << ""
                                                  << "NEOGRID_OCI_PREFETCH_ROWS";
    }
    void ociConnectOptions()
    {
        QFETCH(QString, rows);
        QFETCH(QString, memory);
        QFETCH(QString, options);
        QFETCH(QString, key);
        if (!options.isEmpty()) {
            QCOMPARE(DeploymentSettings::ociConnectOptions(rows, memory), options);
            return;
        }
        try {
            DeploymentSettings::ociConnectOptions(rows, memory);
            QFAIL("a bad prefetch setting was taken");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message().startsWith(key + QStringLiteral(" inválido")), qPrintable(e.message()));
        }
    }

    // The settings reach the session connection, for the Oracle driver only.
    void libraryConnectionGetsTheOptions()
    {
        qputenv("NEOGRID_OCI_PREFETCH_ROWS", "250");
        qputenv("NEOGRID_DB_DRIVER", "oracle");
        {
            auto lib = std::make_unique<TGlobal_Library>();
            QCOMPARE(lib->DBXConnection->connectOptions(),
                     QStringLiteral("OCI_ATTR_PREFETCH_ROWS=250;OCI_ATTR_PREFETCH_MEMORY=4194304"));
        }
        qputenv("NEOGRID_DB_DRIVER", "postgresql");
        {
            // TCP keepalives and a connect timeout, unless set otherwise.
            auto lib = std::make_unique<TGlobal_Library>();
            QCOMPARE(lib->DBXConnection->connectOptions(),
                     QStringLiteral("keepalives=1;keepalives_idle=60;keepalives_interval=10;keepalives_count=6;"
                                    "connect_timeout=30"));
            qputenv("NEOGRID_PG_KEEPALIVES", "keepalives_idle=5");
            auto outra = std::make_unique<TGlobal_Library>();
            qunsetenv("NEOGRID_PG_KEEPALIVES");
            QCOMPARE(outra->DBXConnection->connectOptions(), QStringLiteral("keepalives_idle=5"));
        }
        qputenv("NEOGRID_DB_DRIVER", "oracle");
        qputenv("NEOGRID_OCI_PREFETCH_MEMORY", "lots");
        try {
            TGlobal_Library lib;
            QFAIL("a bad prefetch setting was taken at load");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("NEOGRID_OCI_PREFETCH_MEMORY")), qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(TestDeploymentSettings)
#include "test_deployment_settings.moc"
