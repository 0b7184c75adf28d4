// The console entry as the host calls it: the server-clock check before a
// modal console, consoles shown without waiting, the stand-in host opening
// the console, and one whole road through the screens from an unconfigured
// company to generated files and their history row.
#include "support/FaultSupport.h"
#include "support/ModalSteps.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDb.h"

#include "data/HostProgram.h"
#include "data/U_Global_Library.h"
#include "db/Query.h"
#include "forms/C_PesquisaGlobalXE.h"
#include "host/ConsoleEntry.h"
#include "host/ModuleLifecycle.h"
#include "integration/U_IntegracaoNeoGridVirivovo.h"
#include "integration/U_IntegracaoNeoGridVirivovoDetalhe.h"
#include "integration/U_IntegracaoNeoGridVirivovoPeriodoSelecionado.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

using Console = TF_IntegracaoNeoGridVirivovo;
using Detail = TF_IntegracaoNeoGridVirivovoDetalhe;
using Period = TF_IntegracaoNeoGridVirivovoPeriodoSelecionado;

class TestConsoleEntry : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ModuleSession> m_session;
    std::unique_ptr<ScriptedDialogs> m_dialogs;

    // Moves the session's server clock (the test ERP's sysdate).
    void serverClockOffset(const QString &interval)
    {
        db::Query q(Global_Library->DBXConnection);
        q.setSql(QStringList{"select set_config('quarv.clock_offset', :i, false)"});
        q.setParam("i", interval, db::ParamType::Text);
        q.open();
    }

    // The entry reads the server clock, then the local one: start early in a
    // second, so that both readings fall in the same second.
    static void waitForFreshSecond()
    {
        while (QTime::currentTime().msec() > 300)
            QTest::qWait(20);
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>("entry");
        m_db->execFile(QStringLiteral(NEOGRID_SOURCE_DIR "/tests/fixtures/screens_fixture.sql"));
        m_session = std::make_unique<ModuleSession>(*m_db);
    }
    void cleanupTestCase()
    {
        m_session.reset();
        m_db.reset();
    }
    void init() { m_dialogs = std::make_unique<ScriptedDialogs>(); }
    void cleanup()
    {
        QCOMPARE(m_dialogs->unexpected(), 0);
        QCOMPARE(m_dialogs->pendingAnswers(), 0);
        m_dialogs.reset();
        serverClockOffset("");
    }

    void clockCheck_data()
    {
        QTest::addColumn<QString>("offset");
        QTest::addColumn<bool>("shown");
        QTest::newRow("same time") << "0" << true;
        QTest::newRow("exactly 3 hours ahead") << "03:00:00" << true;
        QTest::newRow("exactly 3 hours behind") << "-03:00:00" << true;
        QTest::newRow("3 hours 1 second ahead") << "03:00:01" << false;
        QTest::newRow("3 hours 1 second behind") << "-03:00:01" << false;
    }
    void clockCheck()
    {
        QFETCH(QString, offset);
        QFETCH(bool, shown);
        serverClockOffset(offset);
        bool consoleShown = false;
        if (shown) {
            onModal<Console>([&](Console *c) {
                consoleShown = true;
                QCOMPARE(F_IntegracaoNeoGridVirivovo.data(), c);
                QCOMPARE(c->MainTable->recordCount(), 3);
                c->btnSair->Click();
            });
        } else {
            m_dialogs->answer(ui::mrOk);
        }
        waitForFreshSecond();
        Ex_F_IntegracaoNeoGridVirivovo_Impl(true);
        QCOMPARE(consoleShown, shown);
        if (!shown) {
            QCOMPARE(m_dialogs->texts(), QStringList{"Data/hora do servidor é muito diferente do computador local."});
            QCOMPARE(m_dialogs->boxes.first().type, ui::MsgType::Warning);
        }
        // A modal console is released by the call.
        QTRY_VERIFY(F_IntegracaoNeoGridVirivovo.isNull());
    }

    void modelessConsolesSkipTheCheck()
    {
        serverClockOffset("1 day");
        Ex_F_IntegracaoNeoGridVirivovo_Impl(false);
        Console *first = F_IntegracaoNeoGridVirivovo;
        Ex_F_IntegracaoNeoGridVirivovo_Impl(false);
        Console *second = F_IntegracaoNeoGridVirivovo;
        QVERIFY(first && second && first != second);
        QVERIFY(first->isVisible());
        QVERIFY(second->isVisible());
        QCOMPARE(second->MainTable->recordCount(), 3);
        releaseModelessConsoles();
        QVERIFY(F_IntegracaoNeoGridVirivovo.isNull());
    }

    // The ERP stays open all day and the server ends the idle session. The
    // console entry finds the session gone, connects again with the same
    // settings and the host's last company, notes it in the notification
    // log, and the console works without restarting the host.
    void consoleAfterTheServerEndedTheSession()
    {
        QTemporaryDir host;
        setHostProgramFolderOverride(host.path());
        module::setEmpresa(2);
        const QString where = QString("datname = '%1' AND usename = '%2'")
                                  .arg(m_db->name(), TestDb::envValue("NEOGRID_PG_USER"));
        m_db->endModuleSessions();

        int rows = -1;
        int company = -1;
        onModal<Console>([&](Console *c) {
            rows = c->MainTable->recordCount();
            db::Query q(Global_Library->DBXConnection);
            q.setSql(QStringList{"select quarv.pkg_quarv_get_empresa() empresa"});
            q.open();
            company = int(q.field(0).asInteger());
            c->btnSair->Click();
        });
        waitForFreshSecond();
        Ex_F_IntegracaoNeoGridVirivovo_Impl(true);
        QCOMPARE(rows, 3);
        QCOMPARE(company, 2);
        QCOMPARE(m_db->value("select count(*) from pg_stat_activity where " + where).toInt(), 1);
        const QStringList log = faults::notificationLog(host.path());
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains("conexão", Qt::CaseInsensitive), qPrintable(log.first()));
        QVERIFY(faults::secretsIn(log.join('\n')).isEmpty());

        // A live session is left alone: no second connect, no second line.
        onModal<Console>([](Console *c) { c->btnSair->Click(); });
        waitForFreshSecond();
        Ex_F_IntegracaoNeoGridVirivovo_Impl(true);
        QCOMPARE(faults::notificationLog(host.path()).size(), 1);
        setHostProgramFolderOverride(QString());
        module::setEmpresa(1);
    }

    void standInHostOpensTheConsole()
    {
        QTemporaryFile settings;
        QVERIFY(settings.open());
        settings.write(m_db->settingsText("1").toLocal8Bit());
        settings.close();
        QProcess host;
        host.start(NEOGRID_BINARY_DIR "/neogrid-host",
                   {NEOGRID_MODULE_PATH, settings.fileName(), "--console-modeless", "--quit-after", "1"});
        QVERIFY(host.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(host.readAllStandardError());
        QCOMPARE(host.exitCode(), 0);
        QVERIFY2(err.contains("Ex_F_IntegracaoNeoGridVirivovo ok") && err.contains("LibExit ok"), qPrintable(err));
    }

    // Configure an untouched company, add a product, save, generate, and
    // find the files and the history row: everything through the screens.
    void wholeRoadThroughTheScreens()
    {
        QTemporaryDir out;
        qputenv("NEOGRID_SHOW_GENERATION", "1");
        const QString folder = out.path() + "/gama";
        QVERIFY(QDir().mkpath(folder)); // the chooser creates the folder it returns
        onModal<Console>([&](Console *c) {
            c->MainTable->moveTo(2); // GAMA ATACADO, company 3
            QCOMPARE(c->MainTable->fieldByName("codigo_empresa").asInteger(), 3);
            onModal<Detail>([&](Detail *d) {
                m_dialogs->answerFolder(folder);
                d->bCaminho->Click();
                onModal<TF_PesquisaGlobalXE>([](TF_PesquisaGlobalXE *s) {
                    QTest::keyClicks(s->Word_Search, "viri"); // upper-cased, as "Maiúsculas" is checked
                    QTest::keyClick(s->Word_Search, Qt::Key_Return);
                });
                d->bFornecedor->Click();
                QCOMPARE(d->DBText1->text(), QString("VIRIVOVO ALIMENTOS S.A."));
                d->DBCheckBox1->click();
                onModal<TF_PesquisaGlobalXE>([](TF_PesquisaGlobalXE *s) {
                    QTest::keyClicks(s->Word_Search, "VIR001");
                    QTest::keyClick(s->Word_Search, Qt::Key_Return);
                });
                d->B_Adiciona->Click();
                QCOMPARE(d->Q_Produtos->recordCount(), 1);
                d->B_Grava->Click();
            });
            c->btnAltera->Click();

            // The list was read again, and the company just saved is still
            // the current one.
            QCOMPARE(c->MainTable->recNo(), 2);
            onModal<Detail>([&](Detail *d) {
                QCOMPARE(d->DBEditCaminhoArquivo->text(), folder);
                QCOMPARE(d->q_historico->recordCount(), 0);
                onModal<Period>([](Period *p) {
                    p->cxDateEditInicial->setDate(QDate(2024, 1, 1));
                    p->cxDateEditFinal->setDate(QDate(2024, 1, 31));
                    p->ChckBxResumoVendas->setChecked(true);
                    p->B_Sair->Click();
                });
                d->PageControl1->setActivePage(d->TabSheet2);
                d->bAdicionaIntegração->Click();
                QCOMPARE(d->q_historico->recordCount(), 1);
                QCOMPARE(d->q_historico->fieldByName("caminho_arquivos").asString(), folder);
                QCOMPARE(d->q_historico->fieldByName("status_integracao").asString(), QString("Ok"));
                d->B_Sair->Click();
            });
            c->btnAltera->Click();
            c->btnSair->Click();
        });
        m_dialogs->answer(ui::mrYes); // confirm the generation
        m_dialogs->answer(ui::mrOk);  // its outcome
        Ex_F_IntegracaoNeoGridVirivovo_Impl(true);
        qunsetenv("NEOGRID_SHOW_GENERATION");

        QCOMPARE(m_dialogs->texts().last(), QString("Arquivos gerados com suceso!"));
        QCOMPARE(m_db->value("select utiliza_integracao_neogrid || ';' || integracao_neogrid_fornec || ';' || "
                             "integracao_neogrid_caminho from quarv_fis.empresa where codigo_empresa = 3").toString(),
                 QString("1;900;%1").arg(folder));
        QCOMPARE(m_db->value("select count(*) from quarv_ven.produto_neogrid where codigo_empresa = 3 "
                             "and sequencial_produto = 100").toInt(), 1);
        QStringList files = QDir(folder).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, (QStringList{"03_ACC_CADPROD_20240131.txt", "03_ACC_CADSITE_20240131.txt",
                                     "03_ACC_PDVS_20240131.txt", "03_ACC_POSESTQ_20240131.txt",
                                     "03_ACC_SELLOUTALL_20240131.txt", "03_ACC_SELLOUT_20240131.txt"}));
        QFile product(folder + "/03_ACC_CADPROD_20240131.txt");
        QVERIFY(product.open(QIODevice::ReadOnly));
        const QByteArray text = product.readAll();
        QVERIFY2(text.contains("\r\nV;61.234.567/0001-08;VIRIVOVO ALIMENTOS S.A.;VIR001;BISCOITO DE CHOCOLATE;10;BISCOITOS;;;;;E;VIR001;UNIDADE;UN;1000;A;20240110\r\n"),
                 text.constData());
        QCOMPARE(m_db->value("select count(*) from quarv_ven.historico_neogrid where codigo_empresa = 3 "
                             "and automatico = 0 and mensagem_integracao is null").toInt(), 1);
    }
};

QTEST_MAIN(TestConsoleEntry)
#include "test_console_entry.moc"
