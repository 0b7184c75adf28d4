// The global search dialog: its statement lines, searching with the three
// letter-case modes and every operator, sorting by a column title, the
// single-list style, a failing search, and the order in which LibExit
// releases the module-wide dialogs.

#include "support/ScriptedDialogs.h"
#include "support/TestDb.h"

#include "data/U_Global_Library.h"
#include "db/Query.h"
#include "forms/C_PesquisaGlobal7.h"
#include "forms/C_PesquisaGlobalXE.h"
#include "host/ModuleLifecycle.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

const QString Sql = QStringLiteral(
    "select codigo \"Código\", nome \"Nome\", 'x' \"RowId\" from quarv.teste_pesquisa");
const QString WhereMarker = QStringLiteral("/* Clausula WHERE */");
const QString OrderMarker = QStringLiteral("/* Clausula ORDER BY */");

int lineCount(const QStringList &lines, const QString &start)
{
    int n = 0;
    for (const QString &l : lines)
        n += l.startsWith(start) ? 1 : 0;
    return n;
}

} // namespace

class TestSearchDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ModuleSession> m_session;
    std::unique_ptr<TF_PesquisaGlobalXE> m_dialog;

    // Types the value into the search field and presses Enter there.
    void search(const QString &column, const QString &op, const QString &mode, const QString &value)
    {
        TF_PesquisaGlobalXE *d = m_dialog.get();
        d->ComboBox1->setCurrentText(column);
        d->ComboBox2->setCurrentText(op);
        (mode == QLatin1String("upper")   ? d->RadioMaiuscula
         : mode == QLatin1String("lower") ? d->RadioMinuscula
                                          : d->RadioIdentico)
            ->setChecked(true);
        d->Word_Search->setFocus();
        d->Word_Search->clear();
        bool ascii = true;
        for (QChar c : value)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(d->Word_Search, value);
        else
            d->Word_Search->insert(value); // QTest types ASCII only
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(QStringLiteral("search"));
        m_db->exec(QStringLiteral(
            "CREATE TABLE quarv.teste_pesquisa (codigo numeric(6) PRIMARY KEY, nome varchar(40));"
            "GRANT SELECT ON quarv.teste_pesquisa TO quarv_user;"
            "INSERT INTO quarv.teste_pesquisa VALUES (1, 'BANANA'), (2, 'BALA'), (3, 'Açúcar Cristal'),"
            " (4, 'O''BRIEN'), (5, '100% ALGODÃO'), (6, '1000 PEÇAS'), (7, 'CAFÉ'), (8, NULL);"
            "CREATE SEQUENCE quarv.teste_marca; GRANT USAGE, SELECT ON quarv.teste_marca TO quarv_user;"));
        m_session = std::make_unique<ModuleSession>(*m_db);
    }
    // A dialog of the case's own: what the user leaves in the search bar
    // stays from one Open to the next, and no case sees another's.
    void init()
    {
        m_dialog.reset(createForm<TF_PesquisaGlobalXE>(*Global_Library->DBXConnection));
    }
    void cleanup()
    {
        m_dialog.reset();
    }

    void cleanupTestCase()
    {
        m_dialog.reset();
        m_session.reset();
        m_db.reset();
    }

    // The caller's statement is wrapped in lines with the two markers; the
    // column list leaves out ROWID, which the grid hides too.
    void statementLines()
    {
        ScriptedDialogs dialogs;
        TF_PesquisaGlobalXE *d = m_dialog.get();
        QStringList lines;
        QStringList columns;
        whenShown(d, [&] {
            lines = d->query->sql();
            for (int i = 0; i < d->ComboBox1->count(); ++i)
                columns << d->ComboBox1->itemText(i);
            QCOMPARE(d->ComboBox1->currentText(), QStringLiteral("Nome"));
            QCOMPARE(d->ComboBox2->currentText(), QStringLiteral("Iniciado"));
            QVERIFY(d->DBGrid1->isColumnHidden(2));
            QVERIFY(!d->DBGrid1->isColumnHidden(1));
            QCOMPARE(QApplication::focusWidget(), d->Word_Search);
            QVERIFY(!d->B_Localiza->isEnabled());
            QCOMPARE(d->query->recordCount(), 8);
            d->B_Cancela->Click();
        });
        const QVariant result = d->Open(Sql, 1, 2, 1, TF_PesquisaGlobalXE::pgWordSearch, QStringLiteral(" Nome "));
        QVERIFY(result.isNull());
        QCOMPARE(lines, (QStringList{QStringLiteral("SELECT * FROM ("), Sql, QStringLiteral(") pesquisa"),
                                     WhereMarker, OrderMarker, QStringLiteral("ORDER BY \"Nome\"")}));
        QCOMPARE(columns, (QStringList{QStringLiteral("Código"), QStringLiteral("Nome")}));
        QVERIFY(!d->query->isActive());
    }

    void search_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<int>("rows");      // rows found; 1 closes the dialog at once
        QTest::addColumn<QVariant>("result"); // after OK (on the first row when several)

        const QString nome = QStringLiteral("Nome");
        const QString codigo = QStringLiteral("Código");
        QTest::newRow("one match closes") << nome << "Iniciado" << "upper" << "banana" << "BANANA%" << 1
                                          << QVariant(1);
        QTest::newRow("two matches stay") << nome << "Iniciado" << "upper" << "ba" << "BA%" << 2 << QVariant(1);
        QTest::newRow("blanks trimmed") << nome << "Iniciado" << "upper" << "  cafe  " << "CAFE%" << 0
                                        << QVariant();
        QTest::newRow("single quote") << nome << "Iniciado" << "same" << "O'B" << "O'B%" << 1 << QVariant(4);
        QTest::newRow("percent keeps its meaning")
            << nome << "Iniciado" << "same" << "100%" << "100%%" << 2 << QVariant(5);
        QTest::newRow("only a to z change case")
            << nome << "Contendo" << "upper" << "açúcar" << "%AçúCAR%" << 0 << QVariant();
        QTest::newRow("lower case, ending") << nome << "Finalizado" << "lower" << "ISTAL" << "%istal" << 1
                                            << QVariant(3);
        QTest::newRow("empty with like matches non-null")
            << nome << "Contendo" << "same" << "" << "%%" << 7 << QVariant(1);
        QTest::newRow("empty with = matches nothing") << nome << "=" << "same" << "" << "" << 0 << QVariant();
        QTest::newRow("number column compared") << codigo << "<" << "same" << "2" << "2" << 1 << QVariant(1);
        QTest::newRow("number column as text") << codigo << "Finalizado" << "upper" << "7" << "%7" << 1
                                               << QVariant(7);
    }

    void search()
    {
        QFETCH(QString, column);
        QFETCH(QString, op);
        QFETCH(QString, mode);
        QFETCH(QString, typed);
        QFETCH(QString, bound);
        QFETCH(int, rows);
        QFETCH(QVariant, result);
        ScriptedDialogs dialogs;
        TF_PesquisaGlobalXE *d = m_dialog.get();
        QVariant boundValue;
        whenShown(d, [&] {
            search(column, op, mode, typed);
            boundValue = d->query->paramValue(PesquisaGlobalForm::ValueParam);
            QCOMPARE(d->isVisible(), rows != 1);
            QCOMPARE(d->query->recordCount(), rows);
            QCOMPARE(lineCount(d->query->sql(), QStringLiteral("WHERE ")), 1);
            if (rows >= 2) {
                QCOMPARE(d->query->recNo(), 0);
                QCOMPARE(QApplication::focusWidget(), d->DBGrid1);
                QVERIFY(!d->LabelAviso->isVisible());
                QTest::keyClick(d->DBGrid1, Qt::Key_Return); // OK1
            } else if (rows == 0) {
                // Nothing found: said so, and the word stays where the user
                // types, selected; Enter picks nothing, in the word or in
                // the empty list.
                QCOMPARE(d->query->recNo(), -1);
                QCOMPARE(QApplication::focusWidget(), d->Word_Search);
                QCOMPARE(d->Word_Search->selectedText(), d->Word_Search->text());
                QVERIFY(d->LabelAviso->isVisible());
                QCOMPARE(d->LabelAviso->text(), QStringLiteral("Nenhum registro encontrado."));
                d->DBGrid1->setFocus();
                QTest::keyClick(d->DBGrid1, Qt::Key_Return);
                QVERIFY(d->isVisible());
                QCOMPARE(QApplication::focusWidget(), d->Word_Search);
                QTest::keyClicks(d->Word_Search, QStringLiteral("b"));
                QCOMPARE(d->Word_Search->text(), QStringLiteral("b"));
                QVERIFY(!d->LabelAviso->isVisible());
                d->B_Cancela->Click();
            }
        });
        const QVariant value = d->Open(Sql + QStringLiteral(" order by codigo"), 1, 2, 1,
                                       TF_PesquisaGlobalXE::pgWordSearch);
        QCOMPARE(boundValue.isNull() ? QString() : boundValue.toString(), bound);
        QCOMPARE(value.isNull(), result.isNull());
        if (!result.isNull())
            QCOMPARE(value.toLongLong(), result.toLongLong());
        QCOMPARE(dialogs.unexpected(), 0);
    }

    // A title click keeps the search condition, and a later search keeps
    // the ordering; the statement never holds two conditions or orderings.
    void titleClickAndSearchKeepEachOther()
    {
        ScriptedDialogs dialogs;
        TF_PesquisaGlobalXE *d = m_dialog.get();
        QStringList names;
        whenShown(d, [&] {
            search(QStringLiteral("Nome"), QStringLiteral("Iniciado"), QStringLiteral("upper"), QStringLiteral("ba"));
            QTest::mouseClick(d->DBGrid1->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(d->DBGrid1->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
            QCOMPARE(d->query->sql().last(), QStringLiteral("ORDER BY \"Nome\""));
            QCOMPARE(d->query->recordCount(), 2);
            QCOMPARE(d->query->fieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("BALA"));
            search(QStringLiteral("Nome"), QStringLiteral("Contendo"), QStringLiteral("upper"), QStringLiteral("a"));
            QCOMPARE(lineCount(d->query->sql(), QStringLiteral("WHERE ")), 1);
            QCOMPARE(lineCount(d->query->sql(), QStringLiteral("ORDER BY ")), 1);
            QCOMPARE(d->query->sql().last(), QStringLiteral("ORDER BY \"Nome\""));
            for (d->query->first(); !d->query->eof(); d->query->next())
                names << d->query->fieldByName(QStringLiteral("Nome")).asString();
            d->B_Cancela->Click();
        });
        QVERIFY(d->Open(Sql, 1, 2, 1, TF_PesquisaGlobalXE::pgWordSearch).isNull());
        QCOMPARE(names, (QStringList{QStringLiteral("100% ALGODÃO"), QStringLiteral("1000 PEÇAS"),
                                     QStringLiteral("Açúcar Cristal"), QStringLiteral("BALA"),
                                     QStringLiteral("BANANA"), QStringLiteral("CAFÉ")}));
    }

    // A column name that tries to close its quotes and run a sub-select is
    // one quoted name wherever the dialog puts it into the statement: the
    // caller's ordering, a title click, the searched column. The sub-select
    // never runs: its sequence is never advanced.
    void oddColumnNameStaysAName()
    {
        const QString odd = QStringLiteral("Nome\", (select nextval('quarv.teste_marca')), \"Nome");
        QString alias = odd;
        alias.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const QString sql = QStringLiteral("select codigo \"Código\", nome \"Nome\", nome \"%1\" "
                                           "from quarv.teste_pesquisa").arg(alias);
        const QString orderLine = QStringLiteral("ORDER BY \"") + alias + QLatin1Char('"');
        ScriptedDialogs dialogs;
        TF_PesquisaGlobalXE *d = m_dialog.get();
        QStringList firstNames;
        whenShown(d, [&] {
            QCOMPARE(d->query->sql().last(), orderLine);
            firstNames << d->query->fieldByName(odd).asString();
            d->DBGrid1TitleClick(d->DBGrid1->Columns().at(2));
            QCOMPARE(d->query->sql().last(), orderLine);
            firstNames << d->query->fieldByName(odd).asString();
            search(odd, QStringLiteral("Iniciado"), QStringLiteral("upper"), QStringLiteral("ba"));
            QVERIFY(d->query->sql().contains(QStringLiteral("WHERE Upper(CAST(\"%1\" AS text) COLLATE \"und-x-icu\") "
                                                             "LIKE :valor_pesquisa ESCAPE ''").arg(alias)));
            QCOMPARE(d->query->recordCount(), 2);
            firstNames << d->query->fieldByName(odd).asString();
            d->B_Cancela->Click();
        });
        QVERIFY(d->Open(sql, 1, 2, 1, TF_PesquisaGlobalXE::pgWordSearch, odd).isNull());
        QCOMPARE(firstNames, (QStringList{QStringLiteral("100% ALGODÃO"), QStringLiteral("100% ALGODÃO"),
                                          QStringLiteral("BALA")}));
        QCOMPARE(m_db->value(QStringLiteral("select is_called from quarv.teste_marca")).toBool(), false);
        QCOMPARE(dialogs.boxes.size(), 0);
    }

    // A search the server refuses shows the error; the dialog stays open
    // with an empty list, the cursor comes back and the condition stays in
    // the statement.
    void failingSearchLeavesDialogOpen()
    {
        ScriptedDialogs dialogs;
        dialogs.answer(ui::mrOk);
        TF_PesquisaGlobalXE *d = m_dialog.get();
        whenShown(d, [&] {
            search(QStringLiteral("Código"), QStringLiteral("="), QStringLiteral("same"), QStringLiteral("abc"));
            QVERIFY(d->isVisible());
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(dialogs.boxes[0].type, ui::MsgType::Error);
            QVERIFY(!d->query->isActive());
            QCOMPARE(d->DBGrid1->model()->rowCount(), 0);
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
            QVERIFY(d->query->sql().contains(QStringLiteral("WHERE \"Código\" = :valor_pesquisa")));
            d->B_OK->Click();
        });
        QVERIFY(d->Open(Sql, 1, 2, 1, TF_PesquisaGlobalXE::pgWordSearch).isNull());
    }

    // The list-only style hides the search bar, F3 does nothing, the grid has
    // the focus and Enter there picks the current row.
    void singleStyle()
    {
        ScriptedDialogs dialogs;
        TF_PesquisaGlobalXE *d = m_dialog.get();
        whenShown(d, [&] {
            QVERIFY(!d->Panel1->isVisible());
            QVERIFY(!d->B_Localiza->isVisible());
            QVERIFY(!d->Pesquisar1->isEnabled());
            QCOMPARE(QApplication::focusWidget(), d->DBGrid1);
            const QStringList before = d->query->sql();
            QTest::keyClick(d->DBGrid1, Qt::Key_F3);
            QCOMPARE(d->query->sql(), before);
            QTest::keyClick(d->DBGrid1, Qt::Key_Down);
            QTest::keyClick(d->DBGrid1, Qt::Key_Return);
        });
        const QVariant value = d->Open(Sql, 2, 1, 1, TF_PesquisaGlobalXE::pgSingle, QStringLiteral("Código"));
        QCOMPARE(value.toString(), QStringLiteral("BALA"));
        QCOMPARE(dialogs.boxes.size(), 0);
    }

    // Escape cancels; a double click on a row picks it.
    void escapeAndDoubleClick()
    {
        ScriptedDialogs dialogs;
        TF_PesquisaGlobalXE *d = m_dialog.get();
        whenShown(d, [&] { QTest::keyClick(d->Word_Search, Qt::Key_Escape); });
        QVERIFY(d->Open(Sql, 1, 2, 1, TF_PesquisaGlobalXE::pgWordSearch).isNull());
        whenShown(d, [&] {
            const QRect cell = d->DBGrid1->visualRect(d->DBGrid1->model()->index(2, 1));
            QTest::mouseDClick(d->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        });
        QCOMPARE(d->Open(Sql, 1, 2, 1, TF_PesquisaGlobalXE::pgWordSearch, QStringLiteral("Código")).toInt(), 3);
    }

    // A long list holds the rows the user has scrolled to: the first ones
    // when it opens, more as the grid reaches its end; a search still
    // closes the dialog on its one row.
    void readsAsTheUserScrolls()
    {
        ScriptedDialogs dialogs;
        TF_PesquisaGlobalXE *d = m_dialog.get();
        const QString many = QStringLiteral("select n \"Número\", 'linha ' || n \"Nome\" from generate_series(1, 450) n");
        int first = 0;
        whenShown(d, [&] {
            first = d->query->recordCount();
            QScrollBar *bar = d->DBGrid1->verticalScrollBar();
            while (d->DBGrid1->model()->canFetchMore(QModelIndex())) {
                bar->setValue(bar->maximum());
                QCoreApplication::processEvents();
            }
            QCOMPARE(d->query->recordCount(), 450);
            d->DBGrid1->setFocus();
            QTest::keyClick(d->DBGrid1, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(d->DBGrid1, Qt::Key_Return);
        });
        QCOMPARE(d->Open(many, 1, 2, 1, TF_PesquisaGlobalXE::pgWordSearch, QStringLiteral("Número")).toInt(), 450);
        QCOMPARE(first, PesquisaGlobalForm::RowsPerRead);
        whenShown(d, [&] { search(QStringLiteral("Nome"), QStringLiteral("="), QStringLiteral("same"), "linha 321"); });
        QCOMPARE(d->Open(many, 1, 2, 1, TF_PesquisaGlobalXE::pgWordSearch).toInt(), 321);
        QCOMPARE(dialogs.boxes.size(), 0);
    }

    // Both names are the same dialog.
    void pesquisaGlobal7IsTheSameDialog()
    {
        ScriptedDialogs dialogs;
        std::unique_ptr<TF_PesquisaGlobal7> d(createForm<TF_PesquisaGlobal7>(*Global_Library->DBXConnection));
        whenShown(d.get(), [&] {
            QCOMPARE(d->windowTitle(), QStringLiteral("Pesquisa "));
            QTest::keyClicks(d->Word_Search, QStringLiteral("caf"));
            QTest::keyClick(d->Word_Search, Qt::Key_Return);
        });
        QCOMPARE(d->Open(Sql, 2, 2, 1, TF_PesquisaGlobal7::pgWordSearch).toString(), QStringLiteral("CAFÉ"));
    }

    // Opened again on the same search, the dialog shows the word, the field
    // and the operator of the search the user ran, and the list that search
    // found; another search starts from its own defaults, with its own word
    // (none yet) and every row.
    void sameSearchKeepsFieldAndOperator_data()
    {
        QTest::addColumn<bool>("sameSearch");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("rows");
        QTest::newRow("same search") << true << "Nome" << "=" << "linha 3" << 1;
        QTest::newRow("another search") << false << "Número" << "Iniciado" << "" << 9;
    }
    void sameSearchKeepsFieldAndOperator()
    {
        QFETCH(bool, sameSearch);
        QFETCH(QString, field);
        QFETCH(QString, op);
        QFETCH(QString, word);
        QFETCH(int, rows);
        ScriptedDialogs dialogs;
        TF_PesquisaGlobalXE *d = m_dialog.get();
        const QString first = QStringLiteral("select n \"Número\", 'linha ' || n \"Nome\" from generate_series(1, 9) n");
        const QString other = QStringLiteral("select n \"Número\", 'item ' || n \"Nome\" from generate_series(1, 9) n");
        whenShown(d, [&] { search(QStringLiteral("Nome"), QStringLiteral("="), QStringLiteral("same"), "linha 3"); });
        QCOMPARE(d->Open(first, 1, 1, 1, TF_PesquisaGlobalXE::pgWordSearch).toInt(), 3);
        QString shownField, shownOp, shownWord;
        int shownRows = -1;
        whenShown(d, [&] {
            shownField = d->ComboBox1->currentText();
            shownOp = d->ComboBox2->currentText();
            shownWord = d->Word_Search->text();
            shownRows = d->query->recordCount();
            d->B_Cancela->Click();
        });
        d->Open(sameSearch ? first : other, 1, 1, 1, TF_PesquisaGlobalXE::pgWordSearch);
        QCOMPARE(shownField, field);
        QCOMPARE(shownOp, op);
        QCOMPARE(shownWord, word);
        QCOMPARE(shownRows, rows);
        // Back to the first, after the other: its own word and list again.
        if (!sameSearch) {
            whenShown(d, [&] {
                shownWord = d->Word_Search->text();
                shownRows = d->query->recordCount();
                d->B_Cancela->Click();
            });
            d->Open(first, 1, 1, 1, TF_PesquisaGlobalXE::pgWordSearch);
            QCOMPARE(shownWord, QStringLiteral("linha 3"));
            QCOMPARE(shownRows, 1);
        }
        QCOMPARE(dialogs.boxes.size(), 0);
    }

    // A description longer than a column's usual width takes the room the
    // list has left, and shows whole.
    void longDescriptionIsNotCut()
    {
        ScriptedDialogs dialogs;
        TF_PesquisaGlobalXE *d = m_dialog.get();
        const QString text = QStringLiteral("BISCOITO RECHEADO SABOR CHOCOLATE COM AVELÃ 1 KG");
        int needed = 0, width = 0, total = 0, room = 0;
        whenShown(d, [&] {
            needed = d->DBGrid1->fontMetrics().horizontalAdvance(text);
            width = d->DBGrid1->columnWidth(1);
            for (int c = 0; c < d->DBGrid1->model()->columnCount(); ++c)
                total += d->DBGrid1->columnWidth(c);
            room = d->DBGrid1->viewport()->width();
            d->B_Cancela->Click();
        });
        d->Open(QStringLiteral("select 'VIR001' \"Código\", '%1' \"Descrição\", 1 \"Chave\"").arg(text), 1, 1, 1,
                TF_PesquisaGlobalXE::pgWordSearch);
        QVERIFY2(width > needed, qPrintable(QStringLiteral("%1 <= %2").arg(width).arg(needed)));
        QVERIFY2(total <= room, qPrintable(QStringLiteral("%1 > %2").arg(total).arg(room)));
        QCOMPARE(dialogs.boxes.size(), 0);
    }

    // Ctrl+End goes to the last row in one press, also with most rows still
    // on the server; Ctrl+Home back to the first.
    void ctrlEndReachesTheLastRow_data()
    {
        QTest::addColumn<bool>("home");
        QTest::addColumn<bool>("escape");
        QTest::newRow("Ctrl+End") << false << false;
        QTest::newRow("Ctrl+End, then Ctrl+Home") << true << false;
        QTest::newRow("Ctrl+End, then Esc") << false << true;
    }
    void ctrlEndReachesTheLastRow()
    {
        QFETCH(bool, home);
        QFETCH(bool, escape);
        ScriptedDialogs dialogs;
        TF_PesquisaGlobalXE *d = m_dialog.get();
        whenShown(d, [&] {
            d->DBGrid1->setFocus();
            QTest::keyClick(d->DBGrid1, Qt::Key_End, Qt::ControlModifier);
            if (escape) {
                // Cancels the dialog while the rows come: nothing is picked,
                // and nothing waits for them any longer (the busy cursor goes).
                QVERIFY(d->DBGrid1->gridModel()->fetchingAll());
                QTest::keyClick(d->DBGrid1, Qt::Key_Escape);
                return;
            }
            // The rows still on the server come between events; the grid
            // goes to the last once it has come.
            QTRY_COMPARE(d->DBGrid1->currentIndex().row(), 12499);
            QVERIFY(!d->query->canFetchMore());
            QCOMPARE(d->DBGrid1->currentIndex().column(), 0);
            if (home)
                QTest::keyClick(d->DBGrid1, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(d->DBGrid1, Qt::Key_Return);
        });
        const QString many = QStringLiteral("select n \"Número\" from generate_series(1, 12500) n");
        const QVariant picked = d->Open(many, 1, 1, 1, TF_PesquisaGlobalXE::pgWordSearch, QStringLiteral("Número"));
        QCOMPARE(picked.isNull(), escape);
        if (!escape)
            QCOMPARE(picked.toInt(), home ? 1 : 12500);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QCOMPARE(dialogs.boxes.size(), 0);
    }

    // LibExit releases F_PesquisaGlobalXE, then F_PesquisaGlobal7, then the
    // library object; each reference is already cleared when its object goes.
    void libExitOrder()
    {
        QVERIFY2(F_PesquisaGlobal7 != nullptr && F_PesquisaGlobalXE != nullptr,
                 "module::load did not create the module-wide search dialogs");
        QVERIFY(F_PesquisaGlobal7->query->connection() == Global_Library->DBXConnection);
        QStringList order;
        auto watch = [&order](QObject *o, const QString &name, std::function<bool()> cleared) {
            QObject::connect(o, &QObject::destroyed, [&order, name, cleared] {
                order << name + (cleared() ? QString() : QStringLiteral(" (reference still set)"));
            });
        };
        watch(F_PesquisaGlobalXE, QStringLiteral("XE"), [] { return F_PesquisaGlobalXE == nullptr; });
        watch(F_PesquisaGlobal7, QStringLiteral("7"), [] { return F_PesquisaGlobal7 == nullptr; });
        watch(Global_Library, QStringLiteral("library"), [] { return Global_Library == nullptr; });
        module::libExit();
        QCOMPARE(order, (QStringList{QStringLiteral("XE"), QStringLiteral("7"), QStringLiteral("library")}));

        // The module loaded and connected again, for the cases after this one.
        m_dialog.reset();
        m_session.reset();
        m_session = std::make_unique<ModuleSession>(*m_db);
    }
};

QTEST_MAIN(TestSearchDialog)
#include "test_search_dialog.moc"
