// The record form: rights from the server, the view-only snapshot and its
// undo, the consult mode, delete and save in one transaction, the close
// prompt, the exit step of the focused edit, and the column-title ordering.

#include "support/ScriptedDialogs.h"
#include "support/TestDb.h"

#include "data/U_Global_Library.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/C_DetailGridXE.h"
#include "widgets/DataControls.h"
#include "widgets/Grids.h"
#include "QtCompat.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// A speed button of a derived kind: the snapshot leaves it alone.
class TColorSpeedButton : public TSpeedButton
{
public:
    using TSpeedButton::TSpeedButton;
    QString className() const override { return QStringLiteral("TColorSpeedButton"); }
};

// A record screen over quarv.teste_form with the handlers a screen may bind.
class RecordScreen : public TCF_DetailGridXE
{
public:
    TDataSource *ds = new TDataSource(this, QStringLiteral("ds"));
    TDBEdit *DBEditNome = new TDBEdit(ClientArea(), QStringLiteral("DBEditNome"));
    TDBEdit *DBEditValor = new TDBEdit(ClientArea(), QStringLiteral("DBEditValor"));
    TDBMemo *DBMemoObs = new TDBMemo(ClientArea(), QStringLiteral("DBMemoObs"));
    TDBGrid *DBGrid1 = new TDBGrid(ClientArea(), QStringLiteral("DBGrid1"));
    TcxGrid *cxGrid = new TcxGrid(ClientArea(), QStringLiteral("cxGrid"));
    TcxGridDBTableView *cxGridDBTV = new TcxGridDBTableView(cxGrid, QStringLiteral("cxGridDBTV"));
    TSpeedButton *B_Extra = new TSpeedButton(ClientArea(), QStringLiteral("B_Extra"));
    TColorSpeedButton *B_Colorido = new TColorSpeedButton(ClientArea(), QStringLiteral("B_Colorido"));
    QList<QObject *> shownBy;

    explicit RecordScreen(db::Query *table)
    {
        auto *box = new QVBoxLayout(ClientArea());
        for (QWidget *w : {static_cast<QWidget *>(DBEditNome), static_cast<QWidget *>(DBEditValor),
                           static_cast<QWidget *>(DBMemoObs), static_cast<QWidget *>(DBGrid1),
                           static_cast<QWidget *>(cxGrid), static_cast<QWidget *>(B_Extra),
                           static_cast<QWidget *>(B_Colorido)})
            box->addWidget(w);
        ds->setDataSet(table);
        DBEditNome->setDataSource(ds);
        DBEditNome->setDataField(QStringLiteral("NOME"));
        DBEditValor->setDataSource(ds);
        DBEditValor->setDataField(QStringLiteral("VALOR"));
        DBMemoObs->setDataSource(ds);
        DBMemoObs->setDataField(QStringLiteral("OBS"));
        DBGrid1->setDataSource(ds);
        cxGridDBTV->setDataSource(ds);
        cxGridDBTV->CreateColumn({.name = QStringLiteral("colNome"), .caption = QStringLiteral("Nome"),
                                  .fieldName = QStringLiteral("NOME"), .width = 100});
        cxGridDBTV->setEditing(true);
        setDefinedActiveControl(DBEditNome);
        OnCreate = [this](QObject *s) { FormCreate(s); };
        OnShow = [this](QObject *s) {
            shownBy << s;
            FormShow(s);
        };
        OnActivate = [this](QObject *s) { FormActivate(s); };
        OnClose = [this](QObject *s, TCloseAction &a) { FormClose(s, a); };
    }
};

