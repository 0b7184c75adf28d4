// The base and single forms: Enter navigation, the update-flag operations,
// the single form's menu, and the data-aware edit's refusal of a value that
// does not fit its field.

#include "support/ScriptedDialogs.h"
#include "support/ShownText.h"
#include "support/TestDb.h"

#include "data/U_Global_Library.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/C_DetailGridXE.h"
#include "forms/C_Global_FormXE.h"
#include "forms/C_Single_FormXE.h"
#include "widgets/DataControls.h"
#include "widgets/DateEdit.h"
#include "widgets/Grids.h"
#include "QtCompat.h"

#include <QApplication>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using Flags = db::ProviderFlags;
constexpr auto U = db::ProviderFlag::InUpdate;
constexpr auto W = db::ProviderFlag::InWhere;
constexpr auto K = db::ProviderFlag::InKey;

Q_DECLARE_METATYPE(Flags)

class TestFormsGlobal : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ModuleSession> m_session;

    std::unique_ptr<db::Query> openQuery(const QString &sql)
    {
        auto q = std::make_unique<db::Query>(Global_Library->DBXConnection);
        q->setSql(QStringList{sql});
        q->open();
        return q;
    }

    // Shows a form without a modal loop and waits until it has the focus.
    static void showActive(TForm *form)
    {
        form->Show();
        QVERIFY(QTest::qWaitForWindowActive(form));
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(QStringLiteral("forms_global"));
        m_db->exec(QStringLiteral(
            "CREATE TABLE quarv.teste_form (id numeric(8) PRIMARY KEY, nome varchar(40), valor numeric(10,2),"
            "                               ativo numeric(1));"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON quarv.teste_form TO quarv_user;"
            "INSERT INTO quarv.teste_form VALUES (1, 'um', 1.5, 1), (2, 'dois', 2, null);"));
        m_session = std::make_unique<ModuleSession>(*m_db);
    }

    void cleanupTestCase()
    {
        m_session.reset();
        m_db.reset();
    }

    void enterMovesToNextControl_data()
    {
        QTest::addColumn<bool>("recordForm");
        QTest::addColumn<bool>("memoKeepsEnter");
        QTest::newRow("base form") << false << false;
        QTest::newRow("record form") << true << true;
    }

    // Enter in an edit goes to the next control and never reaches the edit;
    // in a memo it does the same on the base form and is a line break on the
    // record form.
    void enterMovesToNextControl()
    {
        QFETCH(bool, recordForm);
        QFETCH(bool, memoKeepsEnter);
        ScriptedDialogs dialogs;
        std::unique_ptr<TCF_Global_FormXE> form(recordForm ? createForm<TCF_DetailGridXE>()
                                                           : createForm<TCF_Global_FormXE>());
        auto *box = new QVBoxLayout(form->ClientArea());
        auto *first = new TEdit(form->ClientArea(), QStringLiteral("first"));
        auto *memo = new TMemo(form->ClientArea(), QStringLiteral("memo"));
        auto *last = new TEdit(form->ClientArea(), QStringLiteral("last"));
        box->addWidget(first);
        box->addWidget(memo);
        box->addWidget(last);
        QString seenByEdit;
        first->OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) {
            seenByEdit += QString::number(key);
        };
        showActive(form.get());

        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), memo);
        QVERIFY2(seenByEdit.isEmpty(), "Enter reached the edit");

        QTest::keyClicks(memo, QStringLiteral("ab"));
        QTest::keyClick(memo, Qt::Key_Return);
        if (memoKeepsEnter) {
            QCOMPARE(QApplication::focusWidget(), memo);
            QCOMPARE(memo->toPlainText(), QStringLiteral("ab\n"));
        } else {
            QCOMPARE(QApplication::focusWidget(), last);
            QCOMPARE(memo->toPlainText(), QStringLiteral("ab"));
        }
        QCOMPARE(dialogs.unexpected(), 0);
    }

    void enterMovesGridColumn_data()
    {
        QTest::addColumn<bool>("recordForm");
        QTest::newRow("base form") << false;
        QTest::newRow("record form") << true;
    }

    // Enter in a data grid selects the next column of the same row, and the
    // first one after the last; the grid keeps the focus.
    void enterMovesGridColumn()
    {
        QFETCH(bool, recordForm);
        std::unique_ptr<TCF_Global_FormXE> form(recordForm ? createForm<TCF_DetailGridXE>()
                                                           : createForm<TCF_Global_FormXE>());
        auto query = openQuery(QStringLiteral("select id, nome, valor from quarv.teste_form order by id"));
        TDataSource source;
        source.setDataSet(query.get());
        auto *grid = new TDBGrid(form->ClientArea(), QStringLiteral("DBGrid1"));
        (new QVBoxLayout(form->ClientArea()))->addWidget(grid);
        grid->setDataSource(&source);
        showActive(form.get());
        query->moveTo(1);
        grid->setFocus();
        grid->setSelectedIndex(0);

        const QList<int> expected = {1, 2, 0, 1};
        for (int column : expected) {
            QTest::keyClick(grid, Qt::Key_Return);
            QCOMPARE(grid->SelectedIndex(), column);
            QCOMPARE(query->recNo(), 1);
            QCOMPARE(QApplication::focusWidget(), grid);
        }
    }

    void setFlagKey_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<Flags>("codigo");
        QTest::addColumn<Flags>("razao");
        QTest::addColumn<Flags>("uf");

        // Before each case: CODIGO_EMPRESA and RAZAO_SOCIAL {U,W}, UF {U,W,K}.
        QTest::newRow("one key") << QStringList{QStringLiteral("CODIGO_EMPRESA")} << (U | W | K) << Flags(U)
                                 << (U | K);
        QTest::newRow("no key") << QStringList{} << (U | W) << (U | W) << (U | W | K);
        QTest::newRow("unknown key") << QStringList{QStringLiteral("NAO_EXISTE")} << Flags(U) << Flags(U)
                                     << (U | K);
        QTest::newRow("other case is another name")
            << QStringList{QStringLiteral("Codigo_Empresa")} << Flags(U) << Flags(U) << (U | K);
        QTest::newRow("two keys keep in-where")
            << QStringList{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL")} << (U | W | K)
            << (U | W | K) << (U | K);
    }

    void setFlagKey()
    {
        QFETCH(QStringList, keys);
        QFETCH(Flags, codigo);
        QFETCH(Flags, razao);
        QFETCH(Flags, uf);
        std::unique_ptr<TCF_Global_FormXE> form(createForm<TCF_Global_FormXE>());
        auto q = openQuery(QStringLiteral("select codigo_empresa, razao_social, uf from quarv_fis.empresa"));
        q->fieldByName(QStringLiteral("CODIGO_EMPRESA")).setProviderFlags(U | W);
        q->fieldByName(QStringLiteral("RAZAO_SOCIAL")).setProviderFlags(U | W);
        q->fieldByName(QStringLiteral("UF")).setProviderFlags(U | W | K);

        form->SetFlagKey(q.get(), keys);

        QCOMPARE(q->fieldByName(QStringLiteral("CODIGO_EMPRESA")).providerFlags(), codigo);
        QCOMPARE(q->fieldByName(QStringLiteral("RAZAO_SOCIAL")).providerFlags(), razao);
        QCOMPARE(q->fieldByName(QStringLiteral("UF")).providerFlags(), uf);
    }

    void setFlagField_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Flags>("flags");
        QTest::addColumn<bool>("raises");
        QTest::addColumn<QStringList>("changed");

        QTest::newRow("empty set") << QStringList{QStringLiteral("razao_social"), QStringLiteral("uf")} << Flags()
                                   << false << QStringList{QStringLiteral("razao_social"), QStringLiteral("uf")};
        QTest::newRow("key set") << QStringList{QStringLiteral("uf")} << (U | W | K) << false
                                 << QStringList{QStringLiteral("uf")};
        QTest::newRow("missing name after a good one")
            << QStringList{QStringLiteral("uf"), QStringLiteral("nao_existe"), QStringLiteral("razao_social")}
            << Flags() << true << QStringList{QStringLiteral("uf")};
    }

    // Each named field gets exactly the flags and stops being required; a
    // missing name raises the data layer's error after the fields before it.
    void setFlagField()
    {
        QFETCH(QStringList, names);
        QFETCH(Flags, flags);
        QFETCH(bool, raises);
        QFETCH(QStringList, changed);
        std::unique_ptr<TCF_Global_FormXE> form(createForm<TCF_Global_FormXE>());
        auto q = openQuery(QStringLiteral("select codigo_empresa, razao_social, uf from quarv_fis.empresa"));
        for (int i = 0; i < q->fieldCount(); ++i) {
            q->field(i).setProviderFlags(U | W);
            q->field(i).setRequired(true);
        }

        bool raised = false;
        try {
            form->SetFlagField(q.get(), names, flags);
        } catch (const db::FieldNotFound &) {
            raised = true;
        }

        QCOMPARE(raised, raises);
        for (int i = 0; i < q->fieldCount(); ++i) {
            const db::Field &f = q->field(i);
            const bool isChanged = changed.contains(f.fieldName(), Qt::CaseInsensitive);
            QCOMPARE(f.providerFlags(), isChanged ? flags : (U | W));
            QCOMPARE(f.required(), !isChanged);
        }
    }

    // A post no longer demands a value for a field made optional.
    void setFlagFieldLetsPostWithoutValue()
    {
        std::unique_ptr<TCF_Global_FormXE> form(createForm<TCF_Global_FormXE>());
        auto q = openQuery(QStringLiteral("select id, nome from quarv.teste_form"));
        q->fieldByName(QStringLiteral("nome")).setRequired(true);
        q->append();
        q->fieldByName(QStringLiteral("id")).setValue(9);
        QVERIFY_THROWS_EXCEPTION(db::DbError, q->post());
        form->SetFlagField(q.get(), {QStringLiteral("nome")}, Flags());
        q->post();
        QCOMPARE(q->state(), db::Query::State::Browse);
    }

    // Without a filter panel the single form's menu shows only the separator
    // and "&Sair"; F9 and F10 then do nothing. With one, they run its two
    // handlers.
    void singleFormMenu()
    {
        std::unique_ptr<TCF_Single_FormXE> plain(createForm<TCF_Single_FormXE>());
        QStringList shown;
        for (QAction *a : plain->Main_PopupMenu->menu()->actions())
            if (a->isVisible())
                shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(shown, (QStringList{QStringLiteral("-"), QStringLiteral("&Sair\tCtrl+F4")}));

        struct WithFilter : TCF_Single_FormXE
        {
            TFilterPanel *panel = new TFilterPanel(ClientArea(), QStringLiteral("FilterPanel1"));
        };
        QStringList ran;
        // The menu items take the panel's handlers when the form is created.
        std::unique_ptr<WithFilter> filtered(new WithFilter);
        filtered->panel->BtnSearch->OnClick = [&](QObject *) { ran << QStringLiteral("search"); };
        filtered->panel->BtnClear->OnClick = [&](QObject *) { ran << QStringLiteral("clear"); };
        filtered->AfterConstruction();
        filtered->panel->BtnSearch->OnClick = [&](QObject *) { ran << QStringLiteral("too late"); };

        QVERIFY(filtered->Localizar->isVisible());
        QVERIFY(filtered->LimparFiltro->isVisible());
        showActive(plain.get());
        QTest::keyClick(plain.get(), Qt::Key_F9);
        QTest::keyClick(plain.get(), Qt::Key_F10);
        QVERIFY(plain->isVisible());
        showActive(filtered.get());
        QTest::keyClick(filtered.get(), Qt::Key_F9);
        QTest::keyClick(filtered.get(), Qt::Key_F10);
        QCOMPARE(ran, (QStringList{QStringLiteral("search"), QStringLiteral("clear")}));
    }

    // Ctrl+F4 runs whatever B_Sair carries: by default the form closes; with
    // another handler on B_Sair, that handler.
    void singleFormCtrlF4ClicksBSair()
    {
        std::unique_ptr<TCF_Single_FormXE> form(createForm<TCF_Single_FormXE>());
        auto *edit = new TEdit(form->ClientArea(), QStringLiteral("Edit1"));
        whenShown(form.get(), [&] {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier);
        });
        QCOMPARE(form->ShowModal(), int(ui::mrCancel));

        int clicks = 0;
        form->B_Sair->OnClick = [&](QObject *) { ++clicks; };
        showActive(form.get());
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier);
        QCOMPARE(clicks, 1);
        QVERIFY(form->isVisible());
    }

    void dataAwareEditRefusesText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("letters") << QStringLiteral("abc") << false << QStringLiteral("1.5");
        QTest::newRow("two separators") << QStringLiteral("1.2.3") << false << QStringLiteral("1.5");
        QTest::newRow("number") << QStringLiteral("12") << true << QStringLiteral("12");
        QTest::newRow("empty is null") << QString() << true << QString();
    }

    // A text that is no number is refused with a warning naming it: the focus
    // stays in the edit and the field keeps its value. A number is written.
    void dataAwareEditRefusesText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        ScriptedDialogs dialogs;
        auto q = openQuery(QStringLiteral("select id, nome, valor from quarv.teste_form where id = 1"));
        TDataSource source;
        source.setDataSet(q.get());
        std::unique_ptr<TCF_Global_FormXE> form(createForm<TCF_Global_FormXE>());
        auto *box = new QVBoxLayout(form->ClientArea());
        auto *valor = new TDBEdit(form->ClientArea(), QStringLiteral("DBEditValor"));
        auto *nome = new TDBEdit(form->ClientArea(), QStringLiteral("DBEditNome"));
        box->addWidget(valor);
        box->addWidget(nome);
        valor->setDataSource(&source);
        valor->setDataField(QStringLiteral("VALOR"));
        nome->setDataSource(&source);
        nome->setDataField(QStringLiteral("NOME"));
        showActive(form.get());
        valor->setFocus();
        valor->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(valor, Qt::Key_Delete);
        else
            QTest::keyClicks(valor, typed);
        if (!accepted)
            dialogs.answer(ui::mrOk);

        QTest::keyClick(valor, Qt::Key_Tab);
        QCoreApplication::processEvents();

        const db::Field &field = q->fieldByName(QStringLiteral("VALOR"));
        QCOMPARE(field.isNull() ? QString() : field.value().toString(), stored);
        if (accepted) {
            QCOMPARE(dialogs.boxes.size(), 0);
            QCOMPARE(QApplication::focusWidget(), nome);
        } else {
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(dialogs.boxes[0].type, ui::MsgType::Warning);
            QVERIFY2(dialogs.boxes[0].text.contains(typed) && dialogs.boxes[0].text.contains(QStringLiteral("valor")),
                     qPrintable(dialogs.boxes[0].text));
            QCOMPARE(QApplication::focusWidget(), valor);
            QCOMPARE(valor->text(), typed);
        }
        QCOMPARE(m_db->value(QStringLiteral("select valor::text from quarv.teste_form where id = 1")).toString(),
                 QStringLiteral("1.50"));
    }

    void checkBoxColumn_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("afterClick"); // row 2's flag on the server
        QTest::newRow("editable posts at once") << true << QStringLiteral("1");
        QTest::newRow("read-only grid") << false << QString();
    }

    // A check-box column shows "1" checked and "0" or null unchecked; a click
    // in an editable one writes the checked value and posts the row at once.
    void checkBoxColumn()
    {
        QFETCH(bool, editing);
        QFETCH(QString, afterClick);
        m_db->exec(QStringLiteral("UPDATE quarv.teste_form SET ativo = CASE id WHEN 1 THEN 1 END"));
        auto q = openQuery(QStringLiteral("select id, nome, ativo from quarv.teste_form order by id"));
        int posts = 0;
        q->afterPost = [&](db::Query &self) {
            ++posts;
            self.applyUpdates();
            self.commitUpdates();
        };
        TDataSource source;
        source.setDataSet(q.get());
        std::unique_ptr<TCF_Global_FormXE> form(createForm<TCF_Global_FormXE>());
        auto *grid = new TcxGrid(form->ClientArea(), QStringLiteral("cxGrid"));
        (new QVBoxLayout(form->ClientArea()))->addWidget(grid);
        auto *view = new TcxGridDBTableView(grid, QStringLiteral("cxGridDBTV"));
        view->CreateColumn({.name = QStringLiteral("colNome"), .caption = QStringLiteral("Nome"),
                            .fieldName = QStringLiteral("NOME"), .width = 200});
        view->CreateColumn({.name = QStringLiteral("colAtivo"), .caption = QStringLiteral("Ativo"),
                            .fieldName = QStringLiteral("ATIVO"), .width = 40, .kind = ui::ColumnKind::CheckBox,
                            .editable = true, .immediatePost = true});
        view->setEditing(editing);
        view->setColumnAutoWidth(true);
        view->setDataSource(&source);
        showActive(form.get());

        QAbstractItemModel *model = view->model();
        QCOMPARE(model->data(model->index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model->data(model->index(1, 1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(view->columnWidth(0) + view->columnWidth(1), view->viewport()->width());

        const QRect cell = view->visualRect(model->index(1, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(posts, editing ? 1 : 0);
        QCOMPARE(q->state(), db::Query::State::Browse);
        QCOMPARE(m_db->value(QStringLiteral("select ativo::text from quarv.teste_form where id = 2")).toString(),
                 afterClick);
        QCOMPARE(model->data(model->index(1, 1), Qt::CheckStateRole).toInt(),
                 int(editing ? Qt::Checked : Qt::Unchecked));
    }

    void dateEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a date") << QStringLiteral("31/12/2024") << QDate(2024, 12, 31) << false;
        QTest::newRow("cleared") << QString() << QDate() << false;
        QTest::newRow("31 February") << QStringLiteral("31/02/2024") << QDate(2024, 3, 1) << true;
        QTest::newRow("no separators") << QStringLiteral("01032024") << QDate(2024, 3, 1) << true;
    }

    // A typed date is taken when the edit loses the focus; an empty edit
    // holds no date; a text that is no date is refused with a warning that
    // names it, the focus stays in the edit with the text as typed, and the
    // edit keeps its date.
    void dateEdit()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(bool, refused);
        ScriptedDialogs dialogs;
        if (refused)
            dialogs.answer(ui::mrOk);
        std::unique_ptr<TCF_Global_FormXE> form(createForm<TCF_Global_FormXE>());
        auto *box = new QVBoxLayout(form->ClientArea());
        auto *edit = new TcxDateEdit(form->ClientArea(), QStringLiteral("cxDateEdit1"));
        auto *next = new TEdit(form->ClientArea(), QStringLiteral("Edit1"));
        box->addWidget(edit);
        box->addWidget(next);
        edit->setDate(QDate(2024, 3, 1));
        showActive(form.get());
        edit->setFocus();
        QVERIFY(edit->hasFocus());
        edit->editor()->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(edit->editor(), Qt::Key_Delete);
        else
            QTest::keyClicks(edit->editor(), typed);
        QTest::keyClick(edit->editor(), Qt::Key_Return); // Enter moves on and takes the date
        QCOMPARE(edit->Date(), date);
        if (refused) {
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(dialogs.boxes.first().type, ui::MsgType::Warning);
            QVERIFY2(dialogs.boxes.first().text.contains(QLatin1Char('\'') + typed + QLatin1Char('\'')),
                     qPrintable(dialogs.boxes.first().text));
            QTRY_COMPARE(QApplication::focusWidget(), edit->editor());
            QCOMPARE(edit->editor()->text(), typed);
            // Taken from code, the refusal reaches the caller.
            dialogs.answer(ui::mrOk);
            QVERIFY_THROWS_EXCEPTION(db::Abort, edit->PostEditValue());
            QCOMPARE(dialogs.boxes.size(), 2);
        } else {
            QCOMPARE(dialogs.boxes.size(), 0);
            QCOMPARE(QApplication::focusWidget(), next);
            QCOMPARE(edit->editor()->text(), date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
        }
    }

    // A click on a tool bar button leaves the focus where it is, as the
    // ERP's speed buttons do: the focused edit runs no exit step.
    void toolBarButtonsTakeNoFocus()
    {
        std::unique_ptr<TCF_Single_FormXE> form(createForm<TCF_Single_FormXE>());
        auto *edit = new TDBEdit(form->ClientArea(), QStringLiteral("DBEdit1"));
        (new QVBoxLayout(form->ClientArea()))->addWidget(edit);
        auto *glyphButton = new TcxButton(form->ToolBar1, QStringLiteral("cxButton1"));
        form->ToolBar1->addControl(glyphButton);
        int exits = 0;
        int clicks = 0;
        edit->OnExit = [&](QObject *) { ++exits; };
        form->B_Sair->OnClick = [&](QObject *) { ++clicks; };
        glyphButton->OnClick = [&](QObject *) { ++clicks; };
        showActive(form.get());
        edit->setFocus();
        QTest::mouseClick(form->B_Sair, Qt::LeftButton);
        QTest::mouseClick(glyphButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(clicks, 2);
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(exits, 0);
    }

    // Labels and button hints show their text as it is: a text that looks
    // like HTML is no markup and loads nothing.
    void labelsAndHintsArePlainText()
    {
        const QString text = QStringLiteral("<img src=\"/nao/existe.png\"> <b>negrito</b>");
        TLabel label(nullptr, QStringLiteral("Label1"), text);
        QCOMPARE(label.textFormat(), Qt::PlainText);
        TSpeedButton button(nullptr, QStringLiteral("B_Teste"));
        button.setHint(text);
        QCOMPARE(button.Hint(), text);
        const ShownText shown = shownAsQtShows(button.toolTip());
        QCOMPARE(shown.loads, 0);
        QCOMPARE(shown.text, text);
    }

    // The calendar's two buttons: today, and no date.
    void dateEditButtons()
    {
        TcxDateEdit edit(nullptr, QStringLiteral("cxDateEdit1"));
        edit.setDate(QDate(2020, 1, 1));
        edit.DropDown();
        edit.findChild<QPushButton *>(QStringLiteral("cxDateEdit1_today"))->click();
        QCOMPARE(edit.Date(), QDate::currentDate());
        edit.DropDown();
        edit.findChild<QPushButton *>(QStringLiteral("cxDateEdit1_clear"))->click();
        QVERIFY(!edit.Date().isValid());
        QVERIFY(edit.editor()->text().isEmpty());
    }
};

QTEST_MAIN(TestFormsGlobal)
#include "test_forms_global.moc"
