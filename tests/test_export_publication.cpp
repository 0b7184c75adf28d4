// A company's six files are published together or not at all, and one run at
// a time writes into a folder: the unattended command run as separate
// processes on the test ERP, held in the middle of its sales file by a lock
// on the invoices that a second connection keeps (the module has no switch
// of its own for tests), then killed, overlapped by a second run, raced by a
// link planted at a final name, or left to reach its time limit.
#include "support/Csv.h"
#include "support/ExportFixture.h"
#include "support/FaultSupport.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <QScopeGuard>

#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using faults::folderContents;
using faults::readFile;

namespace {

const QStringList Tipos = ExportFixture::tipos();

// How long a run started by a test may take to reach the statement a lock of
// the test holds: a state the test waits for, bounded far above what it
// takes, since a sanitizer build on a busy machine takes half a minute.
constexpr int EsperaPeloServidor = 180000;

// The expected files of company 5 for the fixture's period.
QMap<QString, QByteArray> arquivosEsperados()
{
    QMap<QString, QByteArray> out;
    for (const QString &tipo : Tipos) {
        const QString nome = ExportFixture::nomeArquivo(QStringLiteral("05"), tipo);
        out.insert(nome, readFile(ExportFixture::esperado(nome)));
    }
    return out;
}

// A second connection that holds a lock on a table in an open transaction:
// statements of other sessions that read the table wait until it goes.
class TravaDeTabela
{
public:
    TravaDeTabela(const QSqlDatabase &modelo, const QString &tabela)
        : m_nome(QStringLiteral("trava-%1").arg(reinterpret_cast<quintptr>(this)))
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(modelo, m_nome);
        if (!db.open() || !db.transaction())
            qFatal("cannot open the lock holder: %s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tabela)))
            qFatal("cannot lock %s: %s", qPrintable(tabela), qPrintable(q.lastError().text()));
    }
    ~TravaDeTabela() { soltar(); }
    TravaDeTabela(const TravaDeTabela &) = delete;
    TravaDeTabela &operator=(const TravaDeTabela &) = delete;

    void soltar()
    {
        if (m_nome.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_nome, false);
            db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_nome);
        m_nome.clear();
    }

private:
    QString m_nome;
};

// Sets or clears a file's immutable attribute (chattr +i / -i); false where
// the file system has none.
bool imutavel(const QString &caminho, bool sim)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = sim ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// A text that holds a control character other than the line ends given.
bool temControle(const QString &texto, const QString &permitidos = QStringLiteral("\n"))
{
    for (const QChar c : texto)
        if ((c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) && !permitidos.contains(c))
            return true;
    return false;
}

} // namespace

