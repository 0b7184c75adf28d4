// The integration screens on the test ERP: the console's list, the company
// detail (supplier check, folder chooser, product list written at once, the
// close prompt, the user's rights) and the period selection.
#include "support/FaultSupport.h"
#include "support/ModalSteps.h"
#include "support/ScriptedDialogs.h"
#include "support/ShownText.h"
#include "support/TestDb.h"

#include "data/HostProgram.h"
#include "data/U_Global_Library.h"
#include "db/BackgroundRead.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/C_PesquisaGlobalXE.h"
#include "integration/U_IntegracaoNeoGridVirivovo.h"
#include "integration/U_IntegracaoNeoGridVirivovoDetalhe.h"
#include "integration/U_IntegracaoNeoGridVirivovoPeriodoSelecionado.h"
#include "db/FormatSettings.h"
#include "widgets/ErrorReport.h"
#include "widgets/Style.h"
#include "widgets/TextViewer.h"
#include "QtCompat.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <memory>

using Detail = TF_IntegracaoNeoGridVirivovoDetalhe;
using Period = TF_IntegracaoNeoGridVirivovoPeriodoSelecionado;

namespace {

// Passes every box on to the scripted dialogs and notes, for each, whether
// a run still looked busy (the hourglass or the progress window up) as the
// box came.
class BusyAtBox : public ui::DialogSeam
{
public:
    explicit BusyAtBox(ScriptedDialogs &scripted) : m_scripted(scripted) { ui::setDialogSeam(this); }
    ~BusyAtBox() override { ui::setDialogSeam(&m_scripted); }

    int messageBox(ui::MsgType type, const QString &text, ui::Buttons buttons) override
    {
        bool progress = false;
        for (QWidget *w : QApplication::allWidgets())
            progress = progress || (w->objectName() == QLatin1String("ProgressWindow") && w->isVisible());
        busy << (progress || QGuiApplication::overrideCursor());
        return m_scripted.messageBox(type, text, buttons);
    }
    std::optional<QString> chooseFolder(const QString &start) override { return m_scripted.chooseFolder(start); }

    QList<bool> busy;

private:
    ScriptedDialogs &m_scripted;
};

// A modal window that a step left open is closed when the step ends, so
// that a test of a window that cannot be closed fails instead of hanging.
struct EndModalRun
{
    QDialog *window;
    ~EndModalRun()
    {
        if (window->isVisible()) {
            qWarning("%s stayed open", qPrintable(window->objectName()));
            window->QDialog::done(ui::mrCancel);
        }
    }
};

} // namespace

class TestIntegrationScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ModuleSession> m_session;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    TF_IntegracaoNeoGridVirivovo *m_console = nullptr;
    std::unique_ptr<QTemporaryDir> m_folderDir; // a fresh output folder per test
    QString folder() const { return m_folderDir->path(); }

    QVariant server(const QString &sql) { return m_db->value(sql); }

    void openConsole()
    {
        m_console = createForm<TF_IntegracaoNeoGridVirivovo>(*Global_Library);
        F_IntegracaoNeoGridVirivovo = m_console;
        m_console->Show();
        QVERIFY(QTest::qWaitForWindowActive(m_console));
    }

    int rowOf(int company)
    {
        db::Query *q = m_console->MainTable;
        for (int r = 0; r < q->recordCount(); ++r)
            if (q->rowValue(r, q->fieldByName("codigo_empresa").index()).toInt() == company)
                return r;
        return -1;
    }

    // Opens the detail of a company as "&Detalhes" does and runs the step in it.
    void inDetail(int company, std::function<void(Detail *)> step)
    {
        m_console->MainTable->moveTo(rowOf(company));
        onModal<Detail>([step](Detail *d) {
            EndModalRun end{d};
            step(d);
            if (d->isVisible())
                d->B_Sair->Click();
        });
        m_console->btnAltera->Click();
    }

    // Picks the one row a search finds, as a user typing and pressing Enter.
    static void searchAndPick(const QString &text)
    {
        onModal<TF_PesquisaGlobalXE>([text](TF_PesquisaGlobalXE *s) {
            QTest::keyClicks(s->Word_Search, text);
            QTest::keyClick(s->Word_Search, Qt::Key_Return);
        });
    }


    // The company set in the module's session.
    static int sessionCompany()
    {
        db::Query q(Global_Library->DBXConnection);
        q.setSql(QStringList{"select quarv.pkg_quarv_get_empresa() empresa"});
        q.open();
        return int(q.field(0).asInteger());
    }

    QModelIndex productCell(Detail *d, const QString &code, int column)
    {
        auto *model = d->cxGridDBTV->gridModel();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->cellText(r, 0) == code)
                return model->index(r, column);
        return {};
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>("screens");
        m_db->execFile(QStringLiteral(NEOGRID_SOURCE_DIR "/tests/fixtures/screens_fixture.sql"));
        m_session = std::make_unique<ModuleSession>(*m_db);
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_folderDir = std::make_unique<QTemporaryDir>();
        openConsole();
    }
    void cleanup()
    {
        // Everything is released first: a failed check must not leave the
        // next test a half-closed module.
        const int unexpected = m_dialogs->unexpected();
        const int pending = m_dialogs->pendingAnswers();
        delete m_console;
        m_dialogs.reset();
        m_session.reset();
        m_db.reset();
        QCOMPARE(unexpected, 0);
        QCOMPARE(pending, 0);
    }

    // --- console ---------------------------------------------------------

    void consoleListsGrantedCompanies()
    {
        db::Query *q = m_console->MainTable;
        QCOMPARE(q->recordCount(), 3); // DELTA is not granted to the user
        QCOMPARE(m_console->btnAltera->Caption(), QString("&Detalhes"));
        QVERIFY(m_console->btnAltera->isEnabled());

        const auto text = [&](int company, const char *field) {
            return q->rowValue(rowOf(company), q->fieldByName(field).index()).toString();
        };
        QCOMPARE(text(1, "razao_social_fornecedor"), QString("VIRIVOVO ALIMENTOS S.A."));
        QCOMPARE(text(2, "razao_social_fornecedor"), QString()); // code without supplier
        QCOMPARE(text(3, "razao_social_fornecedor"), QString()); // no code
        QCOMPARE(text(1, "descricao_empresa"), QString("( 01) ALFA DISTRIBUIDORA"));

        auto *model = m_console->cxGridDBTV->gridModel();
        QCOMPARE(model->data(model->index(rowOf(1), 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model->data(model->index(rowOf(2), 2), Qt::CheckStateRole).toInt(), int(Qt::Unchecked)); // null
        QCOMPARE(model->data(model->index(rowOf(3), 2), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!(model->flags(model->index(0, 2)) & Qt::ItemIsEditable));
    }

    void detalhesDisabledOnAnEmptyList()
    {
        m_db->exec("delete from quarv.usuario_empresa");
        m_console->btnLocaliza->Click();
        QCOMPARE(m_console->MainTable->recordCount(), 0);
        QVERIFY(!m_console->btnAltera->isEnabled());
    }

    void doubleClickOpensThatCompanyAndListIsReread()
    {
        int shown = 0;
        onModal<Detail>([&](Detail *d) {
            shown = int(d->MainTable->fieldByName("codigo_empresa").asInteger());
            QCOMPARE(d->DBText2->text(), QString("( 03) GAMA ATACADO"));
            d->B_Sair->Click();
        });
        QTableView *view = m_console->cxGridDBTV;
        const QRect cell = view->visualRect(view->model()->index(2, 1));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(shown, 3);
        // Re-read, and still on the company the user opened.
        QCOMPARE(m_console->MainTable->fieldByName("codigo_empresa").asInteger(), 3);
        QCOMPARE(m_console->cxGridDBTV->currentIndex().row(), 2);
        QCOMPARE(m_console->MainTable->state(), db::Query::State::Browse);
    }

    // --- detail ----------------------------------------------------------

    void detailOpensOnProducts()
    {
        inDetail(1, [&](Detail *d) {
            QVERIFY(!ui::visibleProperty(d->bAdicionaIntegração)); // hidden unless the deployment shows it
            QCOMPARE(d->PageControl1->ActivePage(), d->tbProdutos);
            QCOMPARE(d->DBText2->text(), QString("( 01) ALFA DISTRIBUIDORA"));
            QCOMPARE(d->DBText1->text(), QString("VIRIVOVO ALIMENTOS S.A."));
            QCOMPARE(d->Q_Produtos->recordCount(), 1);
            QVERIFY(!d->B_Novo->isVisible());
        });
    }

    // An unknown code is accepted, with a warning that names it (a
    // generation with it writes nothing); an inactive supplier is refused.
    void supplierCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("box");
        QTest::newRow("active") << "900" << false << "VIRIVOVO ALIMENTOS S.A." << "";
        QTest::newRow("unknown code") << "12345" << false << "" << "Nenhum fornecedor tem o código 12345.";
        QTest::newRow("inactive entity") << "901" << true << "FORNECEDOR INATIVO LTDA"
                                         << "Atenção! Esse Fornecedor encontra-se inativo no Sistema. Verificar o Cadastro de Entidades! ";
        QTest::newRow("no entity") << "902" << true << "FORNECEDOR SEM ENTIDADE"
                                   << "Atenção! Esse Fornecedor encontra-se inativo no Sistema. Verificar o Cadastro de Entidades! ";
    }
    void supplierCheck()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(QString, name);
        QFETCH(QString, box);
        if (!box.isEmpty())
            m_dialogs->answer(ui::mrOk);
        inDetail(3, [&](Detail *d) {
            d->DBEditFornecedor->setFocus();
            QTest::keyClicks(d->DBEditFornecedor, typed);
            QTest::keyClick(d->DBEditFornecedor, Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget() == d->DBEditFornecedor, refused);
            QCOMPARE(d->DBText1->text(), name);
            QCOMPARE(m_dialogs->boxes.size(), box.isEmpty() ? 0 : 1);
            if (!box.isEmpty()) {
                QCOMPARE(m_dialogs->boxes.last().type, refused ? ui::MsgType::Error : ui::MsgType::Warning);
                QVERIFY2(m_dialogs->boxes.last().text.contains(box), qPrintable(m_dialogs->boxes.last().text));
            }
            if (refused) {
                // "&Grava" runs the same check: nothing is saved.
                m_dialogs->answer(ui::mrOk);
                QVERIFY_THROWS_EXCEPTION(db::Abort, d->B_Grava->Click());
                QVERIFY(d->isVisible());
            }
            d->MainTable->cancel(); // leave without saving
        });
        QVERIFY(server("select integracao_neogrid_fornec from quarv_fis.empresa where codigo_empresa = 3").isNull());
    }

    void supplierTypedAsTextIsRefused()
    {
        m_dialogs->answer(ui::mrOk);
        inDetail(3, [&](Detail *d) {
            d->DBEditFornecedor->setFocus();
            QTest::keyClicks(d->DBEditFornecedor, "90a");
            QTest::keyClick(d->DBEditFornecedor, Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), d->DBEditFornecedor);
            const QString text = m_dialogs->boxes.last().text;
            QVERIFY2(text.contains("90a"), qPrintable(text));
            // The field as the screen labels it, not the column's name.
            QVERIFY2(text.contains("Fornecedor Integração"), qPrintable(text));
            QVERIFY2(!text.contains("integracao_neogrid_fornec", Qt::CaseInsensitive), qPrintable(text));
            QVERIFY(d->MainTable->fieldByName("INTEGRACAO_NEOGRID_FORNEC").isNull());
            d->MainTable->cancel();
        });
    }

    // Never trapped: an inactive supplier typed and the field not left, then
    // "&Sair" clicked, Alt+S or the window's close box. The question about
    // the unsaved changes comes, and "Não" discards and closes; the supplier
    // check does not run on the way out.
    void detailAlwaysCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Sair clicked") << "click";
        QTest::newRow("Alt+S") << "alt+s";
        QTest::newRow("close box") << "close box";
    }
    void detailAlwaysCloses()
    {
        QFETCH(QString, how);
        m_dialogs->answer(ui::mrNo);
        inDetail(3, [&](Detail *d) {
            d->DBEditFornecedor->setFocus();
            QTest::keyClicks(d->DBEditFornecedor, "901");
            if (how == "click")
                QTest::mouseClick(d->B_Sair, Qt::LeftButton);
            else if (how == "alt+s")
                QTest::keyClick(d->DBEditFornecedor, Qt::Key_S, Qt::AltModifier);
            else
                d->close();
            QTRY_VERIFY(!d->isVisible());
        });
        QCOMPARE(m_dialogs->texts(), QStringList{"Dados alterados. Deseja gravar o registro?"});
        QVERIFY(server("select integracao_neogrid_fornec from quarv_fis.empresa where codigo_empresa = 3").isNull());
    }

    // "Sim" to the question saves; a save that is refused (the supplier
    // check, or the server) is reported and the question comes again, so
    // the user still has the choice; "Não" then closes.
    void detailSaveRefusedFromTheQuestionAsksAgain_data()
    {
        QTest::addColumn<bool>("byServer");
        QTest::newRow("inactive supplier") << false;
        QTest::newRow("server refuses the update") << true;
    }
    void detailSaveRefusedFromTheQuestionAsksAgain()
    {
        QFETCH(bool, byServer);
        if (byServer)
            m_db->exec("CREATE FUNCTION quarv_fis.recusa() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN RAISE EXCEPTION 'gravação recusada pelo servidor'; END $$; "
                       "CREATE TRIGGER recusa BEFORE UPDATE ON quarv_fis.empresa "
                       "FOR EACH ROW EXECUTE FUNCTION quarv_fis.recusa()");
        m_dialogs->answer(ui::mrYes); // save
        m_dialogs->answer(ui::mrOk);  // the refusal
        m_dialogs->answer(ui::mrNo);  // asked again: discard
        inDetail(3, [&](Detail *d) {
            d->DBEditFornecedor->setFocus();
            QTest::keyClicks(d->DBEditFornecedor, byServer ? "900" : "901");
            QTest::mouseClick(d->B_Sair, Qt::LeftButton);
            QTRY_VERIFY(!d->isVisible());
        });
        const QStringList texts = m_dialogs->texts();
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts.at(0), QString("Dados alterados. Deseja gravar o registro?"));
        QCOMPARE(m_dialogs->boxes.at(1).type, ui::MsgType::Error);
        QVERIFY2(texts.at(1).contains(byServer ? "gravação recusada pelo servidor" : "inativo"), qPrintable(texts.at(1)));
        QCOMPARE(texts.at(2), QString("Dados alterados. Deseja gravar o registro?"));
        QVERIFY(server("select integracao_neogrid_fornec from quarv_fis.empresa where codigo_empresa = 3").isNull());
    }

    // With the session ended by the server, "&Sair" still closes: the
    // question, "Não", closed. The list read again afterwards reports the
    // lost connection, once; the next click connects again, with the
    // company the host set, and the notification log says so.
    void detailClosesWithTheSessionLost()
    {
        setHostProgramFolderOverride(folder());
        Global_Library->SetEmpresa(2); // as the host's SetEmpresa
        m_dialogs->answer(ui::mrNo); // the question
        m_dialogs->answer(ui::mrOk); // the lost connection
        m_console->MainTable->moveTo(rowOf(1));
        onModal<Detail>([&](Detail *d) {
            EndModalRun end{d};
            d->DBEditFornecedor->setFocus();
            d->DBEditFornecedor->selectAll();
            QTest::keyClicks(d->DBEditFornecedor, "900");
            m_db->endModuleSessions();
            QTest::mouseClick(d->B_Sair, Qt::LeftButton);
            QTRY_VERIFY(!d->isVisible());
        });
        QTest::mouseClick(m_console->btnAltera, Qt::LeftButton);
        QCOMPARE(m_dialogs->boxes.size(), 2);
        QCOMPARE(m_dialogs->boxes.at(0).text, QString("Dados alterados. Deseja gravar o registro?"));
        QCOMPARE(m_dialogs->boxes.at(1).type, ui::MsgType::Error);
        QVERIFY2(m_dialogs->boxes.at(1).text.startsWith("A conexão com o banco de dados foi perdida"),
                 qPrintable(m_dialogs->boxes.at(1).text));

        QTest::mouseClick(m_console->btnLocaliza, Qt::LeftButton);
        QCOMPARE(m_dialogs->boxes.size(), 2);
        QCOMPARE(m_console->MainTable->recordCount(), 3);
        QCOMPARE(sessionCompany(), 2);
        const QStringList log = faults::notificationLog(folder());
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains("conexão", Qt::CaseInsensitive), qPrintable(log.first()));
        QVERIFY(faults::secretsIn(log.join('\n')).isEmpty());
        setHostProgramFolderOverride(QString());
    }

    // A lost session is reported once, whatever else fails with it in the
    // same action ("&Detalhes" reads the rights, then the list again), and
    // the next action connects again.
    void lostSessionReportedOnceThenNextActionReconnects()
    {
        setHostProgramFolderOverride(folder());
        m_db->endModuleSessions();
        m_dialogs->answer(ui::mrOk);
        QTest::mouseClick(m_console->btnAltera, Qt::LeftButton);
        QCOMPARE(m_dialogs->boxes.size(), 1);
        QCOMPARE(m_dialogs->boxes.first().type, ui::MsgType::Error);
        QVERIFY2(m_dialogs->boxes.first().text.startsWith("A conexão com o banco de dados foi perdida"),
                 qPrintable(m_dialogs->boxes.first().text));
        QVERIFY(faults::secretsIn(m_dialogs->boxes.first().text).isEmpty());

        QTest::mouseClick(m_console->btnLocaliza, Qt::LeftButton);
        QCOMPARE(m_dialogs->boxes.size(), 1);
        QCOMPARE(m_console->MainTable->recordCount(), 3);
        QCOMPARE(sessionCompany(), 1); // DEFAULT COMPANY: the host set none
        QCOMPARE(faults::notificationLog(folder()).size(), 1);
        setHostProgramFolderOverride(QString());
    }

    // The history: a cut cell shows its whole text on hover, as plain text
    // (a folder typed as HTML loads nothing); the date column fits its
    // text; a column the user widens keeps its width.
    void historyIsReadable()
    {
        const QString message = "Erro: Não foi possível criar o arquivo <img src=\"" + folder()
            + "/x.png\">/05_ACC_CADPROD_20240331.txt: No such file or directory";
        m_db->exec(QString("insert into quarv_ven.historico_neogrid (id_historico_neogrid, codigo_empresa, "
                           "data_integracao, data_inicial, data_final, caminho_arquivos, automatico, "
                           "mensagem_integracao) values (1, 1, '2026-12-15 08:26:41', '2024-03-01', '2024-03-31', "
                           "'%1', 0, '%2')").arg(folder(), QString(message).replace("'", "''")));
        inDetail(1, [&](Detail *d) {
            d->PageControl1->setActivePage(d->TabSheet2);
            TcxGridDBTableView *view = d->cxGridDBTableView1;
            QCoreApplication::processEvents();
            QAbstractItemModel *model = view->model();
            QCOMPARE(model->rowCount(), 1);

            // The message's tool tip: the whole text, plain, its long line
            // broken between words.
            const QString tip = model->data(model->index(0, 6), Qt::ToolTipRole).toString();
            const ShownText shown = shownAsQtShows(tip);
            QCOMPARE(shown.loads, 0);
            QCOMPARE(shown.text.simplified(), message);
            const QString dateTip = model->data(model->index(0, 0), Qt::ToolTipRole).toString();
            QCOMPARE(shownAsQtShows(dateTip).text, model->data(model->index(0, 0)).toString());

            // The user drags the message column wider; it stays so, and the
            // date and time still fit theirs.
            QHeaderView *header = view->horizontalHeader();
            QCOMPARE(header->sectionResizeMode(6), QHeaderView::Interactive);
            const int before = view->columnWidth(6);
            const int edge = header->sectionViewportPosition(6) + header->sectionSize(6) - 1;
            const int y = header->height() / 2;
            auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
                QMouseEvent e(type, QPointF(x, y), QPointF(header->viewport()->mapToGlobal(QPoint(x, y))),
                              Qt::LeftButton, buttons, Qt::NoModifier);
                QApplication::sendEvent(header->viewport(), &e);
            };
            send(QEvent::MouseMove, edge, Qt::NoButton);
            send(QEvent::MouseButtonPress, edge, Qt::LeftButton);
            send(QEvent::MouseMove, edge + 250, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, edge + 250, Qt::NoButton);
            QVERIFY2(view->columnWidth(6) >= before + 240, qPrintable(QString::number(view->columnWidth(6))));
            view->resize(view->width() - 1, view->height()); // laid out again
            QCoreApplication::processEvents();
            QVERIFY2(view->columnWidth(6) >= before + 240, qPrintable(QString::number(view->columnWidth(6))));
            const int dateText = view->fontMetrics().horizontalAdvance(model->data(model->index(0, 0)).toString());
            QVERIFY2(view->columnWidth(0) >= dateText + 6,
                     qPrintable(QString("%1 < %2").arg(view->columnWidth(0)).arg(dateText + 6)));
        });
    }

    // Every tool bar button of every screen carries an icon of the module's
    // own resources, and icon and caption both fit the button.
    void everyToolBarButtonHasAnIcon()
    {
        QList<QWidget *> windows{m_console, F_PesquisaGlobalXE};
        std::unique_ptr<Period> period(createForm<Period>(*Global_Library));
        windows << period.get();
        std::unique_ptr<Detail> detail(createForm<Detail>(*Global_Library, m_console->dsMainTable));
        windows << detail.get();
        for (QWidget *window : windows) {
            for (TSpeedButton *b : window->findChildren<TSpeedButton *>()) {
                const QString name = window->objectName() + "." + b->objectName();
                QVERIFY2(!b->icon().isNull(), qPrintable(name));
                const QString glyph = b->property("glyph").toString();
                QVERIFY2(!glyph.isEmpty() && QFile::exists(glyph), qPrintable(name + ": " + glyph));
                if (!b->Caption().isEmpty()) {
                    QVERIFY2(b->toolButtonStyle() != Qt::ToolButtonTextOnly && b->toolButtonStyle() != Qt::ToolButtonIconOnly,
                             qPrintable(name));
                    QVERIFY2(b->sizeHint().width() <= b->width() && b->sizeHint().height() <= b->height(),
                             qPrintable(QString("%1: needs %2x%3, has %4x%5").arg(name).arg(b->sizeHint().width())
                                            .arg(b->sizeHint().height()).arg(b->width()).arg(b->height())));
                }
            }
        }
    }

    void supplierPickedInTheSearch()
    {
        inDetail(3, [&](Detail *d) {
            searchAndPick("VIRIVOVO");
            d->bFornecedor->Click();
            QCOMPARE(d->MainTable->fieldByName("INTEGRACAO_NEOGRID_FORNEC").asInteger(), 900);
            QCOMPARE(d->DBText1->text(), QString("VIRIVOVO ALIMENTOS S.A."));
            m_dialogs->answer(ui::mrYes); // the close prompt: save
        });
        QCOMPARE(server("select integracao_neogrid_fornec from quarv_fis.empresa where codigo_empresa = 3").toInt(), 900);
    }

    void folderChooserStartsBesideTheHost()
    {
        setHostProgramFolderOverride(folder());
        inDetail(3, [&](Detail *d) {
            m_dialogs->answerFolder(folder() + "/saida");
            d->bCaminho->Click();
            QCOMPARE(m_dialogs->folderStarts, QStringList{folder()});
            QCOMPARE(d->DBEditCaminhoArquivo->text(), folder() + "/saida");
            // A folder typed in the edit is where the next choice starts.
            m_dialogs->answerFolder(std::nullopt);
            d->bCaminho->Click();
            QCOMPARE(m_dialogs->folderStarts.last(), folder() + "/saida");
            m_dialogs->answer(ui::mrNo); // the close prompt: discard
        });
        QVERIFY(server("select integracao_neogrid_caminho from quarv_fis.empresa where codigo_empresa = 3").isNull());
        setHostProgramFolderOverride(QString());
    }

    void productsAreWrittenAtOnce()
    {
        inDetail(1, [&](Detail *d) {
            // Add: only products not listed yet and not of situation B are offered.
            onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
                QCOMPARE(s->query->recordCount(), 1);
                QCOMPARE(s->query->field(0).asString(), QString("VIR002"));
                QTest::keyClicks(s->Word_Search, "VIR002");
                QTest::keyClick(s->Word_Search, Qt::Key_Return);
            });
            d->B_Adiciona->Click();
            QCOMPARE(server("select count(*) from quarv_ven.produto_neogrid where codigo_empresa = 1 "
                            "and sequencial_produto = 101 and integracao_ativa = 1 and id_produto_neogrid = 11").toInt(), 1);
            QCOMPARE(d->Q_Produtos->recordCount(), 2);
            QVERIFY(productCell(d, "VIR002", 1).data().toString().startsWith("BISCOITO DE MORANGO"));
            // The product just added is the one selected.
            QCOMPARE(d->Q_Produtos->fieldByName("codigo_produto").asString(), QString("VIR002"));
            QCOMPARE(d->cxGridDBTV->currentIndex().row(), productCell(d, "VIR002", 0).row());

            // Nothing left to offer now.
            onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
                QCOMPARE(s->query->recordCount(), 0);
                s->B_Cancela->Click();
            });
            d->B_Adiciona->Click();
            QCOMPARE(d->Q_Produtos->recordCount(), 2);

            // "Ativo" off: written without "&Grava".
            auto *model = d->cxGridDBTV->gridModel();
            QVERIFY(model->setData(productCell(d, "VIR001", 2), Qt::Unchecked, Qt::CheckStateRole));
            QCOMPARE(server("select integracao_ativa from quarv_ven.produto_neogrid where sequencial_produto = 100").toInt(), 0);

            // Remove, after the question.
            d->Q_Produtos->moveTo(productCell(d, "VIR002", 0).row());
            m_dialogs->answer(ui::mrNo);
            d->B_Exclui->Click();
            QCOMPARE(server("select count(*) from quarv_ven.produto_neogrid where codigo_empresa = 1").toInt(), 2);
            m_dialogs->answer(ui::mrYes);
            d->B_Exclui->Click();
            QCOMPARE(m_dialogs->boxes.last().text, QString("Deseja excluir registro?"));
            QCOMPARE(m_dialogs->boxes.last().type, ui::MsgType::Warning);
            QCOMPARE(server("select count(*) from quarv_ven.produto_neogrid where codigo_empresa = 1").toInt(), 1);
            QVERIFY(!d->Q_Produtos->updatesPending());
        });
    }

    void removeOnAnEmptyListDoesNothing()
    {
        inDetail(3, [&](Detail *d) {
            QCOMPARE(d->Q_Produtos->recordCount(), 0);
            d->B_Exclui->Click(); // no question
        });
    }

    void sairKeepsProductsAndAsksForCompanyChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("folder");
        QTest::newRow("no discards") << int(ui::mrNo) << "/tmp/alfa";
        QTest::newRow("yes saves") << int(ui::mrYes) << "/tmp/nova";
    }
    void sairKeepsProductsAndAsksForCompanyChanges()
    {
        QFETCH(int, answer);
        QFETCH(QString, folder);
        inDetail(1, [&](Detail *d) {
            d->DBEditCaminhoArquivo->setFocus();
            d->DBEditCaminhoArquivo->selectAll();
            QTest::keyClicks(d->DBEditCaminhoArquivo, "/tmp/nova");
            searchAndPick("VIR002");
            d->B_Adiciona->Click();

            // Cancel keeps the form open with the change in place.
            m_dialogs->answer(ui::mrCancel);
            d->B_Sair->Click();
            QVERIFY(d->isVisible());
            QCOMPARE(d->DBEditCaminhoArquivo->text(), QString("/tmp/nova"));

            m_dialogs->answer(answer);
            d->B_Sair->Click();
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(m_dialogs->boxes.first().text, QString("Dados alterados. Deseja gravar o registro?"));
        QCOMPARE(server("select integracao_neogrid_caminho from quarv_fis.empresa where codigo_empresa = 1").toString(), folder);
        QCOMPARE(server("select count(*) from quarv_ven.produto_neogrid where codigo_empresa = 1").toInt(), 2);
    }

    void gravaSavesAndClosesWithoutQuestion()
    {
        inDetail(2, [&](Detail *d) {
            d->DBCheckBox1->click();
            d->DBEditFornecedor->setFocus();
            d->DBEditFornecedor->selectAll();
            QTest::keyClicks(d->DBEditFornecedor, "900");
            d->B_Grava->Click();
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(server("select utiliza_integracao_neogrid || '/' || integracao_neogrid_fornec "
                        "from quarv_fis.empresa where codigo_empresa = 2").toString(), QString("1/900"));
        QCOMPARE(server("select razao_social from quarv_fis.empresa where codigo_empresa = 2").toString(),
                 QString("BETA COMERCIO"));
    }

    void rights_data()
    {
        QTest::addColumn<QString>("rights"); // no_insert, no_update, no_delete
        QTest::newRow("no update: view only") << "null, 1, null";
        QTest::newRow("no insert") << "1, null, null";
        QTest::newRow("no delete") << "null, null, 1";
    }
    void rights()
    {
        QFETCH(QString, rights);
        m_db->exec(QString("insert into quarv.usuario_direito (usuario, no_insert, no_update, no_delete) "
                           "values ('neogrid', %1)").arg(rights));
        const bool noUpdate = rights.startsWith("null, 1");
        inDetail(1, [&](Detail *d) {
            QCOMPARE(d->B_Grava->isEnabled(), !noUpdate);
            QCOMPARE(d->B_Adiciona->isEnabled(), !noUpdate);
            QCOMPARE(d->bFornecedor->isEnabled(), !noUpdate);
            if (noUpdate) {
                // Its key does not reach the disabled button either.
                bool searched = false;
                QTimer::singleShot(300, d, [&] {
                    if (QApplication::activeModalWidget() == F_PesquisaGlobalXE) {
                        searched = true;
                        F_PesquisaGlobalXE->B_Cancela->Click();
                    }
                });
                d->DBEditFornecedor->setFocus();
                QTest::keyClick(d->DBEditFornecedor, Qt::Key_F9);
                QTest::qWait(400);
                QVERIFY(!searched);
            }
            QCOMPARE(d->cxGridDBTV->Editing(), !noUpdate);
            QVERIFY(d->B_Sair->isEnabled());

            // A product change the right forbids is refused with a warning.
            if (d->NO_Insert || d->NO_Update) {
                m_dialogs->answer(ui::mrOk);
                QVERIFY_THROWS_EXCEPTION(db::Abort, d->B_Adiciona->Click());
                QCOMPARE(m_dialogs->boxes.last().type, ui::MsgType::Warning);
                QVERIFY(m_dialogs->boxes.last().text.contains("permissão"));
            }
            if (d->NO_Delete || d->NO_Update) {
                m_dialogs->answer(ui::mrOk);
                QVERIFY_THROWS_EXCEPTION(db::Abort, d->B_Exclui->Click());
                QVERIFY(m_dialogs->boxes.last().text.contains("permissão"));
            }
            if (d->NO_Update) {
                // The grid takes no change; a post that got through anyway is refused.
                auto *model = d->cxGridDBTV->gridModel();
                QVERIFY(!(model->flags(productCell(d, "VIR001", 2)) & Qt::ItemIsEditable));
                m_dialogs->answer(ui::mrOk);
                d->Q_Produtos->edit();
                d->Q_Produtos->fieldByName("integracao_ativa").setValue(0);
                QVERIFY_THROWS_EXCEPTION(db::Abort, d->Q_Produtos->post());
                QCOMPARE(d->Q_Produtos->state(), db::Query::State::Browse);
                // Typed changes are dropped, closing asks nothing.
                d->DBEditCaminhoArquivo->setFocus();
                QTest::keyClicks(d->DBEditCaminhoArquivo, "x");
            }
        });
        QCOMPARE(server("select count(*) from quarv_ven.produto_neogrid where codigo_empresa = 1 "
                        "and integracao_ativa = 1").toInt(), 1);
        QCOMPARE(server("select integracao_neogrid_caminho from quarv_fis.empresa where codigo_empresa = 1").toString(),
                 QString("/tmp/alfa"));
        for (const ScriptedDialogs::Box &b : m_dialogs->boxes)
            QVERIFY(b.text != "Dados alterados. Deseja gravar o registro?");
    }

    // --- period selection ------------------------------------------------

    void periodOpensOnToday()
    {
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        whenShown(p.get(), [&] {
            QCOMPARE(p->cxDateEditInicial->Date(), QDate::currentDate());
            QCOMPARE(p->cxDateEditFinal->Date(), QDate::currentDate());
            QVERIFY(!p->ChckBxResumoVendas->isChecked());
            QCOMPARE(p->B_Sair->Caption(), QString("&Gerar"));
            p->b_cancelar->Click();
        });
        p->ShowModal();
        QVERIFY(!p->v_confirmar);
    }

    void periodRefusals_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("warning");
        QTest::newRow("reversed") << QDate(2024, 3, 10) << QDate(2024, 3, 9)
                                  << "Atenção! Data Inicial não pode ser maior que a Data Final!";
        QTest::newRow("cleared initial") << QDate() << QDate(2024, 3, 9) << "Atenção! Informe a Data Inicial e a Data Final!";
        QTest::newRow("cleared final") << QDate(2024, 3, 9) << QDate() << "Atenção! Informe a Data Inicial e a Data Final!";
    }
    void periodRefusals()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, warning);
        m_db->exec(QString("update quarv_fis.empresa set integracao_neogrid_caminho = '%1'").arg(folder()));
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        m_dialogs->answer(ui::mrOk);
        whenShown(p.get(), [&] {
            p->cxDateEditInicial->setDate(from);
            p->cxDateEditFinal->setDate(to);
            p->B_Sair->Click();
            QVERIFY(p->isVisible());
            QVERIFY(!p->v_confirmar);
            p->close(); // the close box
        });
        p->ShowModal();
        QCOMPARE(m_dialogs->texts(), QStringList{warning});
        QCOMPARE(m_dialogs->boxes.first().type, ui::MsgType::Warning);
        QVERIFY(QDir(folder()).isEmpty());
    }

    void periodDeclinedStaysOpen()
    {
        m_db->exec(QString("update quarv_fis.empresa set integracao_neogrid_caminho = '%1'").arg(folder()));
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        m_dialogs->answer(ui::mrNo);
        whenShown(p.get(), [&] {
            p->B_Sair->Click();
            QVERIFY(p->isVisible());
            p->close();
        });
        p->ShowModal();
        const QString today = QDate::currentDate().toString("dd/MM/yyyy");
        QCOMPARE(m_dialogs->texts(),
                 QStringList{QString("Confirma a Geração dos Arquivos NeoGrid/Virivovo ?\rPeríodo: %1 a %1").arg(today)});
        QVERIFY(p->v_confirmar); // closed by its box after "&Gerar": the caller re-reads the history
        QVERIFY(QDir(folder()).isEmpty());
    }

    void periodGenerates_data()
    {
        QTest::addColumn<bool>("summary");
        QTest::addColumn<bool>("byShortcut");
        QTest::addColumn<int>("files");
        QTest::newRow("five files") << false << false << 5;
        QTest::newRow("summary: six files") << true << false << 6;
        QTest::newRow("Alt+G") << false << true << 5;
    }
    void periodGenerates()
    {
        QFETCH(bool, summary);
        QFETCH(bool, byShortcut);
        QFETCH(int, files);
        m_db->exec(QString("update quarv_fis.empresa set integracao_neogrid_caminho = '%1'").arg(folder()));
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        m_dialogs->answer(ui::mrYes);
        m_dialogs->answer(ui::mrOk);
        whenShown(p.get(), [&] {
            p->cxDateEditInicial->setDate(QDate(2024, 3, 1));
            p->cxDateEditFinal->setDate(QDate(2024, 3, 31));
            p->ChckBxResumoVendas->setChecked(summary);
            if (byShortcut)
                QTest::keyClick(p->cxDateEditInicial->editor(), Qt::Key_G, Qt::AltModifier);
            else
                p->B_Sair->Click();
        });
        p->ShowModal();
        QVERIFY(p->v_confirmar);
        QCOMPARE(m_dialogs->texts().last(), QString("Arquivos gerados com suceso!"));
        QVERIFY(!QGuiApplication::overrideCursor()); // the hourglass is gone
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), files);
        QVERIFY(QFile::exists(folder() + "/01_ACC_SELLOUT_20240331.txt"));
        QCOMPARE(server("select count(*) from quarv_ven.historico_neogrid where codigo_empresa = 1 and automatico = 0 "
                        "and data_inicial = '2024-03-01' and data_final = '2024-03-31' and mensagem_integracao is null").toInt(), 1);
    }

    // A date that cannot be read is refused with a warning naming it, the
    // focus stays in its edit, and nothing is asked or generated; the date
    // shown before is not put back silently.
    void periodRefusesAnUnreadableDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("initial");
        QTest::newRow("31 February") << "31/02/2024" << true;
        QTest::newRow("no separators") << "01032024" << true;
        QTest::newRow("letters in the final date") << "3l/03/2024" << false;
    }
    void periodRefusesAnUnreadableDate()
    {
        QFETCH(QString, typed);
        QFETCH(bool, initial);
        m_db->exec(QString("update quarv_fis.empresa set integracao_neogrid_caminho = '%1'").arg(folder()));
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        m_dialogs->answer(ui::mrOk);
        whenShown(p.get(), [&] {
            TcxDateEdit *edit = initial ? p->cxDateEditInicial : p->cxDateEditFinal;
            edit->editor()->setFocus();
            edit->editor()->selectAll();
            QTest::keyClicks(edit->editor(), typed);
            QTest::mouseClick(p->B_Sair, Qt::LeftButton);
            QVERIFY(p->isVisible());
            QVERIFY(!p->v_confirmar);
            QTRY_COMPARE(QApplication::focusWidget(), edit->editor());
            QCOMPARE(edit->editor()->text(), typed);
            p->close();
        });
        p->ShowModal();
        QCOMPARE(m_dialogs->boxes.size(), 1);
        QCOMPARE(m_dialogs->boxes.first().type, ui::MsgType::Warning);
        QVERIFY2(m_dialogs->boxes.first().text.contains("'" + typed + "'"), qPrintable(m_dialogs->boxes.first().text));
        QVERIFY(QDir(folder()).isEmpty());
    }

    // The confirmation names the period that will run.
    void periodConfirmationNamesThePeriod()
    {
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        m_dialogs->answer(ui::mrNo);
        whenShown(p.get(), [&] {
            p->cxDateEditInicial->setDate(QDate(2024, 3, 1));
            p->cxDateEditFinal->editor()->setFocus();
            p->cxDateEditFinal->editor()->selectAll();
            QTest::keyClicks(p->cxDateEditFinal->editor(), "31/03/2024"); // typed, not yet taken
            p->B_Sair->Click();
            p->close();
        });
        p->ShowModal();
        QCOMPARE(m_dialogs->texts(),
                 QStringList{"Confirma a Geração dos Arquivos NeoGrid/Virivovo ?\rPeríodo: 01/03/2024 a 31/03/2024"});
    }

    // A company whose code is 0 generates its own files only, not every
    // company's.
    void companyZeroGeneratesItselfOnly()
    {
        QTemporaryDir other;
        m_db->exec(QString("insert into quarv_fis.empresa (codigo_empresa, cgc, razao_social, nome_fantasia, uf, "
                           "cidade, bairro, cep, utiliza_integracao_neogrid, integracao_neogrid_caminho, "
                           "integracao_neogrid_fornec) values "
                           "(0, '00.000.000/0001-00', 'ZERO MATRIZ', 'ZERO', 'SP', 'SAO PAULO', 'CENTRO', "
                           "'01000-000', 1, '%1', 900); "
                           "insert into quarv.usuario_empresa (usuario, codigo_empresa) values ('neogrid', 0); "
                           "insert into quarv_ven.produto_neogrid (id_produto_neogrid, codigo_empresa, "
                           "sequencial_produto, integracao_ativa) values (2, 0, 100, 1); "
                           "insert into quarv_ven.parametros (codigo_empresa, almoxarifado_padrao) values (0, 1); "
                           "update quarv_fis.empresa set integracao_neogrid_caminho = '%2' where codigo_empresa = 1")
                       .arg(folder(), other.path()));
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 0;
        m_dialogs->answer(ui::mrYes);
        m_dialogs->answer(ui::mrOk);
        whenShown(p.get(), [&] {
            p->cxDateEditInicial->setDate(QDate(2024, 3, 1));
            p->cxDateEditFinal->setDate(QDate(2024, 3, 31));
            p->B_Sair->Click();
        });
        p->ShowModal();
        QCOMPARE(m_dialogs->texts().last(), QString("Arquivos gerados com suceso!"));
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 5);
        QVERIFY(QFile::exists(folder() + "/00_ACC_CADPROD_20240331.txt"));
        QVERIFY(QDir(other.path()).isEmpty());
        QCOMPARE(server("select string_agg(codigo_empresa::text, ',') from quarv_ven.historico_neogrid").toString(),
                 QString("0"));
    }

    // A session the server ended before "&Gerar" is replaced before the
    // run, which then writes every file.
    void generationAfterTheSessionEnded()
    {
        setHostProgramFolderOverride(folder());
        const QString out = folder() + "/saida";
        QVERIFY(QDir().mkpath(out));
        m_db->exec(QString("update quarv_fis.empresa set integracao_neogrid_caminho = '%1'").arg(out));
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        m_dialogs->answer(ui::mrYes);
        m_dialogs->answer(ui::mrOk);
        whenShown(p.get(), [&] {
            p->cxDateEditInicial->setDate(QDate(2024, 3, 1));
            p->cxDateEditFinal->setDate(QDate(2024, 3, 31));
            m_db->endModuleSessions();
            QTest::mouseClick(p->B_Sair, Qt::LeftButton);
        });
        p->ShowModal();
        QCOMPARE(m_dialogs->texts().last(), QString("Arquivos gerados com suceso!"));
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 5);
        QCOMPARE(faults::notificationLog(folder()).size(), 1);
        setHostProgramFolderOverride(QString());
    }

    // A run whose company fails: the screen shows the error box with the
    // failure, once the hourglass and the progress window are gone, and
    // closes; the history holds the same failure.
    void periodReportsAFailedRun()
    {
        const QString missing = folder() + "/nao-existe";
        m_db->exec(QString("update quarv_fis.empresa set integracao_neogrid_caminho = '%1'").arg(missing));
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        m_dialogs->answer(ui::mrYes);
        m_dialogs->answer(ui::mrOk);
        BusyAtBox boxes(*m_dialogs);
        whenShown(p.get(), [&] {
            p->cxDateEditInicial->setDate(QDate(2024, 3, 1));
            p->cxDateEditFinal->setDate(QDate(2024, 3, 31));
            p->B_Sair->Click();
        });
        p->ShowModal();
        QVERIFY(p->v_confirmar);
        QVERIFY(!p->isVisible());
        QCOMPARE(m_dialogs->boxes.size(), 2);
        QCOMPARE(m_dialogs->boxes.last().type, ui::MsgType::Error);
        QCOMPARE(m_dialogs->boxes.last().buttons, ui::Buttons::Ok);
        const QString text = m_dialogs->boxes.last().text;
        const QString title = "Erro na geração dos Arquivos NeoGrid/Virivovo!\r";
        QVERIFY2(text.startsWith(title + "Erro: Não foi possível gravar na pasta "), qPrintable(text));
        QVERIFY2(text.contains(missing), qPrintable(text));
        QCOMPARE(boxes.busy, (QList<bool>{false, false}));
        QVERIFY(!QFileInfo::exists(missing));
        QCOMPARE(server("select mensagem_integracao from quarv_ven.historico_neogrid where codigo_empresa = 1 "
                        "and automatico = 0").toString(),
                 text.mid(title.size()));
    }

    void generationFromTheDetailWhenShown()
    {
        // A deployment that shows "Nova Exportação": the company row is saved
        // first, then the history is read again after the run.
        qputenv("NEOGRID_SHOW_GENERATION", "1");
        m_dialogs->answer(ui::mrYes);
        m_dialogs->answer(ui::mrOk);
        inDetail(1, [&](Detail *d) {
            QVERIFY(ui::visibleProperty(d->bAdicionaIntegração));
            d->DBEditCaminhoArquivo->setFocus();
            d->DBEditCaminhoArquivo->selectAll();
            QTest::keyClicks(d->DBEditCaminhoArquivo, folder());
            d->DBEditFornecedor->setFocus(); // the typed folder reaches the row
            onModal<Period>([](Period *p) {
                p->cxDateEditInicial->setDate(QDate(2024, 3, 1));
                p->cxDateEditFinal->setDate(QDate(2024, 3, 31));
                p->B_Sair->Click();
            });
            d->bAdicionaIntegração->Click();
            QCOMPARE(d->q_historico->recordCount(), 1);
            QCOMPARE(d->q_historico->fieldByName("status_integracao").asString(), QString("Ok"));
            QCOMPARE(d->q_historico->fieldByName("tipo_integracao").asString(), QString("Manual"));
            QCOMPARE(d->MainTable->state(), db::Query::State::Edit);
        });
        qunsetenv("NEOGRID_SHOW_GENERATION");
        QCOMPARE(server("select integracao_neogrid_caminho from quarv_fis.empresa where codigo_empresa = 1").toString(),
                 folder());
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 5);
    }

    // --- what is on screen is what runs ------------------------------------

    // A folder or supplier typed and not yet left is what a save or a
    // generation uses, however it is started ("Exportar" clicked, Ctrl+S);
    // an entry its check refuses stops the action with the usual message.
    void whatIsOnScreenIsWhatRuns_data()
    {
        QTest::addColumn<QString>("field");  // caminho, fornecedor
        QTest::addColumn<QString>("typed");  // {folder}: the test's folder
        QTest::addColumn<QString>("action"); // exportar, ctrl+s
        QTest::addColumn<bool>("refused");
        QTest::newRow("folder, Exportar") << "caminho" << "{folder}" << "exportar" << false;
        QTest::newRow("supplier, Exportar") << "fornecedor" << "12345" << "exportar" << false;
        QTest::newRow("folder, Ctrl+S") << "caminho" << "{folder}" << "ctrl+s" << false;
        QTest::newRow("inactive supplier, Exportar: refused") << "fornecedor" << "901" << "exportar" << true;
    }
    void whatIsOnScreenIsWhatRuns()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(bool, refused);
        typed.replace("{folder}", folder());
        const QString column = field == "caminho" ? "integracao_neogrid_caminho" : "integracao_neogrid_fornec";
        m_db->exec(QString("update quarv_fis.empresa set integracao_neogrid_caminho = '%1' where codigo_empresa = 1")
                       .arg(folder() + "/antiga"));
        qputenv("NEOGRID_SHOW_GENERATION", "1");
        bool periodShown = false;
        if (refused) {
            m_dialogs->answer(ui::mrOk); // the inactive supplier
            m_dialogs->answer(ui::mrNo); // leaving: discard
        } else if (action == "exportar") {
            if (field == "fornecedor")
                m_dialogs->answer(ui::mrOk); // no supplier has the code
            m_dialogs->answer(ui::mrYes); // the confirmation
            m_dialogs->answer(ui::mrOk);  // the outcome
            onModal<Period>([&](Period *p) {
                periodShown = true;
                p->cxDateEditInicial->setDate(QDate(2024, 3, 1));
                p->cxDateEditFinal->setDate(QDate(2024, 3, 31));
                p->B_Sair->Click();
            });
        }
        inDetail(1, [&](Detail *d) {
            TDBEdit *edit = field == "caminho" ? d->DBEditCaminhoArquivo : d->DBEditFornecedor;
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            if (action == "exportar")
                QTest::mouseClick(d->bAdicionaIntegração, Qt::LeftButton);
            else
                QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
            if (!refused)
                QCOMPARE(edit->text(), typed); // not put back
        });
        qunsetenv("NEOGRID_SHOW_GENERATION");
        QCOMPARE(periodShown, !refused && action == "exportar");
        const QVariant stored = server(QString("select %1 from quarv_fis.empresa where codigo_empresa = 1").arg(column));
        if (refused) {
            QCOMPARE(m_dialogs->boxes.first().type, ui::MsgType::Error);
            QVERIFY(m_dialogs->boxes.first().text.contains("inativo"));
            QCOMPARE(stored.toString(), QString("900"));
            return;
        }
        QCOMPARE(stored.toString(), typed);
        if (action == "exportar") {
            const QString target = field == "caminho" ? folder() : folder() + "/antiga";
            QCOMPARE(server("select caminho_arquivos from quarv_ven.historico_neogrid where codigo_empresa = 1").toString(),
                     target);
            if (field == "caminho")
                QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 5);
            // A supplier that does not exist: said when typed, and the run
            // writes nothing and says why.
            if (field == "fornecedor") {
                QCOMPARE(m_dialogs->boxes.first().type, ui::MsgType::Warning);
                QVERIFY(m_dialogs->boxes.first().text.contains("12345"));
                QCOMPARE(m_dialogs->boxes.last().type, ui::MsgType::Error);
                QVERIFY2(m_dialogs->boxes.last().text.contains("O Fornecedor Integração 12345 da empresa 1 não existe"),
                         qPrintable(m_dialogs->boxes.last().text));
                QVERIFY(!QDir(folder() + "/antiga").exists() || QDir(folder() + "/antiga").entryList(QDir::Files).isEmpty());
            }
        }
    }

    // Whole numbers where the column is whole, no more digits or characters
    // than it holds: refused as typed, naming the field as the screen labels
    // it, before the server sees them.
    void limitsOfTheColumns_data()
    {
        const QString comma = QString(db::FormatSettings::current().decimalSeparator);
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("why");
        QTest::newRow("a fraction") << "901" + comma + "2" << "informe um número inteiro.";
        const QString other = comma == "," ? "." : ",";
        QTest::newRow("a fraction, the other separator") << "901" + other + "2" << "informe um número inteiro.";
        QTest::newRow("eleven digits") << "12345678901" << "informe um número inteiro de no máximo 10 dígitos.";
    }
    void limitsOfTheColumns()
    {
        QFETCH(QString, typed);
        QFETCH(QString, why);
        m_dialogs->answer(ui::mrOk);
        inDetail(3, [&](Detail *d) {
            d->DBEditFornecedor->setFocus();
            QTest::keyClicks(d->DBEditFornecedor, typed);
            QTest::keyClick(d->DBEditFornecedor, Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), d->DBEditFornecedor);
            QCOMPARE(m_dialogs->boxes.size(), 1);
            QCOMPARE(m_dialogs->boxes.first().text,
                     QString("O valor '%1' não é válido para o campo Fornecedor Integração: %2").arg(typed, why));
            QVERIFY(d->MainTable->fieldByName("INTEGRACAO_NEOGRID_FORNEC").isNull());
            d->MainTable->cancel();
        });
        QVERIFY(server("select integracao_neogrid_fornec from quarv_fis.empresa where codigo_empresa = 3").isNull());
    }

    // A folder longer than its column holds (255), however it comes in:
    // typed, pasted or picked in the chooser, it is refused by the field's
    // name, never cut, and nothing is stored.
    void folderOverTheLimitIsRefusedByName_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("typed") << "typed";
        QTest::newRow("pasted") << "pasted";
        QTest::newRow("folder chooser") << "chooser";
    }
    void folderOverTheLimitIsRefusedByName()
    {
        QFETCH(QString, way);
        const QString longFolder = "/srv/" + QString(295, QLatin1Char('p'));
        m_dialogs->answer(ui::mrOk); // the refusal
        if (way == "chooser")
            m_dialogs->answerFolder(longFolder);
        inDetail(3, [&](Detail *d) {
            TDBEdit *edit = d->DBEditCaminhoArquivo;
            edit->setFocus();
            if (way == "chooser") {
                QVERIFY_THROWS_EXCEPTION(db::Abort, d->bCaminho->Click());
            } else {
                if (way == "typed") {
                    QTest::keyClicks(edit, longFolder);
                } else {
                    QGuiApplication::clipboard()->setText(longFolder);
                    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                }
                QCOMPARE(edit->text(), longFolder); // not cut
                QTest::keyClick(edit, Qt::Key_Tab);
                QTRY_COMPARE(QApplication::focusWidget(), edit);
            }
            QCOMPARE(m_dialogs->boxes.size(), 1);
            QCOMPARE(m_dialogs->boxes.first().text,
                     "O valor '" + longFolder.left(60) + "... (300 caracteres)' não é válido para o campo "
                     "Cominho Arquivos: informe no máximo 255 caracteres.");
            QVERIFY(d->MainTable->fieldByName("INTEGRACAO_NEOGRID_CAMINHO").isNull());
            d->MainTable->cancel();
        });
        QVERIFY(server("select integracao_neogrid_caminho from quarv_fis.empresa where codigo_empresa = 3").isNull());
    }

    // Alt and a letter no control takes (Alt+X with "Exportar" hidden, an
    // unused one) types nothing into the focused edit.
    void altLetterTypesNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Alt+X, Exportar hidden") << int(Qt::Key_X);
        QTest::newRow("Alt+Q, unused") << int(Qt::Key_Q);
    }
    void altLetterTypesNothing()
    {
        QFETCH(int, key);
        inDetail(1, [&](Detail *d) {
            TDBEdit *edit = d->DBEditCaminhoArquivo;
            edit->setFocus();
            const QString before = edit->text();
            QTest::keyClick(edit, Qt::Key(key), Qt::AltModifier);
            QCOMPARE(edit->text(), before);
            QVERIFY(!edit->Modified());
        });
    }

    // A value the server still refuses (its column changed since the screen
    // read it) is told in Portuguese, with the server's words after it.
    void refusedSaveInPortuguese()
    {
        m_dialogs->answer(ui::mrOk);  // the refusal
        m_dialogs->answer(ui::mrNo);  // leaving: discard
        inDetail(3, [&](Detail *d) {
            d->DBEditCaminhoArquivo->setFocus();
            // The screen has read the column's limits (once per connection).
            QCOMPARE(ui::limitsOf(d->MainTable, d->MainTable->fieldByName("INTEGRACAO_NEOGRID_CAMINHO")).length, 255);
            m_db->exec("alter table quarv_fis.empresa alter column integracao_neogrid_caminho type varchar(10)");
            QTest::keyClicks(d->DBEditCaminhoArquivo, "/srv/exportacao/neogrid");
            QTest::mouseClick(d->B_Grava, Qt::LeftButton);
            QVERIFY(d->isVisible());
        });
        const QString text = m_dialogs->boxes.first().text;
        QVERIFY2(text.startsWith("O banco de dados recusou a gravação: o texto informado em Cominho Arquivos é mais "
                                 "longo do que o campo aceita.\r\rMensagem do servidor: value too long"),
                 qPrintable(text));
        QVERIFY(server("select integracao_neogrid_caminho from quarv_fis.empresa where codigo_empresa = 3").isNull());
    }

    // The server's refusals of a value, as the user reads them: the field
    // named as the screen labels it where the server names the column.
    void serverRefusalsNameTheField_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("told");
        QTest::newRow("Oracle: too long, column named")
            << "ORA-12899: value too large for column \"QUARV_FIS\".\"EMPRESA\".\"INTEGRACAO_NEOGRID_CAMINHO\" "
               "(actual: 353, maximum: 255)"
            << "o texto informado em Cominho Arquivos é mais longo do que o campo aceita.";
        QTest::newRow("Oracle: too large") << "ORA-01438: value larger than specified precision allowed for this column"
                                           << "um número informado é maior do que o campo aceita.";
        QTest::newRow("Oracle: null, column named")
            << "ORA-01400: cannot insert NULL into (\"QUARV_FIS\".\"EMPRESA\".\"INTEGRACAO_NEOGRID_FORNEC\")"
            << "o campo Fornecedor Integração precisa de um valor.";
        QTest::newRow("PostgreSQL: too long") << "value too long for type character varying(255) (22001)"
                                              << "um texto informado é mais longo do que o campo aceita.";
        QTest::newRow("PostgreSQL: overflow") << "numeric field overflow (22003)"
                                              << "um número informado é maior do que o campo aceita.";
        QTest::newRow("PostgreSQL: null, column named")
            << "null value in column \"utiliza_integracao_neogrid\" of relation \"empresa\" violates not-null "
               "constraint (23502)"
            << "o campo Integração Ativa precisa de um valor.";
        QTest::newRow("anything else: as the server says") << "gravação recusada pelo servidor" << "";
    }
    void serverRefusalsNameTheField()
    {
        QFETCH(QString, server);
        QFETCH(QString, told);
        inDetail(3, [&](Detail *) {
            const QString text = ui::exceptionMessage(std::make_exception_ptr(db::DbError(server)));
            if (told.isEmpty())
                QCOMPARE(text, server);
            else
                QCOMPARE(text, "O banco de dados recusou a gravação: " + told + "\r\rMensagem do servidor: " + server);
        });
    }

    // --- a generation you can watch -----------------------------------------

    // The run shows its window, painted, with the company, the file and the
    // lines so far; "Gerar" and the close box do nothing meanwhile; its
    // "Cancelar" stops the run, which says so, and the company's history row
    // says it was cancelled. Nothing of the company is left on disk. The run
    // is held where the test wants it: the end line of the product file
    // reads a table the test keeps locked, so that the run waits there with
    // its 1 200 products (and the header) written, and the window says so.
    void generationShowsItsProgressAndCancels()
    {
        m_db->exec(QString("update quarv_fis.empresa set integracao_neogrid_caminho = '%1' where codigo_empresa = 1; "
                           "insert into quarv_ven.produto (sequencial_produto, codigo_produto, descricao, "
                           "codigo_material, codigo_unidade_medida) select 1000 + n, 'VIRX' || n, 'PRODUTO ' || n, "
                           "500, 'UN' from generate_series(1, 1200) n; "
                           "insert into quarv_ven.produto_neogrid (id_produto_neogrid, codigo_empresa, "
                           "sequencial_produto, integracao_ativa) select 100 + n, 1, 1000 + n, 1 "
                           "from generate_series(1, 1200) n")
                       .arg(folder()));
        QSqlDatabase locker = m_db->locker();
        QSqlQuery lock(locker);
        QVERIFY(lock.exec("begin"));
        QVERIFY(lock.exec("lock table quarv.config_quarv in access exclusive mode"));
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        m_dialogs->answer(ui::mrYes);
        m_dialogs->answer(ui::mrOk);
        BusyAtBox boxes(*m_dialogs);
        QString held;
        int paints = 0;
        int paintsHeld = -1;
        bool cancelled = false;
        struct CountPaints : QObject
        {
            int &count;
            explicit CountPaints(int &c) : count(c) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                count += e->type() == QEvent::Paint;
                return false;
            }
        } counter(paints);
        const auto shown = [](QDialog *progress) {
            QStringList texts;
            for (QLabel *l : progress->findChildren<QLabel *>())
                texts << l->text();
            return texts.join(" | ");
        };
        QTimer probe;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto *progress = p->findChild<QDialog *>("ProgressWindow");
            if (progress == nullptr || !progress->isVisible() || cancelled)
                return;
            // The run waits on the lock, and the window has the last count
            // the run sent before it.
            if (paintsHeld < 0) {
                if (server("select count(*) from pg_stat_activity where wait_event_type = 'Lock'").toInt() == 0
                    || !shown(progress).endsWith("Linhas gravadas: 1.000"))
                    return;
                held = shown(progress);
                progress->installEventFilter(&counter);
                paintsHeld = paints;
                progress->update();
                return;
            }
            // It paints while the run waits.
            if (paints == paintsHeld) {
                progress->update(); // once it is exposed
                return;
            }
            // Nothing else starts or closes meanwhile.
            QVERIFY(p->gerando());
            p->B_Sair->Click();
            p->close();
            QVERIFY(p->isVisible());
            cancelled = true;
            QTest::mouseClick(progress->findChild<QPushButton *>("b_cancelarGeracao"), Qt::LeftButton);
        });
        whenShown(p.get(), [&] {
            p->cxDateEditInicial->setDate(QDate(2024, 3, 1));
            p->cxDateEditFinal->setDate(QDate(2024, 3, 31));
            probe.start();
            p->B_Sair->Click();
            probe.stop();
        });
        p->ShowModal();
        QVERIFY(lock.exec("rollback"));
        QVERIFY(cancelled);
        QCOMPARE(held, QString("Empresa 1 | Gravando 01_ACC_CADPROD_20240331.txt | Linhas gravadas: 1.000"));
        QCOMPARE(m_dialogs->boxes.size(), 2); // the confirmation and the outcome: no second run
        QCOMPARE(m_dialogs->boxes.last().type, ui::MsgType::Error);
        QCOMPARE(m_dialogs->boxes.last().text,
                 QString("Erro na geração dos Arquivos NeoGrid/Virivovo!\rErro: Geração cancelada pelo usuário."));
        QCOMPARE(boxes.busy, (QList<bool>{false, false}));
        QCOMPARE(server("select mensagem_integracao from quarv_ven.historico_neogrid where codigo_empresa = 1").toString(),
                 QString("Erro: Geração cancelada pelo usuário."));
        QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
        QVERIFY(!p->isVisible());
    }

    // "Cancelar" while the server holds a statement (the invoices are locked
    // by another session, so the run waits on them): the window says that
    // the server is preparing the data, and for how many seconds; the
    // statement is cancelled on the server and the run ends at once, with
    // nothing published and the cancel in its history row; the window
    // answered the whole time.
    void cancelDuringALongStatement()
    {
        m_db->exec(QString("update quarv_fis.empresa set integracao_neogrid_caminho = '%1' where codigo_empresa = 1")
                       .arg(folder()));
        QSqlDatabase locker = m_db->locker();
        QSqlQuery lock(locker);
        QVERIFY(lock.exec("begin"));
        QVERIFY(lock.exec("lock table quarv_nfe.nota_fiscal in access exclusive mode"));
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        m_dialogs->answer(ui::mrYes);
        m_dialogs->answer(ui::mrOk);
        QElapsedTimer sinceCancel;
        qint64 endedAfter = -1;
        QString waited;
        QTimer probe;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto *progress = p->findChild<QDialog *>("ProgressWindow");
            if (progress == nullptr || !progress->isVisible() || sinceCancel.isValid())
                return;
            // The run's session waits on the lock, and the window says that
            // the server prepares the sales, for a second at least so far.
            if (server("select count(*) from pg_stat_activity where wait_event_type = 'Lock'").toInt() == 0)
                return;
            QStringList texts;
            for (QLabel *l : progress->findChildren<QLabel *>())
                texts << l->text();
            const QRegularExpression waiting("^Empresa 1 \\| Gravando 01_ACC_SELLOUT_20240331.txt \\| "
                                             "O servidor está preparando os dados: ([0-9]+) s$");
            const QRegularExpressionMatch match = waiting.match(texts.join(" | "));
            if (!match.hasMatch() || match.captured(1).toInt() < 1)
                return;
            waited = texts.join(" | ");
            sinceCancel.start();
            QTest::mouseClick(progress->findChild<QPushButton *>("b_cancelarGeracao"), Qt::LeftButton);
        });
        whenShown(p.get(), [&] {
            p->cxDateEditInicial->setDate(QDate(2024, 3, 1));
            p->cxDateEditFinal->setDate(QDate(2024, 3, 31));
            probe.start();
            p->B_Sair->Click();
            probe.stop();
            endedAfter = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
        });
        p->ShowModal();
        QVERIFY(lock.exec("rollback"));
        QVERIFY2(endedAfter >= 0 && endedAfter < 3000, qPrintable(QString::number(endedAfter)));
        QVERIFY2(!waited.isEmpty(), "the window never said that the server was preparing the sales");
        QCOMPARE(m_dialogs->boxes.last().text,
                 QString("Erro na geração dos Arquivos NeoGrid/Virivovo!\rErro: Geração cancelada pelo usuário."));
        QCOMPARE(server("select mensagem_integracao from quarv_ven.historico_neogrid where codigo_empresa = 1").toString(),
                 QString("Erro: Geração cancelada pelo usuário."));
        QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
    }

    // A company without a product list: the run writes nothing, and the
    // screen says so and why, not "suceso".
    void nothingGeneratedIsSaidPlainly()
    {
        m_db->exec(QString("update quarv_fis.empresa set integracao_neogrid_caminho = '%1' where codigo_empresa = 3")
                       .arg(folder()));
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 3;
        m_dialogs->answer(ui::mrYes);
        m_dialogs->answer(ui::mrOk);
        whenShown(p.get(), [&] { p->B_Sair->Click(); });
        p->ShowModal();
        QCOMPARE(m_dialogs->boxes.size(), 2);
        QCOMPARE(m_dialogs->boxes.last().type, ui::MsgType::Warning);
        QVERIFY2(m_dialogs->boxes.last().text.startsWith("Nenhum arquivo foi gerado: a empresa 3 não tem produtos"),
                 qPrintable(m_dialogs->boxes.last().text));
        QVERIFY(!m_dialogs->texts().contains("Arquivos gerados com suceso!"));
        QCOMPARE(server("select count(*) from quarv_ven.historico_neogrid").toInt(), 0);
        QVERIFY(QDir(folder()).isEmpty());
        QVERIFY(!p->isVisible());
    }

    // --- every action from the keyboard ---------------------------------------

    void keyboardReachesEveryAction_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("F9 in the supplier field: the supplier search") << "supplier F9";
        QTest::newRow("F9 in the folder field: the folder chooser") << "folder F9";
        QTest::newRow("Insert in the product list: the product search") << "grid Insert";
        QTest::newRow("Ctrl+Ins in the product list: the product search") << "grid Ctrl+Ins";
        QTest::newRow("Alt+A: the product search") << "grid Alt+A";
        QTest::newRow("Ctrl+Del in the product list: the delete question") << "grid Ctrl+Del";
        QTest::newRow("Alt+E: the delete question") << "grid Alt+E";
        QTest::newRow("right click on the product list: its menu") << "grid menu";
        QTest::newRow("Shift+F10 in the product list: its menu") << "grid Shift+F10";
        QTest::newRow("Tab to Adicionar, Enter: the product search") << "tab Adicionar";
    }
    void keyboardReachesEveryAction()
    {
        QFETCH(QString, keys);
        bool searched = false;
        inDetail(1, [&](Detail *d) {
            // Each key is named in its button's tool tip.
            QVERIFY(shownAsQtShows(d->bFornecedor->toolTip()).text.contains("(F9)"));
            QVERIFY(shownAsQtShows(d->bCaminho->toolTip()).text.contains("(F9)"));
            QVERIFY(shownAsQtShows(d->B_Adiciona->toolTip()).text.contains("Insert"));
            QVERIFY(shownAsQtShows(d->B_Exclui->toolTip()).text.contains("Ctrl+Del"));
            // Only where a search is to open: a waiting step would outlive the row.
            const bool searches = keys == "supplier F9" || keys == "grid Insert" || keys == "grid Alt+A"
                || keys == "grid Ctrl+Ins" || keys == "tab Adicionar";
            if (searches)
                onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
                    searched = true;
                    s->B_Cancela->Click();
                });
            if (keys == "supplier F9") {
                d->DBEditFornecedor->setFocus();
                QTest::keyClick(d->DBEditFornecedor, Qt::Key_F9);
                QVERIFY(searched);
            } else if (keys == "folder F9") {
                m_dialogs->answerFolder(std::nullopt);
                d->DBEditCaminhoArquivo->setFocus();
                QTest::keyClick(d->DBEditCaminhoArquivo, Qt::Key_F9);
                QCOMPARE(m_dialogs->folderStarts, QStringList{"/tmp/alfa"});
            } else if (keys == "grid menu") {
                auto *menu = d->Child_PopupMenu->menu();
                QStringList items;
                for (QAction *a : menu->actions())
                    if (a->isVisible())
                        items << a->text();
                // Named as the buttons, with the keys the record form gives them.
                QCOMPARE(items, (QStringList{"&Adicionar\tCtrl+Ins", "&Excluir\tCtrl+Del"}));
                QVERIFY(!d->Novo1->isVisible());
                m_dialogs->answer(ui::mrNo);
                d->Exclui1->trigger();
                QCOMPARE(m_dialogs->texts(), QStringList{"Deseja excluir registro?"});
                onModal<TF_PesquisaGlobalXE>([](TF_PesquisaGlobalXE *s) { s->B_Cancela->Click(); });
                d->Adiciona1->trigger();
            } else if (keys == "grid Shift+F10") {
                // As the menu key does: the grid's menu, at its current cell.
                QMenu *menu = d->Child_PopupMenu->menu();
                d->cxGridDBTV->setFocus();
                QTimer::singleShot(0, menu, [menu] {
                    QTRY_VERIFY(menu->isVisible());
                    menu->close();
                });
                QTest::keyClick(d->cxGridDBTV, Qt::Key_F10, Qt::ShiftModifier);
                const QRect cell = d->cxGridDBTV->visualRect(d->cxGridDBTV->currentIndex());
                QVERIFY(QRect(d->cxGridDBTV->viewport()->mapToGlobal(cell.topLeft()), cell.size())
                            .adjusted(-2, -2, 2, 2)
                            .contains(menu->pos()));
            } else if (keys == "tab Adicionar") {
                // Tab reaches the button beside the list, and Enter clicks it.
                d->cxGridDBTV->setFocus();
                QTest::keyClick(d->cxGridDBTV, Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), d->B_Adiciona);
                QTest::keyClick(d->B_Adiciona, Qt::Key_Return);
                QVERIFY(searched);
            } else {
                QWidget *grid = d->cxGridDBTV;
                grid->setFocus();
                const bool deletes = keys.endsWith("Del") || keys.endsWith("Alt+E");
                if (deletes)
                    m_dialogs->answer(ui::mrNo);
                if (keys == "grid Insert")
                    QTest::keyClick(grid, Qt::Key_Insert);
                else if (keys == "grid Ctrl+Ins")
                    QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
                else if (keys == "grid Alt+A")
                    QTest::keyClick(grid, Qt::Key_A, Qt::AltModifier);
                else if (keys == "grid Ctrl+Del")
                    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
                else
                    QTest::keyClick(grid, Qt::Key_E, Qt::AltModifier);
                // A mnemonic clicks its button a moment later, as it shows it pressed.
                QTRY_COMPARE(searched, !deletes);
                if (deletes) {
                    QTRY_COMPARE(m_dialogs->texts(), QStringList{"Deseja excluir registro?"});
                    // Enter answers "Não".
                    QCOMPARE(m_dialogs->boxes.first().buttons, ui::Buttons::YesNoDefaultNo);
                }
            }
            d->MainTable->cancel();
        });
        QCOMPARE(server("select count(*) from quarv_ven.produto_neogrid where codigo_empresa = 1").toInt(), 1);
    }

    // Enter on a console row opens that company, as a double-click does.
    void enterOnAConsoleRowOpensIt()
    {
        int shown = 0;
        onModal<Detail>([&](Detail *d) {
            shown = int(d->MainTable->fieldByName("codigo_empresa").asInteger());
            d->B_Sair->Click();
        });
        QTableView *view = m_console->cxGridDBTV;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(shown, 2);
    }

    // Esc closes a window as its close box does: the detail asks about
    // unsaved changes, the period selection runs nothing, the search
    // returns nothing.
    void escapeClosesAsTheCloseBox()
    {
        // The detail, changed: the question; Cancel stays, Não closes.
        m_dialogs->answer(ui::mrCancel);
        m_dialogs->answer(ui::mrNo);
        inDetail(1, [&](Detail *d) {
            d->DBEditCaminhoArquivo->setFocus();
            QTest::keyClicks(d->DBEditCaminhoArquivo, "/outra");
            QTest::keyClick(d->DBEditCaminhoArquivo, Qt::Key_Escape);
            QVERIFY(d->isVisible());
            QTest::keyClick(d->DBEditCaminhoArquivo, Qt::Key_Escape);
            QTRY_VERIFY(!d->isVisible());
        });
        QCOMPARE(m_dialogs->texts(), (QStringList{"Dados alterados. Deseja gravar o registro?",
                                                  "Dados alterados. Deseja gravar o registro?"}));
        // The period selection and the search.
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        whenShown(p.get(), [&] { QTest::keyClick(p->cxDateEditInicial->editor(), Qt::Key_Escape); });
        p->ShowModal();
        QVERIFY(!p->v_confirmar);
        onModal<TF_PesquisaGlobalXE>([](TF_PesquisaGlobalXE *s) { QTest::keyClick(s->Word_Search, Qt::Key_Escape); });
        QVERIFY(F_PesquisaGlobalXE->Open("select 1 \"Um\"", 1, 1, 1, TF_PesquisaGlobalXE::pgWordSearch).isNull());
    }

    // Ctrl+F4 leaves the period selection as on every screen; only "&Gerar"
    // starts a run.
    void ctrlF4ClosesThePeriodWithoutARun()
    {
        m_db->exec(QString("update quarv_fis.empresa set integracao_neogrid_caminho = '%1'").arg(folder()));
        std::unique_ptr<Period> p(createForm<Period>(*Global_Library));
        p->vCodigoEmpresa = 1;
        whenShown(p.get(), [&] { QTest::keyClick(p->cxDateEditInicial->editor(), Qt::Key_F4, Qt::ControlModifier); });
        p->ShowModal();
        QVERIFY(!p->v_confirmar);
        QCOMPARE(m_dialogs->boxes.size(), 0);
        QVERIFY(QDir(folder()).isEmpty());
        QCOMPARE(server("select count(*) from quarv_ven.historico_neogrid").toInt(), 0);
    }

    // The detail's menu does what its captions say: "Grava Ctrl+S" saves
    // and closes, "Sair Ctrl+F4" closes (asking about changes), and "Novo"
    // is not offered, as its button is not.
    void detailMenuWorks()
    {
        inDetail(2, [&](Detail *d) {
            QVERIFY(!d->Novo1->isVisible());
            QVERIFY(!d->Novo1->isEnabled());
            d->DBEditFornecedor->setFocus();
            d->DBEditFornecedor->selectAll();
            QTest::keyClicks(d->DBEditFornecedor, "900");
            d->Grava1->trigger();
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(server("select integracao_neogrid_fornec from quarv_fis.empresa where codigo_empresa = 2").toInt(), 900);
        m_dialogs->answer(ui::mrNo);
        inDetail(2, [&](Detail *d) {
            d->DBEditCaminhoArquivo->setFocus();
            QTest::keyClicks(d->DBEditCaminhoArquivo, "/x");
            QTest::keyClick(d->DBEditCaminhoArquivo, Qt::Key_F4, Qt::ControlModifier);
            QTRY_VERIFY(!d->isVisible());
        });
        QCOMPARE(m_dialogs->texts(), QStringList{"Dados alterados. Deseja gravar o registro?"});
    }

    // --- lists a user can read ------------------------------------------------

    // A list longer than one read fills in batches while the window answers
    // (bench-screens measures how long the window ever waits); once whole
    // it is ordered by code.
    void longProductListFillsWhileTheWindowAnswers()
    {
        const int more = 2 * Detail::ProdutosPorLeitura + 500;
        m_db->exec(QString("insert into quarv_ven.produto (sequencial_produto, codigo_produto, descricao, "
                           "codigo_material, codigo_unidade_medida) select 1000 + n, 'VIRX' || lpad((%1 - n)::text, 6, '0'), "
                           "'PRODUTO ' || n, 500, 'UN' from generate_series(1, %1) n; "
                           "insert into quarv_ven.produto_neogrid (id_produto_neogrid, codigo_empresa, "
                           "sequencial_produto, integracao_ativa) select 100 + n, 1, 1000 + n, 1 "
                           "from generate_series(1, %1) n")
                       .arg(more));
        inDetail(1, [&](Detail *d) {
            auto *model = d->cxGridDBTV->gridModel();
            QTRY_COMPARE(d->Q_Produtos->recordCount(), more + 1);
            QTRY_COMPARE(model->sortColumn(), 0);
            QCOMPARE(model->cellText(0, 0), QString("VIR001"));
            QCOMPARE(model->cellText(1, 0), QString("VIRX000000"));
            QCOMPARE(model->cellText(more, 0), QString("VIRX%1").arg(more - 1, 6, 10, QLatin1Char('0')));
        });
    }

    // The product list comes by product code, whatever the server's order; a
    // title click orders it by that column; the code column fits its codes.
    void productListByCodeAndByTitle()
    {
        m_db->exec("insert into quarv_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, "
                   "codigo_unidade_medida) values (110, 'VIRIVOVO-0000009', 'AMENDOIM', 500, 'UN'), "
                   "(111, 'VIRIVOVO-0000005', 'ÁGUA DE COCO', 500, 'UN'), (112, 'VIRIVOVO-0000007', 'ZIMBRO', 500, 'UN'); "
                   "insert into quarv_ven.produto_neogrid (id_produto_neogrid, codigo_empresa, sequencial_produto, "
                   "integracao_ativa) values (20, 1, 110, 1), (21, 1, 111, 1), (22, 1, 112, 1)");
        inDetail(1, [&](Detail *d) {
            auto *model = d->cxGridDBTV->gridModel();
            const auto column = [&](int c) {
                QStringList texts;
                for (int r = 0; r < model->rowCount(); ++r)
                    texts << model->cellText(r, c);
                return texts;
            };
            QCOMPARE(column(0), (QStringList{"VIR001", "VIRIVOVO-0000005", "VIRIVOVO-0000007", "VIRIVOVO-0000009"}));
            QHeaderView *titles = d->cxGridDBTV->horizontalHeader();
            QCOMPARE(titles->sortIndicatorSection(), 0);
            QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                              QPoint(titles->sectionViewportPosition(1) + 20, titles->height() / 2));
            QCOMPARE(column(1), (QStringList{"ÁGUA DE COCO", "AMENDOIM", "BISCOITO DE CHOCOLATE", "ZIMBRO"}));
            // The row chosen is the product it shows.
            d->cxGridDBTV->selectRow(3);
            QCOMPARE(d->Q_Produtos->fieldByName("codigo_produto").asString(), QString("VIRIVOVO-0000007"));
            const int codeWidth = d->cxGridDBTV->fontMetrics().horizontalAdvance("VIRIVOVO-0000009");
            QVERIFY2(d->cxGridDBTV->columnWidth(0) > codeWidth,
                     qPrintable(QString("%1 <= %2").arg(d->cxGridDBTV->columnWidth(0)).arg(codeWidth)));
        });
    }

    // A long history message: its tool tip fits the screen, and it opens
    // whole in a viewer on a double-click or Enter; Ctrl+C copies it.
    void longHistoryMessageOpensWhole()
    {
        QStringList lines;
        for (int i = 1; i <= 60; ++i)
            lines << QString("linha %1 da mensagem").arg(i);
        const QString message = "Erro: " + lines.join('\n');
        m_db->exec(QString("insert into quarv_ven.historico_neogrid (id_historico_neogrid, codigo_empresa, "
                           "data_integracao, data_inicial, data_final, automatico, mensagem_integracao) values "
                           "(1, 1, '2026-12-15 08:26:41', '2024-03-01', '2024-03-31', 0, '%1')")
                       .arg(message));
        inDetail(1, [&](Detail *d) {
            d->PageControl1->setActivePage(d->TabSheet2);
            TcxGridDBTableView *view = d->cxGridDBTableView1;
            QCoreApplication::processEvents();
            const QModelIndex cell = view->model()->index(0, 6);
            view->setCurrentIndex(cell);

            const QRect rect = view->visualRect(cell);
            QHelpEvent help(QEvent::ToolTip, rect.center(), view->viewport()->mapToGlobal(rect.center()));
            QApplication::sendEvent(view->viewport(), &help);
            QTRY_VERIFY(QToolTip::isVisible());
            const QString tip = shownAsQtShows(QToolTip::text()).text;
            const int fits = view->screen()->availableGeometry().height() * 3 / 4
                / QFontMetrics(QToolTip::font()).lineSpacing();
            QVERIFY2(tip.count('\n') + 1 <= fits && tip.contains("mais") && tip.startsWith("Erro: linha 1"),
                     qPrintable(QString("%1 lines, %2 fit").arg(tip.count('\n') + 1).arg(fits)));
            QToolTip::hideText();

            QString viewed;
            onModal<TextViewer>([&](TextViewer *v) {
                viewed = v->textEdit()->toPlainText();
                QVERIFY(v->textEdit()->isReadOnly());
                QTest::keyClick(v->textEdit(), Qt::Key_Escape);
            });
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
            QCOMPARE(viewed, message);
            viewed.clear();
            onModal<TextViewer>([&](TextViewer *v) {
                viewed = v->textEdit()->toPlainText();
                v->reject();
            });
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Return);
            QCOMPARE(viewed, message);

            QGuiApplication::clipboard()->clear();
            QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text(), message);
        });
    }

    // The history reads its newest rows first and the older ones as the
    // user scrolls down to them.
    void historyIsReadAsTheUserScrolls()
    {
        m_db->exec("insert into quarv_ven.historico_neogrid (id_historico_neogrid, codigo_empresa, data_integracao, "
                   "data_inicial, data_final, automatico) select n, 1, timestamp '2024-01-01' + n * interval '1 hour', "
                   "'2024-01-01', '2024-01-31', 0 from generate_series(1, 250) n");
        inDetail(1, [&](Detail *d) {
            QCOMPARE(d->q_historico->recordCount(), Detail::HistoricoPorLeitura);
            QCOMPARE(d->q_historico->fieldByName("id_historico_neogrid").asInteger(), 250); // the newest
            d->PageControl1->setActivePage(d->TabSheet2);
            TcxGridDBTableView *view = d->cxGridDBTableView1;
            QCoreApplication::processEvents();
            QScrollBar *bar = view->verticalScrollBar();
            while (view->model()->canFetchMore(QModelIndex())) {
                bar->setValue(bar->maximum());
                QCoreApplication::processEvents();
            }
            QCOMPARE(view->model()->rowCount(), 250);
            QCOMPARE(view->model()->data(view->model()->index(249, 0)).toString(),
                     QString("01/01/2024 01:00:00"));
        });
    }

    // Ctrl+End in the history goes to its oldest row in one press, also with
    // hundreds still on the server; Ctrl+Home back to the newest.
    void historyCtrlEndReachesTheEnd()
    {
        m_db->exec("insert into quarv_ven.historico_neogrid (id_historico_neogrid, codigo_empresa, data_integracao, "
                   "data_inicial, data_final, automatico) select n, 1, timestamp '2024-01-01' + n * interval '1 hour', "
                   "'2024-01-01', '2024-01-31', 0 from generate_series(1, 650) n");
        inDetail(1, [&](Detail *d) {
            d->PageControl1->setActivePage(d->TabSheet2);
            TcxGridDBTableView *view = d->cxGridDBTableView1;
            view->setFocus();
            QCoreApplication::processEvents();
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            // The rows still on the server come between events, and the
            // view goes to the last once it is there.
            QTRY_COMPARE(view->currentIndex().row(), 649);
            QCOMPARE(view->model()->rowCount(), 650);
            QVERIFY(!d->q_historico->canFetchMore());
            QCOMPARE(d->q_historico->fieldByName("id_historico_neogrid").asInteger(), 1); // the oldest
            QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
            QCOMPARE(view->currentIndex().row(), 0);
            QCOMPARE(d->q_historico->fieldByName("id_historico_neogrid").asInteger(), 650);
        });
    }

    // After a detail, the console shows the same company, scrolled as before.
    void consoleKeepsItsPlace()
    {
        m_db->exec("insert into quarv_fis.empresa (codigo_empresa, cgc, razao_social, nome_fantasia, uf, cidade, "
                   "bairro, cep) select n, '00', 'EMPRESA ' || n, 'E', 'SP', 'X', 'Y', '0' from generate_series(10, 80) n; "
                   "insert into quarv.usuario_empresa (usuario, codigo_empresa) select 'neogrid', n "
                   "from generate_series(10, 80) n");
        m_console->btnLocaliza->Click();
        QTableView *view = m_console->cxGridDBTV;
        QScrollBar *bar = view->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const int row = view->rowAt(view->viewport()->height() / 2);
        view->selectRow(row);
        const qlonglong company = m_console->MainTable->fieldByName("codigo_empresa").asInteger();
        const int scrolled = bar->value();
        QVERIFY(scrolled > 0);
        onModal<Detail>([](Detail *d) { d->B_Sair->Click(); });
        m_console->btnAltera->Click();
        QCOMPARE(m_console->MainTable->fieldByName("codigo_empresa").asInteger(), company);
        QCOMPARE(view->currentIndex().row(), row);
        QCOMPARE(bar->value(), scrolled);
    }

    // --- the window answers while the server works -----------------------------

    // The product list is read off the interface thread: while the server
    // holds its statement (the list's table locked by another session), the
    // detail is on screen and paints, a key typed meanwhile reaches the
    // folder field once the list has come, and Esc gives up waiting (the
    // detail closes as its close box would, asking nothing, with nothing
    // changed).
    void detailAnswersWhileTheServerHoldsItsList_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the list comes, the keys typed meanwhile with it") << false;
        QTest::newRow("Esc gives up waiting") << true;
    }
    void detailAnswersWhileTheServerHoldsItsList()
    {
        QFETCH(bool, escape);
        QSqlDatabase locker = m_db->locker();
        QSqlQuery lock(locker);
        QVERIFY(lock.exec("begin"));
        QVERIFY(lock.exec("lock table quarv_ven.produto_neogrid in access exclusive mode"));
        int paints = 0;
        int paintsHeld = -1;
        bool released = false;
        QString typedInto;
        QString lastState;
        struct CountPaints : QObject
        {
            int &count;
            explicit CountPaints(int &c) : count(c) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                count += e->type() == QEvent::Paint;
                return false;
            }
        } counter(paints);
        QTimer probe;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto *d = qobject_cast<Detail *>(QApplication::activeModalWidget());
            lastState = QString("modal %1, waiting %2, held %3, paints %4")
                            .arg(QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName() : "none")
                            .arg(db::isWaitingForServer()).arg(paintsHeld).arg(paints);
            if (d == nullptr || !d->isVisible() || released)
                return;
            // The reader waits on the lock, and the detail on the reader.
            if (paintsHeld < 0) {
                if (!db::isWaitingForServer()
                    || server("select count(*) from pg_stat_activity where wait_event_type = 'Lock'").toInt() == 0)
                    return;
                d->installEventFilter(&counter);
                paintsHeld = paints;
                d->update();
                return;
            }
            if (paints == paintsHeld) {
                d->update(); // once it is exposed
                return;
            }
            released = true;
            QWidget *focus = QApplication::focusWidget();
            typedInto = focus != nullptr ? focus->objectName() : QString();
            if (escape) {
                QTest::keyClick(focus != nullptr ? focus : d, Qt::Key_Escape);
            } else {
                QTest::keyClicks(focus, "/nova");
                QVERIFY(lock.exec("rollback"));
            }
        });
        bool opened = false;
        if (!escape)
            onModal<Detail>([&](Detail *d) {
                opened = true;
                QCOMPARE(d->Q_Produtos->recordCount(), 1);
                QCOMPARE(d->DBEditCaminhoArquivo->text(), QString("/nova"));
                d->MainTable->cancel();
                d->B_Sair->Click();
            });
        probe.start();
        m_console->MainTable->moveTo(rowOf(1));
        QTest::mouseClick(m_console->btnAltera, Qt::LeftButton);
        probe.stop();
        if (escape) {
            QVERIFY(lock.exec("rollback"));
            QVERIFY(QApplication::activeModalWidget() == nullptr);
        }
        QCOMPARE(opened, !escape);
        QVERIFY2(released, qPrintable(lastState));
        QCOMPARE(typedInto, QString("DBEditCaminhoArquivo"));
        QCOMPARE(m_dialogs->boxes.size(), 0);
        QCOMPARE(server("select integracao_neogrid_caminho from quarv_fis.empresa where codigo_empresa = 1").toString(),
                 QString("/tmp/alfa"));
        // The next detail reads its list again, the reader of the one given up gone.
        inDetail(1, [&](Detail *d) { QCOMPARE(d->Q_Produtos->recordCount(), 1); });
    }

    // The product search reads its list before it shows: the keys typed
    // while the server holds it go into the search's word once it shows,
    // not into the detail's field that had the focus.
    void searchTakesTheKeysTypedWhileItsListComes()
    {
        inDetail(1, [&](Detail *d) {
            QSqlDatabase locker = m_db->locker();
            QSqlQuery lock(locker);
            QVERIFY(lock.exec("begin"));
            QVERIFY(lock.exec("lock table quarv_ven.produto in access exclusive mode"));
            bool typed = false;
            QTimer probe;
            probe.setInterval(20);
            QObject::connect(&probe, &QTimer::timeout, [&] {
                if (typed || !db::isWaitingForServer()
                    || server("select count(*) from pg_stat_activity where wait_event_type = 'Lock'").toInt() == 0)
                    return;
                typed = true;
                QTest::keyClicks(QApplication::focusWidget(), "VIR002");
                QVERIFY(lock.exec("rollback"));
            });
            QString word;
            onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
                QTRY_COMPARE(s->Word_Search->text(), QString("VIR002"));
                word = s->Word_Search->text();
                s->B_Cancela->Click();
            });
            d->DBEditFornecedor->setFocus();
            probe.start();
            QTest::mouseClick(d->B_Adiciona, Qt::LeftButton);
            QTRY_VERIFY(!word.isEmpty());
            probe.stop();
            QVERIFY(typed);
            QCOMPARE(word, QString("VIR002"));
            QCOMPARE(d->DBEditFornecedor->text(), QString("900"));
            d->MainTable->cancel();
        });
        QCOMPARE(m_dialogs->boxes.size(), 0);
    }

    // Ctrl+End while the history's older rows are still on the server: Esc
    // gives up waiting for them (the detail stays open, on the row it was),
    // and Ctrl+End again reaches the end.
    void historyCtrlEndGivesUpOnEscape()
    {
        m_db->exec("insert into quarv_ven.historico_neogrid (id_historico_neogrid, codigo_empresa, data_integracao, "
                   "data_inicial, data_final, automatico) select n, 1, timestamp '2024-01-01' + n * interval '1 hour', "
                   "'2024-01-01', '2024-01-31', 0 from generate_series(1, 12000) n");
        inDetail(1, [&](Detail *d) {
            d->PageControl1->setActivePage(d->TabSheet2);
            TcxGridDBTableView *view = d->cxGridDBTableView1;
            view->setFocus();
            QCoreApplication::processEvents();
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QVERIFY(view->gridModel()->fetchingAll());
            QVERIFY(QGuiApplication::overrideCursor() != nullptr);
            QTest::keyClick(view, Qt::Key_Escape);
            QVERIFY(!view->gridModel()->fetchingAll());
            QVERIFY(QGuiApplication::overrideCursor() == nullptr);
            QVERIFY(d->isVisible());
            QCOMPARE(view->currentIndex().row(), 0);
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QTRY_COMPARE(view->currentIndex().row(), 11999);
            QCOMPARE(d->q_historico->fieldByName("id_historico_neogrid").asInteger(), 1);
        });
        QCOMPARE(m_dialogs->boxes.size(), 0);
    }

    // --- what the user sees and reaches ------------------------------------------

    // The console has no Esc (one too many, backing out of a dialog, would
    // lose the main window); Ctrl+F4 and "&Sair" close it.
    void consoleClosesOnlyAsAsked_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Esc") << "escape" << false;
        QTest::newRow("Ctrl+F4") << "ctrl+f4" << true;
        QTest::newRow("Sair") << "sair" << true;
    }
    void consoleClosesOnlyAsAsked()
    {
        QFETCH(QString, how);
        QFETCH(bool, closes);
        QTableView *grid = m_console->cxGridDBTV;
        grid->setFocus();
        if (how == "escape")
            QTest::keyClick(grid, Qt::Key_Escape);
        else if (how == "ctrl+f4")
            QTest::keyClick(grid, Qt::Key_F4, Qt::ControlModifier);
        else
            QTest::mouseClick(m_console->btnSair, Qt::LeftButton);
        QCOMPARE(m_console->isVisible(), !closes);
        QCOMPARE(m_dialogs->boxes.size(), 0);
    }

    // The folder field has the focus when the detail opens, its text
    // selected, so that what is typed replaces it; Tab goes through the
    // screen as it reads, each button after its field or its list, and
    // Enter goes from field to field, passing the buttons.
    void focusGoesAsTheScreenReads()
    {
        inDetail(1, [&](Detail *d) {
            QCOMPARE(QApplication::focusWidget(), d->DBEditCaminhoArquivo);
            QCOMPARE(d->DBEditCaminhoArquivo->selectedText(), QString("/tmp/alfa"));
            QStringList tabbed;
            for (int i = 0; i < 9; ++i) {
                QWidget *from = QApplication::focusWidget();
                QTest::keyClick(from, Qt::Key_Tab);
                QWidget *to = QApplication::focusWidget();
                tabbed << (to->objectName().isEmpty() ? QString(to->metaObject()->className()) : to->objectName());
            }
            QCOMPARE(tabbed, (QStringList{"bCaminho", "DBEditFornecedor", "bFornecedor", "DBCheckBox1", "qt_tabwidget_tabbar",
                                          "cxGridDBTV", "B_Adiciona", "B_Exclui", "DBEditCaminhoArquivo"}));
            QStringList entered;
            for (int i = 0; i < 2; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                entered << QApplication::focusWidget()->objectName();
            }
            QCOMPARE(entered, (QStringList{"DBEditFornecedor", "DBCheckBox1"}));
            d->MainTable->cancel();
        });
    }

    // The grid that has the focus shows it (its frame), and its current
    // cell: framed, and lighter than the rest of its selected row; without
    // the focus the row turns grey and the frame goes.
    void gridShowsItsFocusAndCurrentCell()
    {
        inDetail(1, [&](Detail *d) {
            TcxGridDBTableView *view = d->cxGridDBTV;
            view->setFocus();
            view->setCurrentIndex(view->model()->index(0, 1));
            QCoreApplication::processEvents();
            const QRect current = view->visualRect(view->model()->index(0, 1));
            const QRect other = view->visualRect(view->model()->index(0, 0));
            const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
            const auto pixel = [&](const QRect &cell, int dx, int dy) {
                return view->viewport()->grab().toImage().pixel(cell.left() + dx, cell.top() + dy);
            };
            const auto frame = [&] { return view->grab().toImage().pixel(1, view->height() / 2); };
            QCOMPARE(pixel(other, 2, 1), highlight.rgb());
            QCOMPARE(pixel(current, 2, 1), highlight.lighter(175).rgb());
            QCOMPARE(pixel(current, 0, current.height() / 2), ui::navy().rgb());
            QCOMPARE(frame(), ui::navy().rgb());
            d->DBEditFornecedor->setFocus();
            QCoreApplication::processEvents();
            QCOMPARE(pixel(other, 2, 1), QColor(0xDD, 0xDD, 0xDD).rgb());
            QCOMPARE(pixel(current, 0, current.height() / 2), QColor(0x80, 0x80, 0x80).rgb());
            QVERIFY(frame() != ui::navy().rgb());
            d->MainTable->cancel();
        });
    }

    // Space switches the row's "Ativo" from any cell of the row, written
    // at once; Ctrl+O sorts by the current column, the other way when
    // pressed again.
    void keysOfTheProductList()
    {
        m_db->exec("insert into quarv_ven.produto_neogrid (id_produto_neogrid, codigo_empresa, sequencial_produto, "
                   "integracao_ativa) values (2, 1, 101, 1)");
        inDetail(1, [&](Detail *d) {
            TcxGridDBTableView *view = d->cxGridDBTV;
            auto *model = view->gridModel();
            view->setFocus();
            view->setCurrentIndex(model->index(0, 0));
            QTest::keyClick(view, Qt::Key_Space);
            QCOMPARE(server("select integracao_ativa from quarv_ven.produto_neogrid where id_produto_neogrid = 1").toInt(), 0);
            QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClick(view, Qt::Key_Space);
            QCOMPARE(server("select integracao_ativa from quarv_ven.produto_neogrid where id_produto_neogrid = 1").toInt(), 1);
            QCOMPARE(view->currentIndex().column(), 1);
            QCOMPARE(model->sortColumn(), 0);
            QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
            QCOMPARE(model->sortColumn(), 1);
            QCOMPARE(model->sortOrder(), Qt::AscendingOrder);
            QCOMPARE(model->cellText(0, 1), QString("BISCOITO DE CHOCOLATE"));
            QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
            QCOMPARE(model->sortOrder(), Qt::DescendingOrder);
            QCOMPARE(model->cellText(0, 1), QString("BISCOITO DE MORANGO"));
            QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), 1);
            QVERIFY(shownAsQtShows(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString()).text.contains("Ctrl+O"));
            d->MainTable->cancel();
        });
    }

    // The history's columns fill its width (no sideways scroll), also with
    // a scroll bar for its rows and a long message; after Ctrl+End the
    // first column is still in view and current.
    void historyFillsItsWidth()
    {
        m_db->exec("insert into quarv_ven.historico_neogrid (id_historico_neogrid, codigo_empresa, data_integracao, "
                   "data_inicial, data_final, automatico, caminho_arquivos, mensagem_integracao) select n, 1, "
                   "timestamp '2024-01-01' + n * interval '1 hour', '2024-01-01', '2024-01-31', 0, "
                   "'/srv/neogrid/exportacao/distribuidora/alfa', case when n % 10 = 0 then 'Erro: ' || "
                   "repeat('mensagem longa ', 20) end from generate_series(1, 300) n");
        inDetail(1, [&](Detail *d) {
            d->PageControl1->setActivePage(d->TabSheet2);
            TcxGridDBTableView *view = d->cxGridDBTableView1;
            QCoreApplication::processEvents();
            const auto total = [view] {
                int width = 0;
                for (int c = 0; c < view->model()->columnCount(); ++c)
                    width += view->isColumnHidden(c) ? 0 : view->columnWidth(c);
                return width;
            };
            QVERIFY(view->verticalScrollBar()->isVisible());
            QVERIFY2(total() <= view->viewport()->width(),
                     qPrintable(QString("%1 > %2").arg(total()).arg(view->viewport()->width())));
            QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
            view->setFocus();
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QTRY_COMPARE(view->currentIndex().row(), 299);
            QCOMPARE(view->currentIndex().column(), 0);
            QCOMPARE(view->horizontalScrollBar()->value(), 0);
            QVERIFY(total() <= view->viewport()->width());
            d->MainTable->cancel();
        });
    }

    // Each search starts from its own word and its own list: the supplier
    // search after a product search that found nothing shows every
    // supplier and no word; the product search opened again shows its word
    // and what it found.
    void eachSearchStartsFromItsOwn()
    {
        inDetail(1, [&](Detail *d) {
            onModal<TF_PesquisaGlobalXE>([](TF_PesquisaGlobalXE *s) {
                QTest::keyClicks(s->Word_Search, "zzz");
                QTest::keyClick(s->Word_Search, Qt::Key_Return);
                QVERIFY(s->LabelAviso->isVisible());
                QCOMPARE(QApplication::focusWidget(), s->Word_Search);
                s->B_Cancela->Click();
            });
            d->B_Adiciona->Click();
            QString word;
            int rows = -1;
            onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
                word = s->Word_Search->text();
                rows = s->query->recordCount();
                s->B_Cancela->Click();
            });
            d->bFornecedor->Click();
            QCOMPARE(word, QString());
            QCOMPARE(rows, 3);
            bool noted = false;
            onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
                word = s->Word_Search->text();
                rows = s->query->recordCount();
                noted = s->LabelAviso->isVisible();
                s->B_Cancela->Click();
            });
            d->B_Adiciona->Click();
            QCOMPARE(word, QString("zzz"));
            QCOMPARE(rows, 0);
            QVERIFY(noted);
            d->MainTable->cancel();
        });
        QCOMPARE(m_dialogs->boxes.size(), 0);
    }

    // --- smaller --------------------------------------------------------------

    // A flag never set shows unchecked; the search dialog can be made larger
    // and keeps its size; a short tool tip is one line.
    void smallerThings()
    {
        inDetail(2, [&](Detail *d) {
            QVERIFY(d->MainTable->fieldByName("utiliza_integracao_neogrid").isNull());
            QCOMPARE(d->DBCheckBox1->checkState(), Qt::Unchecked);
        });
        QVERIFY(F_PesquisaGlobalXE->minimumSize() != F_PesquisaGlobalXE->maximumSize());
        const QSize larger(760, 520);
        onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
            s->resize(larger);
            s->B_Cancela->Click();
        });
        F_PesquisaGlobalXE->Open("select 1 \"Um\"", 1, 1, 1, TF_PesquisaGlobalXE::pgWordSearch);
        QSize again;
        onModal<TF_PesquisaGlobalXE>([&](TF_PesquisaGlobalXE *s) {
            again = s->size();
            s->B_Cancela->Click();
        });
        F_PesquisaGlobalXE->Open("select 1 \"Um\"", 1, 1, 1, TF_PesquisaGlobalXE::pgWordSearch);
        QCOMPARE(again, larger);
        // Two words of a hint stay on one line.
        TSpeedButton button;
        button.setHint("Pesquisa Fornecedor");
        QCOMPARE(shownAsQtShows(button.toolTip()).text, QString("Pesquisa Fornecedor"));
        QLabel shown;
        shown.setWordWrap(true); // as Qt's tool tip lays out a rich text
        shown.setText(button.toolTip());
        QCOMPARE(shown.sizeHint().height(), QLabel(QStringLiteral("Pesquisa Fornecedor")).sizeHint().height());
    }
};

QTEST_MAIN(TestIntegrationScreens)
#include "test_integration_screens.moc"
