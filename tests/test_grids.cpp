// The grid model reads its dataset's rows where the dataset holds them: a
// field change repaints the one row being edited, a new row shows at its
// place and goes again when it is cancelled, and a typed cell goes through
// the same value rules as a data-aware edit.

#include "support/ScriptedDialogs.h"
#include "support/TestDb.h"

#include "data/U_Global_Library.h"
#include "db/FormatSettings.h"
#include "db/Query.h"
#include "widgets/DataControls.h"
#include "widgets/Grids.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestGrids : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ModuleSession> m_session;
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<ui::QueryTableModel> m_model;

    // The names in the grid's first column, top to bottom.
    QStringList shownNames() const
    {
        QStringList names;
        for (int r = 0; r < m_model->rowCount(); ++r)
            names << m_model->cellText(r, 0);
        return names;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(QStringLiteral("grids"));
        m_db->exec(QStringLiteral(
            "CREATE TABLE quarv.teste_grade (id numeric(8) PRIMARY KEY, nome varchar(40), valor numeric(10,2));"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON quarv.teste_grade TO quarv_user;"
            "INSERT INTO quarv.teste_grade VALUES (1, 'um', 1.5), (2, 'dois', 2), (3, 'tres', 3);"));
        m_session = std::make_unique<ModuleSession>(*m_db);
    }

    void init()
    {
        m_query = std::make_unique<db::Query>(Global_Library->DBXConnection);
        m_query->setSql(QStringList{QStringLiteral("select nome, valor, id from quarv.teste_grade order by id")});
        m_query->open();
        m_source = std::make_unique<TDataSource>();
        m_source->setDataSet(m_query.get());
        m_model = std::make_unique<ui::QueryTableModel>();
        m_model->setDataSource(m_source.get());
    }

    void cleanup()
    {
        m_model.reset();
        m_source.reset();
        m_query.reset();
        m_db->exec(QStringLiteral("DELETE FROM quarv.teste_grade WHERE id > 3"));
    }

    void cleanupTestCase()
    {
        m_session.reset();
        m_db.reset();
    }

    void showsTheDatasetsRows()
    {
        QCOMPARE(m_model->rowCount(), 3);
        QCOMPARE(m_model->columnCount(), 3);
        QCOMPARE(shownNames(), (QStringList{"um", "dois", "tres"}));
        QCOMPARE(m_model->currentRow(), 0);
        m_query->moveTo(2);
        QCOMPARE(m_model->currentRow(), 2);
    }

    // Typing into a field of the row being edited repaints that row alone:
    // the other rows and the row count are left as they are.
    void fieldChangeRepaintsOneRow()
    {
        m_query->moveTo(1);
        m_query->edit();
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
        m_query->fieldByName(QStringLiteral("nome")).setValue(QStringLiteral("DOIS"));
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 1);
        const auto from = changed[0][0].value<QModelIndex>();
        const auto to = changed[0][1].value<QModelIndex>();
        QCOMPARE(from.row(), 1);
        QCOMPARE(to.row(), 1);
        QCOMPARE(from.column(), 0);
        QCOMPARE(to.column(), 0);
        // The row shows its edit buffer before the post.
        QCOMPARE(shownNames(), (QStringList{"um", "DOIS", "tres"}));
        m_query->cancel();
        QCOMPARE(shownNames(), (QStringList{"um", "dois", "tres"}));
    }

    void insertedRowShowsAtItsPlace_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addColumn<int>("row");
        QTest::newRow("insert before the current row") << false << 1;
        QTest::newRow("append at the end") << true << 3;
    }

    // A new row shows at its place at once, with what is typed into it, and
    // a cancel takes it out again and returns to the row it started on.
    void insertedRowShowsAtItsPlace()
    {
        QFETCH(bool, append);
        QFETCH(int, row);
        m_query->moveTo(1);
        if (append)
            m_query->append();
        else
            m_query->insert();
        QCOMPARE(m_model->rowCount(), 4);
        QCOMPARE(m_model->currentRow(), row);
        QCOMPARE(m_model->cellText(row, 0), QString());
        m_query->fieldByName(QStringLiteral("nome")).setValue(QStringLiteral("novo"));
        QStringList expected{"um", "dois", "tres"};
        expected.insert(row, QStringLiteral("novo"));
        QCOMPARE(shownNames(), expected);

        m_query->cancel();
        QCOMPARE(m_model->rowCount(), 3);
        QCOMPARE(shownNames(), (QStringList{"um", "dois", "tres"}));
        QCOMPARE(m_model->currentRow(), m_query->recNo());
    }

    // A posted new row stays where it was shown; a closed dataset empties
    // the grid.
    void postedRowStaysAndCloseEmpties()
    {
        m_query->moveTo(1);
        m_query->insert();
        m_query->fieldByName(QStringLiteral("id")).setValue(4);
        m_query->fieldByName(QStringLiteral("nome")).setValue(QStringLiteral("quatro"));
        m_query->post();
        QCOMPARE(shownNames(), (QStringList{"um", "quatro", "dois", "tres"}));
        m_query->close();
        QCOMPARE(m_model->rowCount(), 0);
        QCOMPARE(m_model->columnCount(), 0);
        QCOMPARE(m_model->currentRow(), -1);
    }

    void typedCell_data()
    {
        const QChar comma = db::FormatSettings::current().decimalSeparator;
        QTest::addColumn<int>("column"); // 1 valor numeric(10,2), 2 id numeric(8)
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown"); // empty: as before
        QTest::addColumn<QString>("why");   // part of the refusal
        QTest::newRow("number") << 1 << "12" << true << "12" << "";
        QTest::newRow("empty is null") << 1 << "" << true << "" << "";
        QTest::newRow("letters refused") << 1 << "abc" << false << "" << "";
        QTest::newRow("two decimals fit") << 1 << "1" + QString(comma) + "25" << true << "1" + QString(comma) + "25" << "";
        QTest::newRow("a third decimal refused") << 1 << "1" + QString(comma) + "234" << false << ""
                                                 << "no máximo 2 casas decimais";
        QTest::newRow("nine whole digits refused") << 1 << "123456789" << false << "" << "8 dígitos";
        QTest::newRow("whole column: a fraction refused") << 2 << "4" + QString(comma) + "5" << false << ""
                                                          << "número inteiro";
        QTest::newRow("whole column: nine digits refused") << 2 << "123456789" << false << ""
                                                           << "no máximo 8 dígitos";
    }

    // A typed cell follows the data-aware edit's rules: a number is written,
    // an empty entry clears the field, and a text that does not fit (or that
    // the column could not hold: a fraction where it is whole, more digits
    // or decimals than it declares) is refused with a warning naming it and
    // the field, leaving the row as it was.
    void typedCell()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        QFETCH(QString, why);
        ScriptedDialogs dialogs;
        if (!accepted)
            dialogs.answer(ui::mrOk);
        const QModelIndex cell = m_model->index(1, column);
        const QString before = m_model->cellText(1, column);
        QVERIFY(!before.isEmpty());
        QCOMPARE(m_model->setData(cell, typed, Qt::EditRole), accepted);
        QCOMPARE(m_model->cellText(1, column), accepted ? shown : before);
        const QString field = column == 1 ? QStringLiteral("valor") : QStringLiteral("id");
        if (accepted) {
            QCOMPARE(dialogs.boxes.size(), 0);
            QCOMPARE(m_query->state(), db::Query::State::Edit);
            QCOMPARE(m_query->fieldByName(field).isNull(), typed.isEmpty());
        } else {
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(dialogs.boxes[0].type, ui::MsgType::Warning);
            QVERIFY2(dialogs.boxes[0].text.contains(typed) && dialogs.boxes[0].text.contains(field)
                         && dialogs.boxes[0].text.contains(why),
                     qPrintable(dialogs.boxes[0].text));
            QCOMPARE(m_query->state(), db::Query::State::Browse);
        }
        m_query->cancel();
    }

    // Ordered on the client by a column: the view's rows follow the values
    // (accents aside, case aside, nulls first), a row chosen in the view is
    // the dataset's row it shows, and the dataset keeps its own order.
    void sortsOnTheClient()
    {
        m_db->exec(QStringLiteral("INSERT INTO quarv.teste_grade VALUES (4, 'Água', 4), (5, 'abacate', 5), "
                                  "(6, NULL, 6)"));
        m_query->close();
        m_query->open();
        m_model->sort(0, Qt::AscendingOrder);
        QCOMPARE(shownNames(), (QStringList{"", "abacate", "Água", "dois", "tres", "um"}));
        QCOMPARE(m_query->fieldByName(QStringLiteral("nome")).asString(), QString("um")); // unmoved
        QCOMPARE(m_model->currentRow(), 5);
        m_model->moveToRow(2);
        QCOMPARE(m_query->fieldByName(QStringLiteral("nome")).asString(), QString("Água"));
        QCOMPARE(m_model->currentRow(), 2);

        m_model->sort(1, Qt::DescendingOrder);
        QCOMPARE(m_model->cellText(0, 0), QString("")); // valor 6
        QCOMPARE(m_model->currentRow(), 2);             // Água, valor 4, still current
        // Read again, the rows take the order again, and the first one shown
        // is the current one.
        m_query->close();
        m_query->open();
        QCOMPARE(m_model->cellText(5, 0), QString("um"));
        QCOMPARE(m_model->currentRow(), 0);
        QCOMPARE(m_query->fieldByName(QStringLiteral("valor")).asInteger(), 6);
        m_model->sort(-1);
        QCOMPARE(shownNames(), (QStringList{"um", "dois", "tres", "Água", "abacate", ""}));

        // Texts equal but for case or accents keep the dataset's order in
        // both directions, whether plain ASCII or not.
        m_db->exec(QStringLiteral("INSERT INTO quarv.teste_grade VALUES (7, 'ABACATE', 7), (8, 'agua', 8), "
                                  "(9, 'Ábaco', 9)"));
        m_query->close();
        m_query->open();
        m_model->sort(0, Qt::AscendingOrder);
        QCOMPARE(shownNames(),
                 (QStringList{"", "abacate", "ABACATE", "Ábaco", "Água", "agua", "dois", "tres", "um"}));
        m_model->sort(0, Qt::DescendingOrder);
        QCOMPARE(shownNames(),
                 (QStringList{"um", "tres", "dois", "Água", "agua", "Ábaco", "abacate", "ABACATE", ""}));
    }

    // Columns that fill the width fill it and no more, whatever their
    // declared widths and titles: a column narrower than its title takes
    // the room from the wider ones, and where even the titles do not fit
    // they are narrower than their titles; the list never scrolls sideways.
    void columnsFillTheWidthAndNoMore_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("titlesFit");
        QTest::newRow("room for every share") << 900 << true;
        QTest::newRow("shares narrower than titles") << 420 << true;
        QTest::newRow("titles do not fit") << 160 << false;
    }
    void columnsFillTheWidthAndNoMore()
    {
        QFETCH(int, width);
        QFETCH(bool, titlesFit);
        TcxGrid grid;
        auto *view = new TcxGridDBTableView(&grid, QStringLiteral("view"));
        view->setDataSource(m_source.get());
        view->setColumnAutoWidth(true);
        view->CreateColumn({.name = QStringLiteral("a"), .caption = QStringLiteral("Nome do produto"),
                            .fieldName = QStringLiteral("nome"), .width = 20});
        view->CreateColumn({.name = QStringLiteral("b"), .caption = QStringLiteral("Valor em reais"),
                            .fieldName = QStringLiteral("valor"), .width = 20});
        view->CreateColumn({.name = QStringLiteral("c"), .caption = QStringLiteral("Id"),
                            .fieldName = QStringLiteral("id"), .width = 400});
        grid.resize(width, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        int total = 0;
        bool narrower = false;
        const QFontMetrics titles(view->horizontalHeader()->font());
        for (int c = 0; c < 3; ++c) {
            total += view->columnWidth(c);
            const QString caption = view->model()->headerData(c, Qt::Horizontal).toString();
            narrower = narrower || view->columnWidth(c) < titles.horizontalAdvance(caption) + 12;
        }
        QCOMPARE(total, view->viewport()->width());
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(narrower, !titlesFit);
    }

    // Rows read on demand: the first batch at open, the next as the view
    // asks, while other statements run on the connection between batches;
    // the server's cursor goes with the dataset.
    void readsOnDemand()
    {
        m_db->exec(QStringLiteral("INSERT INTO quarv.teste_grade SELECT n, 'nome ' || n, n FROM generate_series(4, 8) n"));
        const auto cursors = [] {
            db::Query q(Global_Library->DBXConnection);
            q.setSql(QStringList{QStringLiteral("select count(*) from pg_cursors")});
            q.open();
            return int(q.field(0).asInteger());
        };
        m_query->close();
        m_query->setFetchRows(3);
        m_query->open();
        QCOMPARE(m_model->rowCount(), 3);
        QVERIFY(m_model->canFetchMore(QModelIndex()));
        QCOMPARE(cursors(), 1);
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        m_model->fetchMore(QModelIndex());
        QCOMPARE(m_model->rowCount(), 6);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(m_model->cellText(5, 0), QString("nome 6"));
        m_model->fetchMore(QModelIndex());
        QCOMPARE(m_model->rowCount(), 8);
        QVERIFY(!m_model->canFetchMore(QModelIndex()));
        QCOMPARE(m_model->cellText(7, 0), QString("nome 8"));
        QCOMPARE(cursors(), 0); // the last, short batch closed it

        // A move past the last row read reads on; closing drops the cursor.
        m_query->close();
        m_query->open();
        m_query->last();
        QCOMPARE(m_query->recordCount(), 8);
        m_query->close();
        m_query->open();
        QCOMPARE(cursors(), 1);
        m_query->close();
        QCOMPARE(cursors(), 0);
    }
};

QTEST_MAIN(TestGrids)
#include "test_grids.moc"