class TestExportPublication : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExportFixture> m_fixture;
    QString m_configuracao;
    QString m_pasta;
    std::vector<std::unique_ptr<QProcess>> m_processos;

    TestDb &db() const { return m_fixture->db(); }

    QStringList argumentos(const QStringList &extra = {}) const
    {
        return QStringList{QStringLiteral("--settings"), m_configuracao, QStringLiteral("--company"),
                           QStringLiteral("5"), QStringLiteral("--from"), QStringLiteral("2024-01-01"),
                           QStringLiteral("--to"), QStringLiteral("2024-01-31"), QStringLiteral("--summary")}
            + extra;
    }

    // A run in the background; the test waits for it or ends it.
    QProcess *iniciar(const QStringList &extra = {}, const QMap<QString, QString> &ambiente = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = ExportFixture::ambienteDoComando();
        for (auto it = ambiente.cbegin(); it != ambiente.cend(); ++it)
            env.insert(it.key(), it.value());
        p->setProcessEnvironment(env);
        p->start(ExportFixture::comando(), argumentos(extra));
        m_processos.push_back(std::move(p));
        return m_processos.back().get();
    }

    static int terminar(QProcess *p)
    {
        if (!p->waitForFinished(120000))
            p->kill();
        p->waitForFinished();
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }

    // Sessions of the module that wait for a lock: a run held in its sales file.
    int sessoesEsperando()
    {
        return db().value(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' "
                                          "AND usename = 'neogrid' AND wait_event_type = 'Lock'")
                              .arg(db().name()))
            .toInt();
    }

    // The work folders of runs in company 5's folder.
    QStringList pastasDeTrabalho() const
    {
        return QDir(m_pasta).entryList({QStringLiteral(".neogrid-virivovo-*")},
                                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Earlier files that no run of the fixture writes: a file of the new run
    // would differ from them.
    QMap<QString, QByteArray> plantarConjuntoAnterior() const
    {
        QMap<QString, QByteArray> anteriores;
        for (const QString &tipo : Tipos) {
            const QString nome = ExportFixture::nomeArquivo(QStringLiteral("05"), tipo);
            const QByteArray conteudo = "conjunto anterior de " + nome.toUtf8() + "\r\n";
            QFile f(QDir(m_pasta).filePath(nome));
            if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
                qFatal("cannot write %s", qPrintable(f.fileName()));
            anteriores.insert(nome, conteudo);
        }
        return anteriores;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ExportFixture>(QStringLiteral("publication"));
        m_configuracao = m_fixture->gravarConfiguracao();
        m_pasta = m_fixture->pasta(5);
    }

    void cleanup()
    {
        for (auto &p : m_processos)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        m_processos.clear();
        m_fixture.reset();
    }

    // Killed with SIGKILL in the middle of its sales file, its first three
    // files written: the earlier set stays whole, nothing of the run is
    // published. The next run of the folder finds the dead run's lock and
    // work folder, removes them, and leaves the six new files and nothing
    // else; the notification log says what it removed.
    void execucaoMorta()
    {
        const QMap<QString, QByteArray> anteriores = plantarConjuntoAnterior();
        auto trava = std::make_unique<TravaDeTabela>(db().admin(), QStringLiteral("quarv_nfe.nota_fiscal"));
        QProcess *morta = iniciar();
        QTRY_COMPARE_WITH_TIMEOUT(sessoesEsperando(), 1, EsperaPeloServidor);
        QCOMPARE(pastasDeTrabalho().size(), 1);
        QCOMPARE(QDir(QDir(m_pasta).filePath(pastasDeTrabalho().first())).entryList(QDir::Files).size(), 4);

        ::kill(pid_t(morta->processId()), SIGKILL);
        QCOMPARE(terminar(morta), -1);
        trava->soltar();

        QMap<QString, QByteArray> depois = folderContents(m_pasta);
        QCOMPARE(depois.take(pastasDeTrabalho().value(0)), QByteArray("<dir>"));
        QVERIFY(depois.contains(QStringLiteral(".neogrid-virivovo.lock"))); // left by the dead run
        depois.remove(QStringLiteral(".neogrid-virivovo.lock"));
        COMPARE_FOLDER(depois, anteriores);
        QCOMPARE(faults::historico(db()), QStringList());

        const ExecucaoComando seguinte = ExportFixture::executar(argumentos());
        QVERIFY2(seguinte.saida == 0, qPrintable(seguinte.err));
        COMPARE_FOLDER(folderContents(m_pasta), arquivosEsperados());
        QCOMPARE(faults::historico(db()), QStringList{QStringLiteral("5|")});
        const QString log = faults::notificationLog(QFileInfo(ExportFixture::comando()).absolutePath()).join('\n');
        QVERIFY2(log.contains(QStringLiteral("Pasta de trabalho de uma geração interrompida removida: %1")
                                  .arg(QDir(m_pasta).filePath(QStringLiteral(".neogrid-virivovo-")))),
                 qPrintable(log));
    }

    // A second run of the same folder while the first is held in its sales
    // file: without --wait it fails at once naming the first run's process,
    // and publishes nothing; with --wait it runs once the first is done.
    // Either way the folder holds one run's six files, whole, and each run's
    // history row tells its own outcome.
    void execucoesSobrepostas_data()
    {
        QTest::addColumn<QString>("espera");
        QTest::addColumn<int>("saidaDaSegunda");
        QTest::newRow("without --wait") << QString() << 1;
        QTest::newRow("with --wait 60") << QStringLiteral("60") << 0;
    }
    void execucoesSobrepostas()
    {
        QFETCH(QString, espera);
        QFETCH(int, saidaDaSegunda);
        auto trava = std::make_unique<TravaDeTabela>(db().admin(), QStringLiteral("quarv_nfe.nota_fiscal"));
        QProcess *primeira = iniciar();
        QTRY_COMPARE_WITH_TIMEOUT(sessoesEsperando(), 1, EsperaPeloServidor);
        QProcess *segunda = iniciar(espera.isEmpty() ? QStringList() : QStringList{QStringLiteral("--wait"), espera});
        if (espera.isEmpty()) {
            QCOMPARE(terminar(segunda), 1);
            const QString err = QString::fromUtf8(segunda->readAllStandardError());
            // The holder lives: the message says to wait for it, never to
            // remove its lock.
            QVERIFY2(err.contains(QStringLiteral("está em uso por outra geração"))
                         && err.contains(QStringLiteral("processo %1 ").arg(primeira->processId()))
                         && err.contains(QStringLiteral("Aguarde o fim dela.")) && !err.contains(QStringLiteral("remova")),
                     qPrintable(err));
            QCOMPARE(segunda->readAllStandardOutput(), QByteArray());
        } else {
            QVERIFY(!segunda->waitForFinished(1500)); // it waits for the lock
        }
        trava->soltar();
        QCOMPARE(terminar(primeira), 0);
        QCOMPARE(terminar(segunda), saidaDaSegunda);

        COMPARE_FOLDER(folderContents(m_pasta), arquivosEsperados());
        const QStringList historico = faults::historico(db());
        QCOMPARE(historico.size(), 2);
        if (espera.isEmpty()) {
            QVERIFY2(historico.at(0).startsWith(QStringLiteral("5|Erro: A pasta ")), qPrintable(historico.at(0)));
            QCOMPARE(historico.at(1), QStringLiteral("5|"));
        } else {
            QCOMPARE(historico, (QStringList{QStringLiteral("5|"), QStringLiteral("5|")}));
        }
    }

    // A lock file left by a run of another account that was killed, naming
    // a process that lives (process 1, as a run in another PID namespace
    // names itself), is no lock: the system holds none on it, so the next
    // run takes it, publishes, and removes it: the folder holds the six
    // files only. While a run holds it, its content names that run, for
    // the busy message.
    void travaDeExecucaoMortaDeOutraConta()
    {
        const QString arquivo = QDir(m_pasta).filePath(QStringLiteral(".neogrid-virivovo.lock"));
        QFile trava(arquivo);
        QVERIFY(trava.open(QIODevice::WriteOnly));
        trava.write("outra-maquina\n1\nneogrid-export\n2024-01-01T00:00:00\n");
        trava.close();
        if (::geteuid() == 0) // another account's file, that this one may not write
            QVERIFY(::chown(QFile::encodeName(arquivo).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(arquivo).constData(), 0644) == 0);

        auto tabela = std::make_unique<TravaDeTabela>(db().admin(), QStringLiteral("quarv_nfe.nota_fiscal"));
        QProcess *execucao = iniciar();
        QTRY_COMPARE_WITH_TIMEOUT(sessoesEsperando(), 1, EsperaPeloServidor);
        const QByteArray descricao = readFile(arquivo);
        QVERIFY2(descricao.contains("\n" + QByteArray::number(execucao->processId()) + "\nneogrid-export\n"),
                 descricao.constData());
        tabela->soltar();

        QCOMPARE(terminar(execucao), 0);
        COMPARE_FOLDER(folderContents(m_pasta), arquivosEsperados());
    }

    // The report is replaced as the run starts: a run ended by a signal
    // (here SIGTERM, held in its sales file) leaves "em andamento" for its
    // company, with the run's start and period, never an earlier run's OK.
    // The process, which holds the passwords, dumps no core.
    void relatorioDeExecucaoInterrompida()
    {
        const QString csv = m_fixture->caminho(QStringLiteral("relatorio.csv"));
        QCOMPARE(ExportFixture::executar(argumentos({QStringLiteral("--report"), csv})).saida, 0);
        QVERIFY(readFile(csv).contains(",OK,OK,"));

        auto tabela = std::make_unique<TravaDeTabela>(db().admin(), QStringLiteral("quarv_nfe.nota_fiscal"));
        QProcess *execucao = iniciar({QStringLiteral("--report"), csv});
        QTRY_COMPARE_WITH_TIMEOUT(sessoesEsperando(), 1, EsperaPeloServidor);
        const QString limites = QString::fromLatin1(readFile(QStringLiteral("/proc/%1/limits").arg(execucao->processId())));
        QVERIFY2(limites.contains(QRegularExpression(QStringLiteral("Max core file size +0 +0 "))), qPrintable(limites));
        ::kill(pid_t(execucao->processId()), SIGTERM);
        QCOMPARE(terminar(execucao), -1);
        tabela->soltar();

        const QList<QStringList> linhas = lerCsv(QString::fromUtf8(readFile(csv)));
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(linhas.at(1).value(0), QStringLiteral("5"));
        QCOMPARE(linhas.at(1).value(6), QStringLiteral("em andamento"));
        QCOMPARE(linhas.at(1).mid(9), (QStringList{QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31")}));
        QVERIFY(QDateTime::fromString(linhas.at(1).value(8), Qt::ISODate).isValid());
    }

    // A final name the run may not replace: another account's file in a
    // folder with the sticky bit (the run without the capability that
    // overrides it, as any account but root), or an immutable file. Nothing
    // is replaced: the folder holds the earlier set whole and nothing else,
    // and the message names the file, its owner and what to do.
    void nomeQueNaoPodeSerSubstituido_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("another account's file in a sticky folder")
            << QStringLiteral("sticky") << QStringLiteral("ele pertence à conta %1, e a pasta tem o bit de permanência");
        QTest::newRow("an immutable file") << QStringLiteral("imutavel") << QStringLiteral("ele é imutável (atributo i do chattr; dono: %1)");
    }
    void nomeQueNaoPodeSerSubstituido()
    {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another account here");
        const QMap<QString, QByteArray> anteriores = plantarConjuntoAnterior();
        const QString pdvs = QDir(m_pasta).filePath(ExportFixture::nomeArquivo(QStringLiteral("05"), QStringLiteral("PDVS")));
        QString dono = QStringLiteral("root");
        QString programa = ExportFixture::comando();
        QStringList args = argumentos();
        std::optional<QScopeGuard<std::function<void()>>> soltar;
        if (caso == QLatin1String("sticky")) {
            // A shared folder of a third account; the file of a second one.
            QVERIFY(::chown(QFile::encodeName(m_pasta).constData(), 65533, 65533) == 0);
            QVERIFY(::chmod(QFile::encodeName(m_pasta).constData(), 01777) == 0);
            QVERIFY(::chown(QFile::encodeName(pdvs).constData(), 65534, 65534) == 0);
            const struct passwd *conta = ::getpwuid(65534);
            dono = conta ? QString::fromLocal8Bit(conta->pw_name) : QStringLiteral("65534");
            args.prepend(programa);
            args = QStringList{QStringLiteral("--bounding-set"), QStringLiteral("-fowner")} + args;
            programa = QStringLiteral("setpriv");
        } else {
            if (!imutavel(pdvs, true))
                QSKIP("this file system has no immutable attribute");
            soltar.emplace([pdvs] { imutavel(pdvs, false); });
        }
        const QString csv = m_fixture->caminho(QStringLiteral("relatorio.csv"));

        const ExecucaoComando r = ExportFixture::executar(args << QStringLiteral("--report") << csv, {}, programa);

        QCOMPARE(r.saida, 1);
        const QString esperado = QStringLiteral("Erro: Não foi possível pôr o arquivo %1 no lugar: %2").arg(pdvs, motivo.arg(dono));
        QVERIFY2(r.err.contains(esperado) && r.err.contains(QStringLiteral("Nenhum arquivo foi substituído")),
                 qPrintable(r.err + QStringLiteral("\nexpected: ") + esperado));
        COMPARE_FOLDER(folderContents(m_pasta), anteriores);
        QCOMPARE(r.out, QString());
        const QList<QStringList> linhas = lerCsv(QString::fromUtf8(readFile(csv)));
        QCOMPARE(linhas.size(), 2);
        QVERIFY2(linhas.at(1).value(0) == QLatin1String("5") && linhas.at(1).value(6).startsWith(esperado),
                 readFile(csv).constData());
        QCOMPARE(faults::historico(db()).size(), 1);
        QVERIFY(faults::historico(db()).first().startsWith(QStringLiteral("5|") + esperado));
    }

    // Another account planted a lock file (mode 0666) with a forged holder
    // and a terminal's escape codes, and holds it shared: the run waits for
    // nothing it cannot see and fails the company as busy, telling the
    // holder only as what the lock file says, without a control character
    // on standard error, in the report or in the history row.
    void textoDaTravaForjado()
    {
        const QString arquivo = QDir(m_pasta).filePath(QStringLiteral(".neogrid-virivovo.lock"));
        const QByteArray forjado = "\x1b]0;pwned\x07\x1b[31mservidor-forjado\x1b[0m\r\n1\x1b[2J\nsystemd\x1b[H\u202e"
                                   "\n2020-01-01T00:00:00\n";
        QFile trava(arquivo);
        QVERIFY(trava.open(QIODevice::ReadWrite) && trava.write(forjado) == forjado.size());
        trava.flush();
        QVERIFY(::fchmod(trava.handle(), 0666) == 0);
        if (::geteuid() == 0)
            QVERIFY(::fchown(trava.handle(), 65534, 65534) == 0);
        QVERIFY(::flock(trava.handle(), LOCK_SH | LOCK_NB) == 0);
        const QMap<QString, QByteArray> antes = folderContents(m_pasta);
        const QString csv = m_fixture->caminho(QStringLiteral("relatorio.csv"));

        const ExecucaoComando r = ExportFixture::executar(argumentos({QStringLiteral("--report"), csv}));

        QCOMPARE(r.saida, 1);
        const QString quem = QStringLiteral("segundo o arquivo de trava: máquina ]0;pwned[31mservidor-forjado[0m, processo "
                                            "1[2J systemd[H, desde 01/01/2020 00:00:00");
        QVERIFY2(r.err.contains(QStringLiteral("está em uso por outra geração (%1). Aguarde o fim dela.").arg(quem)),
                 qPrintable(r.err));
        QVERIFY2(!temControle(r.err), qPrintable(r.err));
        const QString relatorio = QString::fromUtf8(readFile(csv));
        QVERIFY2(relatorio.contains(quem) && !temControle(relatorio, QStringLiteral("\r\n")), qPrintable(relatorio));
        const QStringList historico = faults::historico(db());
        QCOMPARE(historico.size(), 1);
        QVERIFY2(historico.first().contains(quem) && !temControle(historico.first()), qPrintable(historico.first()));
        COMPARE_FOLDER(folderContents(m_pasta), antes);
    }

    // Links planted at two final names while the run is held in its sales
    // file (one already written in the work folder, one not yet), to a file
    // outside the folder and to none: the run replaces the links with its
    // files and neither target is written or created.
    void linkPlantadoAntesDaPublicacao()
    {
        auto trava = std::make_unique<TravaDeTabela>(db().admin(), QStringLiteral("quarv_nfe.nota_fiscal"));
        QProcess *execucao = iniciar();
        QTRY_COMPARE_WITH_TIMEOUT(sessoesEsperando(), 1, EsperaPeloServidor);

        const QString alvo = m_fixture->caminho(QStringLiteral("de-outro-dono.txt"));
        const QString alvoAusente = m_fixture->caminho(QStringLiteral("nao-deve-existir.txt"));
        const QByteArray conteudo("arquivo que a exportação não pode tocar\n");
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size());
        f.close();
        const QString cadastro = QDir(m_pasta).filePath(ExportFixture::nomeArquivo(QStringLiteral("05"), Tipos.at(0)));
        const QString pdvs = QDir(m_pasta).filePath(ExportFixture::nomeArquivo(QStringLiteral("05"), Tipos.at(4)));
        QVERIFY(QFile::link(alvo, cadastro));
        QVERIFY(QFile::link(alvoAusente, pdvs));
        trava->soltar();

        QCOMPARE(terminar(execucao), 0);
        QCOMPARE(readFile(alvo), conteudo);
        QVERIFY(!QFileInfo::exists(alvoAusente));
        QVERIFY(!QFileInfo(cadastro).isSymLink() && !QFileInfo(pdvs).isSymLink());
        COMPARE_FOLDER(folderContents(m_pasta), arquivosEsperados());
    }

    // The history row cannot be recorded: the insert is refused, or a lock
    // on the history table outlasts the session's lock timeout. The files
    // are published; the run ends with status 3, says why on standard error
    // and in the report's history column. The notification log cannot be
    // written beside this copy of the command either, which it says once.
    void historicoNaoGravado_data()
    {
        QTest::addColumn<QString>("falha");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("insert refused") << QStringLiteral("revoke") << QStringLiteral("permission denied");
        QTest::newRow("history table locked past the lock timeout")
            << QStringLiteral("lock") << QStringLiteral("lock timeout");
    }
    void historicoNaoGravado()
    {
        QFETCH(QString, falha);
        QFETCH(QString, motivo);
        // A copy of the command in a folder where "LogPDV" is a file.
        const QString pastaCopia = m_fixture->caminho(QStringLiteral("copia"));
        QVERIFY(QDir().mkpath(pastaCopia));
        const QString copia = QDir(pastaCopia).filePath(QStringLiteral("neogrid-export"));
        QVERIFY(QFile::copy(ExportFixture::comando(), copia));
        QFile logPdv(QDir(pastaCopia).filePath(QStringLiteral("LogPDV")));
        QVERIFY(logPdv.open(QIODevice::WriteOnly));
        logPdv.close();

        std::unique_ptr<TravaDeTabela> trava;
        if (falha == QLatin1String("revoke"))
            db().exec(QStringLiteral("REVOKE INSERT ON quarv_ven.historico_neogrid FROM quarv_user"));
        else
            trava = std::make_unique<TravaDeTabela>(db().admin(), QStringLiteral("quarv_ven.historico_neogrid"));
        const QString csv = m_fixture->caminho(QStringLiteral("relatorio.csv"));

        const ExecucaoComando r = ExportFixture::executar(
            QStringList{QStringLiteral("--settings"), m_configuracao, QStringLiteral("--company"), QStringLiteral("0"),
                        QStringLiteral("--from"), QStringLiteral("2024-01-01"), QStringLiteral("--to"),
                        QStringLiteral("2024-01-31"), QStringLiteral("--summary"), QStringLiteral("--report"), csv},
            {{QStringLiteral("NEOGRID_LOCK_TIMEOUT"), QStringLiteral("1")}}, copia);
        trava.reset();

        QCOMPARE(r.saida, 3);
        COMPARE_FOLDER(folderContents(m_pasta), arquivosEsperados());
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 12);
        for (const int empresa : {5, 123}) {
            const QString linha = QStringLiteral("neogrid-export: empresa %1: histórico não gravado: ").arg(empresa);
            QVERIFY2(r.err.contains(linha) && r.err.section(linha, 1).section(QLatin1Char('\n'), 0, 0).contains(motivo),
                     qPrintable(r.err));
        }
        QCOMPARE(r.err.count(QStringLiteral("o log de notificações não será gravado")), 1);
        const QList<QStringList> linhasCsv = lerCsv(QString::fromUtf8(readFile(csv)));
        QCOMPARE(linhasCsv.size(), 1 + 12);
        for (const QStringList &linha : linhasCsv.mid(1)) {
            QCOMPARE(linha.at(6), QStringLiteral("OK"));
            QVERIFY2(linha.at(7).startsWith(QStringLiteral("Erro: ")) && linha.at(7).contains(motivo),
                     qPrintable(linha.at(7)));
        }
        QCOMPARE(faults::historico(db()), QStringList());
    }

    // --timeout: held in its sales file by a lock that its session would wait
    // minutes for, the run is stopped at its limit. The statement is
    // cancelled on the server, nothing of the company is published, its
    // history row says why, and the status is 4. When the server does not
    // answer either (its process stopped), the process ends itself after a
    // grace period, with the same report and status, and removes its work
    // folder. When the files were put in place and the history row waits
    // (a lock on the history table) as the server stops, the report and
    // standard output list the six files as published.
    void limiteDeTempo_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<bool>("servidorParado");
        QTest::newRow("the statement is cancelled") << QStringLiteral("quarv_nfe.nota_fiscal") << false;
        QTest::newRow("the server does not answer") << QStringLiteral("quarv_nfe.nota_fiscal") << true;
        QTest::newRow("the server stops while the history row waits")
            << QStringLiteral("quarv_ven.historico_neogrid") << true;
    }
    void limiteDeTempo()
    {
        QFETCH(QString, tabela);
        QFETCH(bool, servidorParado);
        const bool publicados = tabela.contains(QLatin1String("historico"));
        const QMap<QString, QByteArray> anteriores = plantarConjuntoAnterior();
        auto trava = std::make_unique<TravaDeTabela>(db().admin(), tabela);
        const QString csv = m_fixture->caminho(QStringLiteral("relatorio.csv"));
        QProcess *execucao = iniciar({QStringLiteral("--timeout"), QStringLiteral("3"), QStringLiteral("--report"), csv});
        QTRY_COMPARE_WITH_TIMEOUT(sessoesEsperando(), 1, EsperaPeloServidor);
        qint64 servidor = 0;
        if (servidorParado) {
            servidor = db().value(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = '%1' "
                                                  "AND usename = 'neogrid'").arg(db().name())).toLongLong();
            QVERIFY(servidor > 0);
            QCOMPARE(::kill(pid_t(servidor), SIGSTOP), 0);
        }
        const int saida = terminar(execucao);
        if (servidorParado)
            ::kill(pid_t(servidor), SIGCONT);
        trava->soltar();

        QCOMPARE(saida, 4);
        const QString err = QString::fromUtf8(execucao->readAllStandardError());
        const QString motivo = QStringLiteral("Tempo esgotado: a geração passou do limite de 3 s (--timeout).");
        QMap<QString, QByteArray> depois = folderContents(m_pasta);
        if (servidorParado)
            depois.remove(QStringLiteral(".neogrid-virivovo.lock")); // the process ended holding it
        const QList<QStringList> linhas = lerCsv(QString::fromUtf8(readFile(csv)));
        if (publicados) {
            COMPARE_FOLDER(depois, arquivosEsperados());
            QCOMPARE(execucao->readAllStandardOutput().count('\n'), Tipos.size());
            QCOMPARE(linhas.size(), 1 + Tipos.size());
            for (const QStringList &linha : linhas.mid(1)) {
                QVERIFY2(linha.value(1).startsWith(m_pasta) && linha.value(6) == QLatin1String("OK")
                             && linha.value(7).startsWith(QLatin1String("Erro: ")),
                         qPrintable(linha.join(QLatin1Char(','))));
            }
            return;
        }
        QVERIFY2(err.contains(QStringLiteral("neogrid-export: empresa 5: Erro: ") + motivo)
                     || err.contains(QStringLiteral("empresa 5: nenhum arquivo: Erro: ") + motivo),
                 qPrintable(err));
        QCOMPARE(execucao->readAllStandardOutput(), QByteArray());
        QVERIFY2(QString::fromUtf8(readFile(csv)).contains(QStringLiteral("5,,,,,,Erro: ") + motivo), readFile(csv).constData());
        COMPARE_FOLDER(depois, anteriores);
        if (!servidorParado)
            QCOMPARE(faults::historico(db()), QStringList{QStringLiteral("5|Erro: ") + motivo});
    }
};

QTEST_MAIN(TestExportPublication)
#include "test_export_publication.moc"
