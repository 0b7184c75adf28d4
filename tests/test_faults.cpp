// Faults an unattended export meets in production, injected on the real
// test server: the session killed in the middle of a run, an output folder
// that is missing, read-only or full, a history that cannot be written, and
// connections refused. Each case checks what the user is told, what is on
// disk (no partial file, earlier good files untouched) and what the database
// holds. The server stopped before a run is in test_fault_server_down.
#include "support/ExportFixture.h"
#include "support/FaultSupport.h"
#include "support/ObservadorDeTeste.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDb.h"

#include "data/U_Global_Library.h"
#include "export/U_IntegracaoNeoGridDataModule.h"
#include "host/ModuleLifecycle.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include <cerrno>
#include <memory>

using faults::folderContents;
using faults::readFile;

namespace {

const QDate Inicio = ExportFixture::inicio();
const QDate Fim = ExportFixture::fim();
const QString TituloErro = QStringLiteral("Erro na geração dos Arquivos NeoGrid/Virivovo!");
const QString Sucesso = QStringLiteral("Arquivos gerados com suceso!");
const QStringList Tipos = ExportFixture::tipos();
const auto nomeArquivo = &ExportFixture::nomeArquivo;

// The six files of a complete run of the fixture, as the expected files hold them.
QMap<QString, QByteArray> arquivosEsperados(const QString &prefixo)
{
    QMap<QString, QByteArray> out;
    for (const QString &tipo : Tipos)
        out.insert(nomeArquivo(prefixo, tipo), readFile(ExportFixture::esperado(nomeArquivo(prefixo, tipo))));
    return out;
}

QString exportCommand() { return ExportFixture::comando(); }

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExportFixture> m_fixture;
    std::unique_ptr<ModuleSession> m_sessao;
    std::unique_ptr<ScriptedDialogs> m_dialogos;
    MensagemFinal m_final; // what the last run tells the user
    QString m_pasta5;
    QString m_pasta123;
    QString m_host;

    TestDb &db() const { return m_fixture->db(); }

    // An attended run of every company. It shows no box itself (the
    // scripted dialogs fail the test on one); its message is what the screen
    // will show.
    QList<ResultadoEmpresa> gerar(const std::function<void(int, const QString &)> &progresso = {})
    {
        m_dialogos->clear();
        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        ObservadorDeTeste observador;
        observador.aoProgresso = progresso;
        const QList<ResultadoEmpresa> resultados = dm.gerar_arquivos(
            {.codigo_empresa = 0, .data_inicial = Inicio, .data_final = Fim, .GerarResumo = true}, observador);
        m_final = mensagem_final(resultados);
        return resultados;
    }

    QStringList historico() const { return faults::historico(db()); }

    int sessoesDoModulo() const { return faults::sessoesDoModulo(db()); }

    // A first complete run, so that the later faulty one has good files to spoil.
    void execucaoCompleta()
    {
        const auto r = gerar();
        QCOMPARE(r.size(), 2);
        COMPARE_FOLDER(folderContents(m_pasta5), arquivosEsperados(QStringLiteral("05")));
        COMPARE_FOLDER(folderContents(m_pasta123), arquivosEsperados(QStringLiteral("12")));
        QVERIFY(m_dialogos->boxes.isEmpty());
        QCOMPARE(m_final.texto, Sucesso);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ExportFixture>(QStringLiteral("faults"));
        m_pasta5 = m_fixture->pasta(5);
        m_pasta123 = m_fixture->pasta(123);
        m_host = m_fixture->host();
        m_sessao = std::make_unique<ModuleSession>(db());
        ExportFixture::usarVirgulaDecimal();
        m_dialogos = std::make_unique<ScriptedDialogs>();
        m_final = MensagemFinal();
    }

    void cleanup()
    {
        m_dialogos.reset();
        m_sessao.reset();
        m_fixture.reset();
    }

