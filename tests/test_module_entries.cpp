#include "support/TestDb.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include <dlfcn.h>
#include <fenv.h>

// The module as the host sees it: a shared library with C entries, loaded by
// path. No exception may cross an entry; the host reads NeoGridLastError().
class TestModuleEntries : public QObject
{
    Q_OBJECT
    using DBSyncXE_t = void (*)(void *, void *, const char *);
    using SetEmpresa_t = void (*)(double);
    using LibExit_t = void (*)();
    using LastError_t = const char *(*)();
    using ExConsole_t = void (*)(void *, unsigned char);
    using ProcessEvents_t = int (*)(int);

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

    // A Pascal host runs with the overflow, division and invalid-operation
    // exceptions unmasked: the entries (a company beyond a double, a console
    // with its windows run) must neither die of a floating-point trap nor
    // hand the host back other settings than it had.
    void hostFloatingPointControl()
    {
        void *lib = dlopen(NEOGRID_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(lib, dlerror());
        auto dbSync = reinterpret_cast<DBSyncXE_t>(dlsym(lib, "DBSyncXE"));
        auto setEmpresa = reinterpret_cast<SetEmpresa_t>(dlsym(lib, "SetEmpresa"));
        auto libExit = reinterpret_cast<LibExit_t>(dlsym(lib, "LibExit"));
        auto lastError = reinterpret_cast<LastError_t>(dlsym(lib, "NeoGridLastError"));
        auto exConsole = reinterpret_cast<ExConsole_t>(dlsym(lib, "Ex_F_IntegracaoNeoGridVirivovo"));
        auto processEvents = reinterpret_cast<ProcessEvents_t>(dlsym(lib, "NeoGridProcessEvents"));
        QVERIFY(dbSync && setEmpresa && libExit && lastError && exConsole && processEvents);

        const QByteArray settings = m_db->settingsText("1e309").toLocal8Bit();
        const int hostTraps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
        feenableexcept(hostTraps);
        dbSync(nullptr, nullptr, settings.constData());
        const QByteArray dbSyncError = lastError();
        const int afterDbSync = fegetexcept();
        setEmpresa(1e308);
        const QByteArray setEmpresaError = lastError();
        const int afterSetEmpresa = fegetexcept();
        exConsole(nullptr, 0);
        const QByteArray consoleError = lastError();
        processEvents(300);
        const int afterConsole = fegetexcept();
        libExit();
        const int afterLibExit = fegetexcept();
        fedisableexcept(FE_ALL_EXCEPT);
        dlclose(lib);

        QCOMPARE(dbSyncError, QByteArray());
        QCOMPARE(setEmpresaError, QByteArray());
        QCOMPARE(afterDbSync, hostTraps);
        QCOMPARE(afterSetEmpresa, hostTraps);
        QCOMPARE(consoleError, QByteArray());
        QCOMPARE(afterConsole, hostTraps);
        QCOMPARE(afterLibExit, hostTraps);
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
