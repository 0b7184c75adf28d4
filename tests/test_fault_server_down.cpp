// The database server stopped before a run. It needs a server of its own to
// stop, so this program starts a private cluster (testerp/pgcluster.sh) and
// points the test support at it before anything reads the cluster settings;
// the cluster is stopped at the end, also when a test fails or the program
// dies.
#include "support/ExportFixture.h"
#include "support/FaultSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDb.h"

#include "db/DbError.h"
#include "data/U_Global_Library.h"
#include "export/U_IntegracaoNeoGridDataModule.h"
#include "host/ModuleLifecycle.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString PgBin = QStringLiteral("/usr/lib/postgresql/15/bin");
const QString Cluster = QStringLiteral(NEOGRID_SOURCE_DIR "/testerp/pgcluster.sh");

int run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Runs pg_ctl as the owner of the cluster's files (the server refuses root).
int pgCtl(const QStringList &arguments, QString *output = nullptr)
{
    QStringList a;
    if (::geteuid() == 0)
        a << QStringLiteral("-u") << QStringLiteral("postgres") << QStringLiteral("--");
    a << PgBin + QStringLiteral("/pg_ctl") << arguments;
    return ::geteuid() == 0 ? run(QStringLiteral("runuser"), a, output) : run(a.takeFirst(), a, output);
}

// The private cluster, started in the constructor and stopped in the
// destructor. A watchdog process stops it too if this program dies before
// the destructor runs.
class PrivateCluster
{
public:
    PrivateCluster() : m_folder(QDir::tempPath() + QStringLiteral("/neogrid-server-down-XXXXXX"))
    {
        if (!m_folder.isValid())
            return;
        m_envFile = m_folder.filePath(QStringLiteral("pgtest.env"));
        startWatchdog();
        QString output;
        m_started = run(QStringLiteral("bash"), {Cluster, QStringLiteral("start"), m_envFile}, &output) == 0;
        if (!m_started)
            qWarning("private cluster did not start: %s", qPrintable(output));
    }

    ~PrivateCluster()
    {
        if (m_started)
            run(QStringLiteral("bash"), {Cluster, QStringLiteral("stop"), m_envFile});
        if (m_watchdogPipe >= 0)
            ::close(m_watchdogPipe);
        if (m_watchdog > 0)
            ::waitpid(m_watchdog, nullptr, 0);
    }

    PrivateCluster(const PrivateCluster &) = delete;
    PrivateCluster &operator=(const PrivateCluster &) = delete;

    bool started() const { return m_started; }
    const QString &envFile() const { return m_envFile; }

private:
    // A child process that waits until the pipe's writing end, held by this
    // program alone, closes (this program is gone, however it ended), and
    // then stops the cluster (a no-op when the destructor already did).
    void startWatchdog()
    {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        const QByteArray script = QFile::encodeName(Cluster);
        const QByteArray env = QFile::encodeName(m_envFile);
        const QByteArray folder = QFile::encodeName(m_folder.path());
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[1]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            char byte;
            while (::read(pipeFds[0], &byte, 1) > 0) {
            }
            ::execlp("bash", "bash", "-c", "bash \"$0\" stop \"$1\"; rmdir -- \"$2\"", script.constData(),
                     env.constData(), folder.constData(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[0]);
        if (child > 0) {
            m_watchdogPipe = pipeFds[1];
            m_watchdog = child;
        } else {
            ::close(pipeFds[1]);
        }
    }

    QTemporaryDir m_folder;
    QString m_envFile;
    bool m_started = false;
    int m_watchdogPipe = -1;
    pid_t m_watchdog = -1;
};

const QDate Inicio = ExportFixture::inicio();
const QDate Fim = ExportFixture::fim();

} // namespace

