// The module as the ERP host runs it: built for 32-bit x86, loaded by a
// host written in Free Pascal (Delphi mode) that declares the entries with
// the host's conventions (register, stdcall, plain) and reads the stack
// pointer and the floating-point control around every call. The 32-bit build
// of the host check runs this program and names its files in the environment:
//
//   NEOGRID_HOST32_MODULE         the 32-bit module
//   NEOGRID_HOST32_PROGRAM        the Pascal host (tools/pascal-host)
//   NEOGRID_HOST32_AID            tests/host/HostAid.cpp, built for 32-bit
//   NEOGRID_HOST32_EMULATOR       a command that runs 32-bit programs, where
//                                 this machine's kernel does not (may be empty)
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The observable behind SetEmpresa: the test ERP keeps the company in a
// setting of the server session, which no other session can read. In this
// test's own database every set_empresa also writes what the session then
// reads back (get_empresa) to a table, with the session's process id.
const char *const RecordCompany = R"sql(
CREATE TABLE public.empresa_da_sessao (
    id serial PRIMARY KEY,
    pid integer NOT NULL,
    empresa numeric);
GRANT INSERT ON public.empresa_da_sessao TO PUBLIC;
GRANT USAGE ON SEQUENCE public.empresa_da_sessao_id_seq TO PUBLIC;
ALTER FUNCTION quarv.pkg_quarv_set_empresa(numeric) RENAME TO pkg_quarv_set_empresa_erp;
CREATE FUNCTION quarv.pkg_quarv_set_empresa(empresa numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM quarv.pkg_quarv_set_empresa_erp(empresa);
    INSERT INTO public.empresa_da_sessao (pid, empresa)
    VALUES (pg_backend_pid(), quarv.pkg_quarv_get_empresa());
END $$;
GRANT EXECUTE ON FUNCTION quarv.pkg_quarv_set_empresa(numeric) TO PUBLIC;
)sql";

struct HostRun
{
    int exitCode = -1;
    QString err;

    bool has(const QString &line) const { return err.contains(QStringLiteral("neogrid-host: ") + line); }
    // Every entry called left the stack pointer and floating-point control alone.
    bool keptTheStack() const
    {
        return !err.contains(QLatin1String("moved the stack pointer"))
            && !err.contains(QLatin1String("changed the floating-point control"));
    }
    int number(const QString &pattern) const
    {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(err);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
};

} // namespace

class TestPascalHost : public QObject
{
    Q_OBJECT

    TestDb *m_db = nullptr;
    QTemporaryDir m_dir;
    QString m_module, m_program, m_aid;
    QStringList m_emulator;

    QString settingsFile(const QString &name, const QString &text)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(text.toLocal8Bit());
        return path;
    }

    // Starts the Pascal host on the 32-bit module (through the emulator when
    // this machine's kernel runs no 32-bit programs).
    // The host aid is preloaded into every run: it tells when the module's
    // application object goes and, when asked, closes modal windows.
    void start(QProcess &host, const QStringList &arguments, bool closeModalWindows = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LD_PRELOAD"), m_aid);
        if (closeModalWindows)
            env.insert(QStringLiteral("NEOGRID_CLOSE_MODAL_AFTER_MS"), QString::number(ModalOpenMs));
        host.setProcessEnvironment(env);
        QStringList command = m_emulator;
        command << m_program << m_module << arguments;
        host.start(command.takeFirst(), command);
        QVERIFY2(host.waitForStarted(), qPrintable(host.errorString()));
    }

    HostRun run(const QStringList &arguments, bool closeModalWindows = false)
    {
        QProcess host;
        start(host, arguments, closeModalWindows);
        host.closeWriteChannel();
        HostRun r;
        if (!host.waitForFinished(120000))
            host.kill();
        r.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
        r.err = QString::fromLocal8Bit(host.readAllStandardError());
        return r;
    }

    QList<double> companiesOfLastSession()
    {
        QSqlQuery q(m_db->admin());
        q.exec(QStringLiteral("SELECT empresa FROM public.empresa_da_sessao WHERE pid = "
                              "(SELECT pid FROM public.empresa_da_sessao ORDER BY id DESC LIMIT 1) ORDER BY id"));
        QList<double> companies;
        while (q.next())
            companies << q.value(0).toDouble();
        return companies;
    }

    int sessions()
    {
        return m_db->value(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' "
                                          "AND usename = '%2'")
                               .arg(m_db->name(), TestDb::envValue(QStringLiteral("NEOGRID_PG_USER"))))
            .toInt();
    }

    static constexpr int ModalOpenMs = 1500;