class TestFormsDetailGrid : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ModuleSession> m_session;

    void resetTable()
    {
        m_db->exec(QStringLiteral("DELETE FROM quarv.teste_filho; DELETE FROM quarv.teste_form;"
                                  "INSERT INTO quarv.teste_form VALUES (1, 'um', 'linha', 10), (2, 'dois', null, 20);"
                                  "DELETE FROM quarv.usuario_direito;"));
    }

    void setRights(const QString &noInsert, const QString &noUpdate, const QString &noDelete)
    {
        m_db->exec(QStringLiteral("DELETE FROM quarv.usuario_direito;"
                                  "INSERT INTO quarv.usuario_direito (usuario, no_insert, no_update, no_delete) "
                                  "VALUES ('%1', %2, %3, %4)")
                       .arg(TestDb::envValue(QStringLiteral("NEOGRID_PG_USER")), noInsert, noUpdate, noDelete));
    }

    QString serverText(const QString &sql) { return m_db->value(sql).toString(); }

    std::unique_ptr<db::Query> openTable()
    {
        auto q = std::make_unique<db::Query>(Global_Library->DBXConnection);
        q->setSql(QStringList{QStringLiteral("select id, nome, obs, valor from quarv.teste_form order by id")});
        q->open();
        return q;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(QStringLiteral("forms_detail"));
        m_db->exec(QStringLiteral(
            "CREATE TABLE quarv.teste_form (id numeric(8) PRIMARY KEY, nome varchar(40), obs text,"
            "                               valor numeric(10,2) CHECK (valor >= 0));"
            "CREATE TABLE quarv.teste_filho (id numeric(8) PRIMARY KEY,"
            "                                form_id numeric(8) REFERENCES quarv.teste_form);"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON quarv.teste_form, quarv.teste_filho TO quarv_user;"));
        m_session = std::make_unique<ModuleSession>(*m_db);
    }

    void init() { resetTable(); }

    void cleanupTestCase()
    {
        m_session.reset();
        m_db.reset();
    }

    void rightsFromServer_data()
    {
        QTest::addColumn<QString>("row"); // the user's row, empty for none
        QTest::addColumn<bool>("noInsert");
        QTest::addColumn<bool>("noUpdate");
        QTest::addColumn<bool>("noDelete");
        QTest::newRow("no row") << QString() << false << false << false;
        QTest::newRow("nulls") << QStringLiteral("null,null,null") << false << false << false;
        QTest::newRow("ones") << QStringLiteral("1,1,1") << true << true << true;
        QTest::newRow("two grants like zero") << QStringLiteral("2,0,1") << false << false << true;
    }

    // Only 1 denies a right; null (no row, or a null column) and 2 grant it.
    void rightsFromServer()
    {
        QFETCH(QString, row);
        QFETCH(bool, noInsert);
        QFETCH(bool, noUpdate);
        QFETCH(bool, noDelete);
        if (!row.isEmpty()) {
            const QStringList v = row.split(QLatin1Char(','));
            setRights(v[0], v[1], v[2]);
        }
        ScriptedDialogs dialogs;
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        form->NO_Insert = !noInsert;
        form->NO_Update = !noUpdate;
        form->NO_Delete = !noDelete;
        whenShown(form.get(), [&] { form->B_Sair->Click(); });
        form->AlteraRegistro(table.get());
        QCOMPARE(form->NO_Insert, noInsert);
        QCOMPARE(form->NO_Update, noUpdate);
        QCOMPARE(form->NO_Delete, noDelete);
        QCOMPARE(table->state(), db::Query::State::Browse);
    }

    // Without the update right the first activation locks every speed button
    // but B_Sair, every menu item but Sair1, and every plain data grid, by
    // exact kind; closing asks nothing and typed changes are dropped. A later
    // NovoRegistro on the same form gives every control its state back.
    void viewOnlySnapshotAndUndo()
    {
        setRights(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"));
        ScriptedDialogs dialogs;
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        form->Adiciona1->setEnabled(false);
        const QList<QObject *> locked = {form->B_Novo, form->B_Grava, form->B_Extra, form->Novo1, form->Grava1,
                                         form->Adiciona1, form->Modifica1, form->Exclui1};
        auto enabledStates = [&] {
            QList<bool> states;
            for (QObject *o : locked)
                states << o->property("enabled").toBool();
            return states;
        };
        const QList<bool> before = enabledStates();

        whenShown(form.get(), [&] {
            for (QObject *o : locked)
                QVERIFY2(!o->property("enabled").toBool(), qPrintable(o->objectName()));
            QVERIFY(form->B_Sair->isEnabled());
            QVERIFY(form->Sair1->isEnabled());
            QVERIFY(form->B_Colorido->isEnabled());
            QVERIFY(form->DBGrid1->ReadOnly());
            QVERIFY(form->cxGridDBTV->Editing());
            QVERIFY(!form->OnShow);
            QVERIFY(form->DBEditNome->isEnabled() && !form->DBEditNome->isReadOnly());
            QCOMPARE(form->savedObjectsCount(), 1 + locked.size() + 1 /* N1 */ + 1 /* DBGrid1 */);
            form->DBEditNome->setFocus();
            form->DBEditNome->selectAll();
            QTest::keyClicks(form->DBEditNome, QStringLiteral("alterado"));
            form->B_Sair->Click();
        });
        form->AlteraRegistro(table.get());
        QCOMPARE(dialogs.boxes.size(), 0);
        QCOMPARE(table->state(), db::Query::State::Browse);
        QCOMPARE(table->fieldByName(QStringLiteral("nome")).asString(), QStringLiteral("um"));
        QCOMPARE(serverText(QStringLiteral("select nome from quarv.teste_form where id = 1")), QStringLiteral("um"));
        QVERIFY(form->DBGrid1->ReadOnly()); // the snapshot stays until NovoRegistro

        setRights(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
        whenShown(form.get(), [&] {
            QCOMPARE(enabledStates(), before);
            QVERIFY(!form->DBGrid1->ReadOnly());
            QVERIFY(form->OnShow);
            QCOMPARE(form->savedObjectsCount(), 0);
            form->B_Sair->Click();
        });
        form->NovoRegistro(table.get());
        QCOMPARE(enabledStates(), before);
        QCOMPARE(table->recordCount(), 2); // the unposted new row was dropped
        QCOMPARE(dialogs.unexpected(), 0);
    }

    // The ERP's snapshot held 512 controls; this one takes them all and
    // gives them all back.
    void snapshotBeyond512Controls()
    {
        setRights(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"));
        ScriptedDialogs dialogs;
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        auto *holder = new QWidget(form->ClientArea());
        holder->hide();
        QList<TSpeedButton *> many;
        for (int i = 0; i < 600; ++i)
            many << new TSpeedButton(holder, QStringLiteral("B_%1").arg(i));
        auto enabled = [&] {
            int n = 0;
            for (TSpeedButton *b : many)
                n += b->isEnabled() ? 1 : 0;
            return n;
        };
        whenShown(form.get(), [&] {
            QCOMPARE(enabled(), 0);
            QVERIFY(form->savedObjectsCount() > 600);
            form->B_Sair->Click();
        });
        form->AlteraRegistro(table.get());
        setRights(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
        whenShown(form.get(), [&] {
            QCOMPARE(enabled(), 600);
            form->B_Sair->Click();
        });
        form->NovoRegistro(table.get());
    }

    // The consult mode switches off saving and inserting and gives each of
    // the four controls its own earlier state back.
    void consultaRestoresEachControl()
    {
        ScriptedDialogs dialogs;
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        form->B_Grava->setEnabled(false);
        form->Grava1->setEnabled(true);
        form->Novo1->setEnabled(false);
        whenShown(form.get(), [&] {
            QVERIFY(!form->B_Grava->isEnabled());
            QVERIFY(!form->B_Novo->isEnabled());
            QVERIFY(!form->Grava1->isEnabled());
            QVERIFY(!form->Novo1->isEnabled());
            form->B_Sair->Click();
        });
        form->ConsultaRegistro(table.get());
        QVERIFY(!form->B_Grava->isEnabled());
        QVERIFY(form->Grava1->isEnabled());
        QVERIFY(form->B_Novo->isEnabled());
        QVERIFY(!form->Novo1->isEnabled());
        QCOMPARE(table->state(), db::Query::State::Browse);
    }

    void excluiRegistro_data()
    {
        QTest::addColumn<bool>("pergunta");
        QTest::addColumn<int>("retorno");
        QTest::addColumn<int>("userAnswer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("asked, yes") << true << 0 << int(ui::mrYes) << true;
        QTest::newRow("asked, no") << true << int(ui::mrYes) << int(ui::mrNo) << false;
        QTest::newRow("not asked, 6") << false << int(ui::mrYes) << 0 << true;
        QTest::newRow("not asked, 7") << false << int(ui::mrNo) << 0 << false;
        QTest::newRow("not asked, 2") << false << int(ui::mrCancel) << 0 << false;
    }

    void excluiRegistro()
    {
        QFETCH(bool, pergunta);
        QFETCH(int, retorno);
        QFETCH(int, userAnswer);
        QFETCH(bool, deleted);
        ScriptedDialogs dialogs;
        if (pergunta)
            dialogs.answer(userAnswer);
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        form->ExcluiRegistro(table.get(), pergunta, retorno);

        QCOMPARE(dialogs.boxes.size(), pergunta ? 1 : 0);
        if (pergunta) {
            QCOMPARE(dialogs.boxes[0].text, QStringLiteral("Deseja excluir registro?"));
            // Enter answers "Não": a deletion needs the deliberate "Sim".
            QCOMPARE(dialogs.boxes[0].buttons, ui::Buttons::YesNoDefaultNo);
        }
        QCOMPARE(m_db->value(QStringLiteral("select count(*) from quarv.teste_form where id = 1")).toInt(),
                 deleted ? 0 : 1);
        QCOMPARE(table->recordCount(), deleted ? 1 : 2);
        QVERIFY(!table->updatesPending());
        QVERIFY(!Global_Library->DBXConnection->inTransaction());
    }

    // A delete the server refuses is rolled back, the row is back in the
    // query, and the error reaches the caller.
    void excluiRegistroFailure()
    {
        m_db->exec(QStringLiteral("INSERT INTO quarv.teste_filho VALUES (1, 1)"));
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        QVERIFY_THROWS_EXCEPTION(db::DbError, form->ExcluiRegistro(table.get(), false, ui::mrYes));
        QVERIFY(!Global_Library->DBXConnection->inTransaction());
        QCOMPARE(table->recordCount(), 2);
        QVERIFY(!table->updatesPending());
        QCOMPARE(m_db->value(QStringLiteral("select count(*) from quarv.teste_form")).toInt(), 2);
    }

    // A save the server refuses is rolled back and leaves the form open with
    // the row in edit state; a corrected save then goes through and closes.
    void failingGravaKeepsEditState()
    {
        ScriptedDialogs dialogs;
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        dialogs.answer(ui::mrOk); // the error box
        whenShown(form.get(), [&] {
            table->fieldByName(QStringLiteral("valor")).setValue(-1);
            QTest::mouseClick(form->B_Grava, Qt::LeftButton);
            QVERIFY(form->isVisible());
            QCOMPARE(table->state(), db::Query::State::Edit);
            QVERIFY(!Global_Library->DBXConnection->inTransaction());
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(dialogs.boxes[0].type, ui::MsgType::Error);
            QCOMPARE(serverText(QStringLiteral("select valor::text from quarv.teste_form where id = 1")),
                     QStringLiteral("10.00"));
            table->fieldByName(QStringLiteral("valor")).setValue(5);
            QTest::mouseClick(form->B_Grava, Qt::LeftButton);
        });
        form->AlteraRegistro(table.get());
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(serverText(QStringLiteral("select valor::text from quarv.teste_form where id = 1")),
                 QStringLiteral("5.00"));
        QVERIFY(!table->updatesPending());
    }

    void closePrompt_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("onServer");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("yes saves") << int(ui::mrYes) << QStringLiteral("novo") << false;
        QTest::newRow("no discards") << int(ui::mrNo) << QStringLiteral("um") << false;
        QTest::newRow("cancel stays") << int(ui::mrCancel) << QStringLiteral("um") << true;
    }

    // Closing with a typed change asks "Dados alterados. Deseja gravar o
    // registro?"; Yes saves, No drops, Cancel keeps the form and the edit.
    void closePrompt()
    {
        QFETCH(int, answer);
        QFETCH(QString, onServer);
        QFETCH(bool, staysOpen);
        ScriptedDialogs dialogs;
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        dialogs.answer(answer);
        whenShown(form.get(), [&] {
            QCOMPARE(QApplication::focusWidget(), form->DBEditNome); // FirstTabField
            form->DBEditNome->selectAll();
            QTest::keyClicks(form->DBEditNome, QStringLiteral("novo"));
            QTest::keyClick(form->DBEditNome, Qt::Key_F4, Qt::ControlModifier); // Sair1 is not bound here
            QVERIFY(form->isVisible());
            form->B_Sair->Click();
            QCOMPARE(form->isVisible(), staysOpen);
            if (staysOpen) {
                QCOMPARE(form->DBEditNome->text(), QStringLiteral("novo"));
                QCOMPARE(table->state(), db::Query::State::Edit);
                dialogs.answer(ui::mrNo);
                form->B_Sair->Click();
            }
        });
        form->AlteraRegistro(table.get());
        QCOMPARE(dialogs.boxes.first().text, QStringLiteral("Dados alterados. Deseja gravar o registro?"));
        QCOMPARE(dialogs.boxes.first().buttons, ui::Buttons::YesNoCancel);
        QCOMPARE(serverText(QStringLiteral("select nome from quarv.teste_form where id = 1")), onServer);
        QCOMPARE(table->state(), db::Query::State::Browse);
        QCOMPARE(dialogs.unexpected(), 0);
    }

    // After a successful "&Grava" nothing is left to ask about.
    void gravaClosesWithoutPrompt()
    {
        ScriptedDialogs dialogs;
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        whenShown(form.get(), [&] {
            form->DBMemoObs->setFocus();
            form->DBMemoObs->moveCursor(QTextCursor::End);
            QTest::keyClicks(form->DBMemoObs, QStringLiteral(" mais"));
            form->B_Grava->Click();
        });
        form->AlteraRegistro(table.get());
        QCOMPARE(dialogs.boxes.size(), 0);
        QVERIFY(!form->isVisible());
        QCOMPARE(serverText(QStringLiteral("select obs from quarv.teste_form where id = 1")),
                 QStringLiteral("linha mais"));
    }

    // "&Novo" saves the row, starts a new one and runs the show handler
    // again with the button as sender; the form stays open.
    void novoSavesAndStartsAnother()
    {
        ScriptedDialogs dialogs;
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        whenShown(form.get(), [&] {
            QCOMPARE(table->state(), db::Query::State::Insert);
            table->fieldByName(QStringLiteral("id")).setValue(3);
            table->fieldByName(QStringLiteral("nome")).setValue(QStringLiteral("tres"));
            form->B_Novo->Click();
            QVERIFY(form->isVisible());
            QCOMPARE(table->state(), db::Query::State::Insert);
            QCOMPARE(form->shownBy.last(), form->B_Novo);
            form->B_Sair->Click();
        });
        form->NovoRegistro(table.get());
        QCOMPARE(serverText(QStringLiteral("select nome from quarv.teste_form where id = 3")), QStringLiteral("tres"));
        QCOMPARE(table->state(), db::Query::State::Browse);
        QCOMPARE(dialogs.boxes.size(), 0);
    }

    // "&Grava" with a focused edit whose exit handler refuses: the typed text
    // reaches the row but nothing is posted, the form stays open and the
    // focus is back in the edit, which has its handler again.
    void executaOnExitWithAbortingHandler()
    {
        ScriptedDialogs dialogs;
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        int checks = 0;
        form->DBEditValor->OnExit = [&](QObject *sender) {
            ++checks;
            QCOMPARE(sender, form->DBEditValor);
            if (table->fieldByName(QStringLiteral("valor")).asFloat() > 100)
                throw db::Abort();
        };
        whenShown(form.get(), [&] {
            form->DBEditValor->setFocus();
            form->DBEditValor->selectAll();
            QTest::keyClicks(form->DBEditValor, QStringLiteral("500"));
            QTest::mouseClick(form->B_Grava, Qt::LeftButton);
            QCoreApplication::processEvents();
            QCOMPARE(checks, 1);
            QVERIFY(form->isVisible());
            QCOMPARE(table->state(), db::Query::State::Edit);
            QVERIFY(!table->updatesPending());
            QCOMPARE(table->fieldByName(QStringLiteral("valor")).asString(), QStringLiteral("500"));
            QCOMPARE(QApplication::focusWidget(), form->DBEditValor);
            QVERIFY(form->DBEditValor->OnExit);
            form->DBEditValor->selectAll();
            QTest::keyClicks(form->DBEditValor, QStringLiteral("50"));
            QTest::mouseClick(form->B_Grava, Qt::LeftButton);
        });
        form->AlteraRegistro(table.get());
        QCOMPARE(checks, 2);
        QCOMPARE(dialogs.boxes.size(), 0);
        QCOMPARE(serverText(QStringLiteral("select valor::text from quarv.teste_form where id = 1")),
                 QStringLiteral("50.00"));
    }

    void cliqueTitulo_data()
    {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("expected");
        const QString select = QStringLiteral("select id, nome as \"a\"\"b\" from quarv.teste_form");
        const QString where = QStringLiteral("/* Clausula WHERE */");
        const QString order = QStringLiteral("/* Clausula ORDER BY */");
        QTest::newRow("first click adds both markers")
            << QStringList{select} << QStringList{QStringLiteral("id")}
            << QStringList{select, where, order, QStringLiteral("ORDER BY \"id\"")};
        QTest::newRow("second click replaces the ordering")
            << QStringList{select} << QStringList{QStringLiteral("id"), QStringLiteral("a\"b")}
            << QStringList{select, where, order, QStringLiteral("ORDER BY \"a\"\"b\"")};
        QTest::newRow("marker on line 0 counts as absent")
            << QStringList{order + QLatin1Char(' ') + select} << QStringList{QStringLiteral("id")}
            << QStringList{order + QLatin1Char(' ') + select, where, order, QStringLiteral("ORDER BY \"id\"")};
        QTest::newRow("existing where kept")
            << QStringList{select, where, QStringLiteral("where id > 0"), order, QStringLiteral("ORDER BY 1")}
            << QStringList{QStringLiteral("a\"b")}
            << QStringList{select, where, QStringLiteral("where id > 0"), order, QStringLiteral("ORDER BY \"a\"\"b\"")};
    }

    void cliqueTitulo()
    {
        QFETCH(QStringList, sql);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, expected);
        auto list = std::make_unique<db::Query>(Global_Library->DBXConnection);
        list->setSql(sql);
        list->open();
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        TDataSource source;
        source.setDataSet(list.get());
        form->DBGrid1->setDataSource(&source);
        for (const QString &name : clicks) {
            TColumn *column = nullptr;
            for (TColumn *c : form->DBGrid1->Columns())
                if (c->FieldName() == name)
                    column = c;
            QVERIFY2(column, qPrintable(name));
            form->CliqueTitulo(column);
        }
        QCOMPARE(list->sql(), expected);
        QVERIFY(list->isActive());
        QCOMPARE(list->recordCount(), 2);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // A reopen that fails still gives the cursor back and raises the error.
    void cliqueTituloFailureRestoresCursor()
    {
        auto list = std::make_unique<db::Query>(Global_Library->DBXConnection);
        list->setSql(QStringList{QStringLiteral("select id from quarv.teste_form order by id")});
        list->open();
        auto table = openTable();
        std::unique_ptr<RecordScreen> form(createForm<RecordScreen>(table.get()));
        TDataSource source;
        source.setDataSet(list.get());
        form->DBGrid1->setDataSource(&source);
        QVERIFY_THROWS_EXCEPTION(db::DbError, form->CliqueTitulo(form->DBGrid1->Columns().first()));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(TestFormsDetailGrid)
#include "test_forms_detailgrid.moc"