class TestFaultServerDown : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExportFixture> m_fixture;
    std::unique_ptr<ScriptedDialogs> m_dialogos;
    QString m_pasta5;
    QString m_pasta123;

    static QString data() { return TestDb::envValue(QStringLiteral("NEOGRID_PG_DATA")); }
    static QString serverLog()
    {
        return QDir(TestDb::envValue(QStringLiteral("NEOGRID_PG_SOCKET"))).filePath(QStringLiteral("server.log"));
    }

    bool servidorNoAr()
    {
        return pgCtl({QStringLiteral("-D"), data(), QStringLiteral("status")}) == 0;
    }

    // The test's own connections to the server do not survive its stop.
    static void reabrirConexoesDeTeste()
    {
        for (const QString &name : QSqlDatabase::connectionNames())
            if (name.startsWith(QLatin1String("testdb-")))
                QSqlDatabase::database(name, false).close();
    }

    QStringList historico() const { return faults::historico(m_fixture->db()); }

    QList<ResultadoEmpresa> gerar()
    {
        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        return dm.gerar_arquivos(0, Inicio, Fim, true, true);
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<ExportFixture>(QStringLiteral("down"));
        m_pasta5 = m_fixture->pasta(5);
        m_pasta123 = m_fixture->pasta(123);
        module::load();
        ExportFixture::usarVirgulaDecimal();
        m_dialogos = std::make_unique<ScriptedDialogs>();
    }

    void cleanupTestCase()
    {
        if (!servidorNoAr()) {
            pgCtl({QStringLiteral("-D"), data(), QStringLiteral("-l"), serverLog(), QStringLiteral("-w"),
                   QStringLiteral("start")});
            reabrirConexoesDeTeste();
        }
        module::libExit();
        m_dialogos.reset();
        m_fixture.reset();
    }

    // A complete run, the server stopped at once (as by a crash or a
    // power cut), then everything the host and the export may do meanwhile:
    // the run fails at its start with the connection's error and leaves every
    // file as it was, a reconnect fails with a clear message, and once the
    // server is back the next DBSyncXE connects and the run is whole again.
    void servidorParadoAntesDaExecucao()
    {
        module::dbSync(m_fixture->db().settingsText());
        QCOMPARE(gerar().size(), 2);
        const auto antes5 = faults::folderContents(m_pasta5);
        const auto antes123 = faults::folderContents(m_pasta123);
        QCOMPARE(antes5.size(), 6);
        QCOMPARE(antes123.size(), 6);
        QCOMPARE(historico(), (QStringList{QStringLiteral("5|"), QStringLiteral("123|")}));
        // The test cluster does not wait for the disk: make the rows durable
        // before the immediate stop.
        m_fixture->db().exec(QStringLiteral("CHECKPOINT"));

        QString saida;
        QVERIFY2(pgCtl({QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                        QStringLiteral("-w"), QStringLiteral("stop")}, &saida) == 0, qPrintable(saida));
        QVERIFY(!servidorNoAr());

        // The run stops at the company selection: the caller gets the error,
        // nothing is shown, nothing is written, no temporary file is left.
        for (const bool automatico : {true, false}) {
            m_dialogos->clear();
            QString mensagem;
            try {
                TF_IntegracaoNeoGridDataModule dm(*Global_Library);
                dm.gerar_arquivos(0, Inicio, Fim, automatico, true);
                QFAIL("the run ended normally without a server");
            } catch (const db::DbError &e) {
                mensagem = e.message();
            }
            QVERIFY2(mensagem.contains(QStringLiteral("server closed the connection unexpectedly")),
                     qPrintable(mensagem));
            QVERIFY(faults::secretsIn(mensagem).isEmpty());
            // One message, in Portuguese, for a session that cannot be
            // replaced: the server's and the driver's words follow it, each
            // on one line of its own.
            QVERIFY2(mensagem.startsWith(QStringLiteral("A conexão com o banco de dados foi perdida e não foi "
                                                        "possível conectar de novo.")),
                     qPrintable(mensagem));
            const QStringList linhas = mensagem.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
            QCOMPARE(linhas.size(), 3);
            QVERIFY2(linhas.at(1).startsWith(QStringLiteral("Mensagem do servidor: server closed the connection")),
                     qPrintable(linhas.at(1)));
            QVERIFY2(linhas.at(2).startsWith(QStringLiteral("Mensagem do driver: ")), qPrintable(linhas.at(2)));
            QVERIFY2(!mensagem.contains(QLatin1Char('\n')) && !mensagem.contains(QLatin1Char('\t')),
                     qPrintable(mensagem));
            QCOMPARE(m_dialogos->boxes.size(), 0);
            COMPARE_FOLDER(faults::folderContents(m_pasta5), antes5);
            COMPARE_FOLDER(faults::folderContents(m_pasta123), antes123);
        }

        // The host tries to connect again while the server is down.
        try {
            module::dbSync(m_fixture->db().settingsText());
            QFAIL("connected to a stopped server");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("No such file or directory")), qPrintable(e.message()));
            QVERIFY(faults::secretsIn(e.message()).isEmpty());
        }

        QVERIFY2(pgCtl({QStringLiteral("-D"), data(), QStringLiteral("-l"), serverLog(), QStringLiteral("-w"),
                        QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")}, &saida) == 0,
                 qPrintable(saida));
        reabrirConexoesDeTeste();

        module::dbSync(m_fixture->db().settingsText());
        const auto r = gerar();
        QCOMPARE(r.size(), 2);
        for (const auto &empresa : r) {
            QCOMPARE(empresa.mensagem, QString());
            QCOMPARE(empresa.arquivos.size(), 6);
        }
        COMPARE_FOLDER(faults::folderContents(m_pasta5), antes5);
        COMPARE_FOLDER(faults::folderContents(m_pasta123), antes123);
        QCOMPARE(historico(), (QStringList{QStringLiteral("5|"), QStringLiteral("123|"), QStringLiteral("5|"),
                                           QStringLiteral("123|")}));
    }

    // This cluster goes with the program, so its server log is checked here
    // for the passwords it was given.
    void semSenhasNoLogDoServidor()
    {
        const QString log = QString::fromUtf8(faults::readFile(serverLog()));
        QVERIFY(!log.isEmpty());
        const QStringList vazadas = faults::secretsIn(log);
        QVERIFY2(vazadas.isEmpty(), qPrintable(vazadas.join(QStringLiteral(", "))));
    }
};

int main(int argc, char *argv[])
{
    PrivateCluster cluster;
    if (!cluster.started())
        return 1;
    // Before anything reads the cluster settings.
    qputenv("NEOGRID_TEST_ENV", QFile::encodeName(cluster.envFile()));

    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestFaultServerDown test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fault_server_down.moc"