private slots:
    void initTestCase()
    {
        m_module = qEnvironmentVariable("NEOGRID_HOST32_MODULE");
        m_program = qEnvironmentVariable("NEOGRID_HOST32_PROGRAM");
        m_aid = qEnvironmentVariable("NEOGRID_HOST32_AID");
        m_emulator = qEnvironmentVariable("NEOGRID_HOST32_EMULATOR").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &file : {m_module, m_program, m_aid})
            QVERIFY2(!file.isEmpty() && QFile::exists(file),
                     "run by the 32-bit build's CTest, which names its files (see the top of this file)");
        QVERIFY(m_dir.isValid());
        m_db = new TestDb(QStringLiteral("pascal"));
        m_db->exec(QString::fromLatin1(RecordCompany));
    }
    void cleanupTestCase() { delete m_db; }

    // The settings text (third register argument) arrives whole: the server
    // it names is the one tried, and the right one connects.
    void settingsTextArrives()
    {
        const QString wrongName = m_db->name() + QStringLiteral("_nao_existe");
        QString wrong = m_db->settingsText(QStringLiteral("7"));
        wrong.replace(QStringLiteral("dbname=") + m_db->name(), QStringLiteral("dbname=") + wrongName);
        const HostRun bad = run({settingsFile(QStringLiteral("wrong.txt"), wrong)});
        QVERIFY2(bad.exitCode == 1, qPrintable(bad.err));
        QVERIFY2(bad.has(QStringLiteral("DBSyncXE failed: ")) && bad.err.contains(wrongName), qPrintable(bad.err));
        QVERIFY2(bad.keptTheStack() && bad.has(QStringLiteral("DBSyncXE kept the stack pointer")), qPrintable(bad.err));
        QVERIFY2(bad.has(QStringLiteral("LibExit ok")), qPrintable(bad.err));

        const HostRun good = run({settingsFile(QStringLiteral("right.txt"), m_db->settingsText(QStringLiteral("7")))});
        QCOMPARE(good.exitCode, 0);
        QVERIFY2(good.has(QStringLiteral("DBSyncXE ok")) && good.keptTheStack(), qPrintable(good.err));
        QCOMPARE(companiesOfLastSession(), QList<double>{7});
    }

    // The company crosses as a stdcall double: every bit of it reaches the
    // session, and the callee removes exactly its 8 bytes.
    void companyArrivesAsDouble()
    {
        const QString settings = settingsFile(QStringLiteral("company.txt"), m_db->settingsText(QStringLiteral("7")));
        const HostRun r = run({settings, QStringLiteral("--company"), QStringLiteral("1234567.125"),
                               QStringLiteral("--company"), QStringLiteral("-0.0009765625"),
                               QStringLiteral("--company"), QStringLiteral("12")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.keptTheStack() && r.err.count(QStringLiteral("SetEmpresa kept the stack pointer")) == 3,
                 qPrintable(r.err));
        QCOMPARE(companiesOfLastSession(), (QList<double>{7, 1234567.125, -0.0009765625, 12}));
    }

    // The modal flag (one byte in a register): a modal console keeps the
    // call until it is closed and is released by it; one shown without
    // waiting returns at once and stays open.
    void modalFlagArrives()
    {
        const QString settings = settingsFile(QStringLiteral("console.txt"), m_db->settingsText(QStringLiteral("1")));

        const HostRun modal = run({settings, QStringLiteral("--console")}, true);
        QCOMPARE(modal.exitCode, 0);
        QVERIFY2(modal.keptTheStack() && modal.has(QStringLiteral("Ex_F_IntegracaoNeoGridVirivovo ok")),
                 qPrintable(modal.err));
        const int closedAt = modal.err.indexOf(QLatin1String("host-aid: closing \"Console Integra"));
        const int returnedAt = modal.err.indexOf(QLatin1String("neogrid-host: console call returned"));
        QVERIFY2(closedAt >= 0 && returnedAt > closedAt, qPrintable(modal.err));
        QVERIFY2(modal.number(QStringLiteral("returned after (\\d+) ms")) >= ModalOpenMs, qPrintable(modal.err));
        QCOMPARE(modal.number(QStringLiteral("with (\\d+) windows open")), 0);

        // The same closer is there: a console that were modal would be closed.
        const HostRun modeless = run({settings, QStringLiteral("--console-modeless"), QStringLiteral("--quit-after"),
                                      QStringLiteral("2")},
                                     true);
        QCOMPARE(modeless.exitCode, 0);
        QVERIFY2(modeless.keptTheStack() && modeless.has(QStringLiteral("Ex_F_IntegracaoNeoGridVirivovo ok")),
                 qPrintable(modeless.err));
        QVERIFY2(!modeless.err.contains(QLatin1String("host-aid: closing")), qPrintable(modeless.err));
        QVERIFY2(modeless.number(QStringLiteral("with (\\d+) windows open")) >= 1, qPrintable(modeless.err));
        QVERIFY2(modeless.has(QStringLiteral("LibExit ok")), qPrintable(modeless.err));
    }

    // LibExit, with a console still open, and unloading the library end the
    // session and every thread the module started, without a crash.
    void libExitAndUnloadLeaveNothing()
    {
        const QString settings = settingsFile(QStringLiteral("exit.txt"), m_db->settingsText(QStringLiteral("1")));
        QProcess host;
        start(host, {settings, QStringLiteral("--console-modeless"), QStringLiteral("--quit-after"),
                     QStringLiteral("0.5"), QStringLiteral("--hold")});
        QString err;
        QElapsedTimer waited;
        waited.start();
        while (!err.contains(QLatin1String("holding until standard input ends")) && waited.elapsed() < 120000
               && host.state() == QProcess::Running) {
            host.waitForReadyRead(1000);
            err += QString::fromLocal8Bit(host.readAllStandardError());
        }
        QVERIFY2(err.contains(QLatin1String("holding until standard input ends")), qPrintable(err));
        // The process lives on; the module's server session is gone.
        QCOMPARE(host.state(), QProcess::Running);
        QTRY_COMPARE_WITH_TIMEOUT(sessions(), 0, 10000);
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished(60000));
        err += QString::fromLocal8Bit(host.readAllStandardError());
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
        const HostRun r{host.exitCode(), err};
        QVERIFY2(r.has(QStringLiteral("LibExit ok")) && r.keptTheStack(), qPrintable(err));
        const int before = r.number(QStringLiteral("threads before loading: (\\d+)"));
        QVERIFY2(before > 0, qPrintable(err));
        QCOMPARE(r.number(QStringLiteral("threads after unloading: (\\d+)")), before);
        // The module's own application object went with LibExit.
        const int destroyedAt = err.indexOf(QLatin1String("host-aid: application object destroyed"));
        QVERIFY2(destroyedAt >= 0 && destroyedAt < err.indexOf(QLatin1String("neogrid-host: LibExit ok")),
                 qPrintable(err));
    }
};

QTEST_MAIN(TestPascalHost)
#include "test_pascal_host.moc"