    // The server ends the module's session while company 5's third file is
    // being made: from a second connection as the third file starts, or
    // from inside the stock query while its rows are read. Nothing of company
    // 5's run is published: its earlier six files stay; company 123 fails too
    // (the session is gone) and keeps all of its earlier files; no work file
    // stays; neither history row can be written, which the notification log
    // tells; the message names both companies. A new DBSyncXE connects again
    // and the next run is whole.
    void sessaoEncerradaDuranteAGeracao_data()
    {
        QTest::addColumn<bool>("dentroDaConsulta");
        QTest::newRow("from a second connection, as the third file starts") << false;
        QTest::newRow("inside the stock query, while its rows are read") << true;
    }
    void sessaoEncerradaDuranteAGeracao()
    {
        QFETCH(bool, dentroDaConsulta);
        execucaoCompleta();
        const auto antes5 = folderContents(m_pasta5);
        const auto antes123 = folderContents(m_pasta123);
        QCOMPARE(historico().size(), 2);
        QCOMPARE(sessoesDoModulo(), 1);

        int arquivos = 0;
        std::function<void(int, const QString &)> progresso;
        const QString funcaoEstoque = db().value(QStringLiteral(
            "SELECT pg_get_functiondef('quarv_mat.estoque_atual_almoxarifado(numeric, numeric, timestamp)'"
            "::regprocedure)")).toString();
        if (dentroDaConsulta) {
            // The session's own backend is told to end by the function the
            // stock position calls for every product.
            db().exec(QStringLiteral(
                "CREATE OR REPLACE FUNCTION quarv_mat.estoque_atual_almoxarifado(material numeric, "
                "almoxarifado numeric, data timestamp) RETURNS numeric LANGUAGE plpgsql VOLATILE "
                "SECURITY DEFINER AS $$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); "
                "PERFORM pg_sleep(0.5); RETURN 0; END $$"));
        } else {
            progresso = [&](int, const QString &) {
                if (++arquivos == 3)
                    db().exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                              "WHERE datname = '%1' AND usename = 'neogrid'").arg(db().name()));
            };
        }
        const auto r = gerar(progresso);

        QCOMPARE(r.size(), 2);
        QCOMPARE(r.at(0).codigo_empresa, 5);
        QCOMPARE(r.at(0).arquivos, QStringList());
        QCOMPARE(r.at(1).codigo_empresa, 123);
        QCOMPARE(r.at(1).arquivos, QStringList());
        // Company 5 reads the server's own words; company 123 that the
        // session is gone.
        QVERIFY2(r.at(0).mensagem.startsWith(QStringLiteral("Erro: terminating connection due to administrator command")),
                 qPrintable(r.at(0).mensagem));
        QVERIFY2(r.at(1).mensagem.startsWith(QStringLiteral("Erro: ")), qPrintable(r.at(1).mensagem));
        QVERIFY2(r.at(1).mensagem.contains(QStringLiteral("conexão")), qPrintable(r.at(1).mensagem));
        for (const auto &empresa : r)
            QVERIFY(faults::secretsIn(empresa.mensagem).isEmpty());
        // The message lists each failed company with its own.
        QVERIFY(m_dialogos->boxes.isEmpty());
        QCOMPARE(m_final.tipo, MensagemFinal::Tipo::Erro);
        QCOMPARE(m_final.texto,
                 TituloErro + QStringLiteral("\rEmpresa 5: ") + r.at(0).mensagem + QStringLiteral("\rEmpresa 123: ")
                     + r.at(1).mensagem);

        // Byte for byte: the earlier run's files, and nothing else in the folders.
        COMPARE_FOLDER(folderContents(m_pasta5), antes5);
        COMPARE_FOLDER(folderContents(m_pasta123), antes123);

        // No history row could be written on the dead session; the log says so.
        QCOMPARE(historico().size(), 2);
        const QStringList log = faults::notificationLog(m_host);
        QCOMPARE(log.size(), 2);
        QVERIFY2(log.at(0).contains(QStringLiteral(" 5 ")), qPrintable(log.at(0)));
        QVERIFY2(log.at(1).contains(QStringLiteral(" 123 ")), qPrintable(log.at(1)));
        QVERIFY(faults::secretsIn(log.join(QLatin1Char('\n'))).isEmpty());

        // The host's next DBSyncXE connects again; the next run is whole.
        if (dentroDaConsulta)
            db().exec(funcaoEstoque);
        module::dbSync(db().settingsText());
        QTRY_COMPARE(sessoesDoModulo(), 1);
        execucaoCompleta();
        QCOMPARE(historico().mid(2), (QStringList{QStringLiteral("5|"), QStringLiteral("123|")}));
    }

    // Company 5's folder is missing, read-only or full. Its history row
    // holds "Erro: " with the folder (never a file of the module's own) and
    // the system's reason in the user's words; its earlier files stay byte
    // for byte, with no work file beside them; company 123 is done in full.
    void pastaDeSaidaComFalha_data()
    {
        QTest::addColumn<QString>("falha");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("a pasta ou o arquivo não existe");
        QTest::newRow("read-only file system") << QStringLiteral("read-only")
                                               << QStringLiteral("o sistema de arquivos é somente leitura");
        QTest::newRow("full file system") << QStringLiteral("full") << QStringLiteral("não há espaço livre no disco");
        // Room for the folder's lock and the work folder's mark, not for the
        // first file: the write itself fails.
        QTest::newRow("full during a file") << QStringLiteral("full-later") << QStringLiteral("não há espaço livre no disco");
    }
    void pastaDeSaidaComFalha()
    {
        QFETCH(QString, falha);
        QFETCH(QString, motivo);

        std::unique_ptr<faults::TmpfsMount> montagem;
        if (falha == QLatin1String("missing")) {
            QVERIFY(QDir(m_pasta5).removeRecursively());
        } else {
            // Big enough for one run's files, small enough to fill at once.
            montagem = std::make_unique<faults::TmpfsMount>(m_pasta5, falha.startsWith(QLatin1String("full"))
                                                                          ? QStringLiteral("size=64k,mode=0755")
                                                                          : QStringLiteral("size=1m,mode=0755"));
            if (!montagem->mounted())
                QSKIP(qPrintable(montagem->error()));
            execucaoCompleta();
            if (falha == QLatin1String("read-only"))
                QVERIFY2(montagem->remountReadOnly(), qPrintable(montagem->error()));
            else
                QVERIFY(montagem->fill(QStringLiteral("enchimento"), falha == QLatin1String("full-later") ? 8192 : 0));
        }
        const auto antes = folderContents(m_pasta5);
        const int linhasAntes = historico().size();
        // Gone, so that company 123 is seen to be written again.
        QFile::remove(QDir(m_pasta123).filePath(nomeArquivo(QStringLiteral("12"), QStringLiteral("PDVS"))));

        const auto r = gerar();

        // First what is on disk: every earlier file as it was, nothing new.
        COMPARE_FOLDER(folderContents(m_pasta5), antes);
        QCOMPARE(r.size(), 2);
        const QString mensagem = r.at(0).mensagem;
        QVERIFY2(mensagem.startsWith(QStringLiteral("Erro: ")), "company 5 reported success");
        QVERIFY2(mensagem.contains(m_pasta5), qPrintable(mensagem));
        QVERIFY2(mensagem.contains(motivo), qPrintable(mensagem + QStringLiteral(" (expected: ") + motivo + QLatin1Char(')')));
        QVERIFY2(!mensagem.contains(QLatin1String(".neogrid-virivovo")), qPrintable(mensagem));
        if (falha == QLatin1String("full-later"))
            QVERIFY2(mensagem.contains(QStringLiteral("Não foi possível gravar o arquivo %1: ")
                                           .arg(QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), Tipos.at(0))))),
                     qPrintable(mensagem));
        QCOMPARE(r.at(0).arquivos, QStringList());
        if (falha == QLatin1String("missing"))
            QVERIFY(!QFileInfo::exists(m_pasta5));
        QCOMPARE(r.at(1).mensagem, QString());
        COMPARE_FOLDER(folderContents(m_pasta123), arquivosEsperados(QStringLiteral("12")));

        QCOMPARE(historico().mid(linhasAntes), (QStringList{QStringLiteral("5|") + mensagem, QStringLiteral("123|")}));
        QVERIFY(m_dialogos->boxes.isEmpty());
        QCOMPARE(m_final.texto, TituloErro + QStringLiteral("\rEmpresa 5: ") + mensagem);
    }

    // The history cannot be written: its sequence is gone, or the insert is
    // refused. Every file is still written, every company is done, the message
    // reports success, and each lost row is in the notification log with
    // its reason.
    void historicoNaoPodeSerGravado_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("onde"); // where the failure passed, as the log tells it
        QTest::newRow("sequence dropped") << QStringLiteral("DROP SEQUENCE quarv_ven.sq_historico_neogrid")
                                          << QStringLiteral("Sequence quarv_ven.sq_historico_neogrid não existe!")
                                          << QStringLiteral("[ProximoSequencial: relation \"quarv_ven.sq_historico_neogrid\" "
                                                            "does not exist");
        QTest::newRow("insert revoked")
            << QStringLiteral("REVOKE INSERT ON quarv_ven.historico_neogrid FROM quarv_user")
            << QStringLiteral("permission denied") << QStringLiteral("[INSERT em quarv_ven.historico_neogrid; Q_historico]");
    }
    void historicoNaoPodeSerGravado()
    {
        QFETCH(QString, sql);
        QFETCH(QString, motivo);
        QFETCH(QString, onde);
        db().exec(sql);

        const auto r = gerar();

        QCOMPARE(r.size(), 2);
        for (const auto &empresa : r) {
            QCOMPARE(empresa.mensagem, QString());
            QCOMPARE(empresa.arquivos.size(), Tipos.size());
        }
        COMPARE_FOLDER(folderContents(m_pasta5), arquivosEsperados(QStringLiteral("05")));
        COMPARE_FOLDER(folderContents(m_pasta123), arquivosEsperados(QStringLiteral("12")));
        QVERIFY(m_dialogos->boxes.isEmpty());
        QCOMPARE(m_final.texto, Sucesso);
        QCOMPARE(db().value(QStringLiteral("SELECT count(*) FROM quarv_ven.historico_neogrid")).toInt(), 0);

        const QStringList log = faults::notificationLog(m_host);
        QCOMPARE(log.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(log.at(i).contains(QStringLiteral(" %1 ").arg(r.at(i).codigo_empresa)), qPrintable(log.at(i)));
            QVERIFY2(log.at(i).contains(motivo), qPrintable(log.at(i)));
            QVERIFY2(log.at(i).contains(onde), qPrintable(log.at(i)));
        }
        QVERIFY(faults::secretsIn(log.join(QLatin1Char('\n'))).isEmpty());
    }

    // Connections refused, as the operator of an unattended run sees them:
    // status 1, the reason on standard error, no password of any kind in
    // what is printed, nothing written.
    void conexaoRecusada_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("senhaDoPapel");
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("motivo");
        const QString s = QStringLiteral("SENHAERRADA0123456789ABCDEFGH");
        QTest::newRow("wrong role password") << QString() << QString() << s << QString()
                                             << QStringLiteral("ORA-01979");
        QTest::newRow("wrong user password") << QStringLiteral("neogrid") << QStringLiteral("senha-errada-1234")
                                             << QString() << QString()
                                             << QStringLiteral("password authentication failed");
        QTest::newRow("unreachable server")
            << QString() << QString() << QString() << QStringLiteral("host=/nonexistent/neogrid-socket dbname=quarv")
            << QStringLiteral("No such file or directory");
    }
    void conexaoRecusada()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, senha);
        QFETCH(QString, senhaDoPapel);
        QFETCH(QString, servidor);
        QFETCH(QString, motivo);
        QVERIFY2(QFileInfo::exists(exportCommand()), "build neogrid-export first");
        TestDb::registerSecret(senha);
        TestDb::registerSecret(senhaDoPapel);

        QString texto = db().settingsText(QStringLiteral("1"), usuario, senha);
        if (!servidor.isEmpty())
            texto.replace(db().serverName(), servidor);
        const QString configuracao = m_fixture->gravarConfiguracao(texto);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!senhaDoPapel.isEmpty())
            env.insert(QStringLiteral("NEOGRID_ROLE_PASSWORD"), senhaDoPapel);
        p.setProcessEnvironment(env);
        p.start(exportCommand(), {QStringLiteral("--settings"), configuracao, QStringLiteral("--company"),
                                  QStringLiteral("0"), QStringLiteral("--from"), QStringLiteral("2024-01-01"),
                                  QStringLiteral("--to"), QStringLiteral("2024-01-31"), QStringLiteral("--summary")});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());

        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains(motivo), qPrintable(err));
        QCOMPARE(out, QString());
        const QStringList vazados = faults::secretsIn(out + err, {senha, senhaDoPapel});
        QVERIFY2(vazados.isEmpty(), qPrintable(vazados.join(QStringLiteral(", "))));
        COMPARE_FOLDER(folderContents(m_pasta5), (QMap<QString, QByteArray>()));
        COMPARE_FOLDER(folderContents(m_pasta123), (QMap<QString, QByteArray>()));
        QCOMPARE(historico(), QStringList());
    }
};

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
