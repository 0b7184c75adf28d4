#include "support/TestDb.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include <dlfcn.h>

// The module as the host sees it: a shared library with C entries, loaded by
// path. No exception may cross an entry; the host reads NeoGridLastError().
class TestModuleEntries : public QObject
{
    Q_OBJECT
    using DBSyncXE_t = void (*)(void *, void *, const char *);
    using SetEmpresa_t = void (*)(double);
    using LibExit_t = void (*)();
    using LastError_t = const char *(*)();

    TestDb *m_db = nullptr;

    int sessions()
    {
        return m_db->value(QString("select count(*) from pg_stat_activity where datname = '%1' and usename = 'neogrid'")
                               .arg(m_db->name())).toInt();
    }

private slots:
    void initTestCase() { m_db = new TestDb("entries"); }
    void cleanupTestCase() { delete m_db; }

    void entriesInTheHostsOrder()
    {
        void *lib = dlopen(NEOGRID_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(lib, dlerror());
        auto dbSync = reinterpret_cast<DBSyncXE_t>(dlsym(lib, "DBSyncXE"));
        auto setEmpresa = reinterpret_cast<SetEmpresa_t>(dlsym(lib, "SetEmpresa"));
        auto libExit = reinterpret_cast<LibExit_t>(dlsym(lib, "LibExit"));
        auto lastError = reinterpret_cast<LastError_t>(dlsym(lib, "NeoGridLastError"));
        QVERIFY(dbSync && setEmpresa && libExit && lastError);
        QCOMPARE(QByteArray(lastError()), QByteArray()); // load went well

        // Before a connect, SetEmpresa fails without throwing.
        setEmpresa(5);
        QVERIFY(QByteArray(lastError()).size() > 0);

        // A null settings text is empty text: no database, the connect fails.
        dbSync(nullptr, nullptr, nullptr);
        QVERIFY(QByteArray(lastError()).size() > 0);

        TestDb::registerSecret(QStringLiteral("wrong-secret"));
        const QByteArray wrong = m_db->settingsText("1", "neogrid", "wrong-secret").toLocal8Bit();
        dbSync(nullptr, nullptr, wrong.constData());
        const QByteArray error = lastError();
        QVERIFY2(error.contains("password authentication failed"), error.constData());
        QVERIFY(!error.contains("wrong-secret"));

        const QByteArray good = m_db->settingsText("1").toLocal8Bit();
        dbSync(nullptr, nullptr, good.constData());
        QCOMPARE(QByteArray(lastError()), QByteArray());
        QCOMPARE(sessions(), 1);

        setEmpresa(5);
        QCOMPARE(QByteArray(lastError()), QByteArray());

        libExit();
        QCOMPARE(QByteArray(lastError()), QByteArray());
        QTRY_COMPARE(sessions(), 0);
        dlclose(lib);
    }

    void standInHostProgram()
    {
        QTemporaryFile settings;
        QVERIFY(settings.open());
        settings.write(m_db->settingsText("12").toLocal8Bit());
        settings.close();
        QProcess host;
        host.start(NEOGRID_BINARY_DIR "/neogrid-host",
                   {NEOGRID_MODULE_PATH, settings.fileName(), "--company", "5"});
        QVERIFY(host.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(host.readAllStandardError());
        QCOMPARE(host.exitCode(), 0);
        QVERIFY2(err.contains("DBSyncXE ok") && err.contains("SetEmpresa ok") && err.contains("LibExit ok"),
                 qPrintable(err));

        QTemporaryFile bad;
        QVERIFY(bad.open());
        bad.write(m_db->settingsText("12", "neogrid", "nope").toLocal8Bit());
        bad.close();
        host.start(NEOGRID_BINARY_DIR "/neogrid-host", {NEOGRID_MODULE_PATH, bad.fileName()});
        QVERIFY(host.waitForFinished(60000));
        QCOMPARE(host.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(host.readAllStandardError()).contains("DBSyncXE failed"));
    }
};

QTEST_MAIN(TestModuleEntries)
#include "test_module_entries.moc"
