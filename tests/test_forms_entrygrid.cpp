// The list form: the action buttons that need a current row follow it after
// the main query opens, posts or deletes; hidden buttons are left alone and
// the menu items copy the buttons.

#include "support/ScriptedDialogs.h"
#include "support/TestDb.h"

#include "data/U_Global_Library.h"
#include "db/Query.h"
#include "forms/C_EntryGridXE.h"

#include <QTest>

#include <memory>

class TestFormsEntryGrid : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ModuleSession> m_session;

    struct States
    {
        bool novo, altera, exclui, imprime;
        bool operator==(const States &o) const
        {
            return novo == o.novo && altera == o.altera && exclui == o.exclui && imprime == o.imprime;
        }
    };

    static States buttons(const TCF_EntryGridXE &f)
    {
        return {f.btnNovo->isEnabled(), f.btnAltera->isEnabled(), f.btnExclui->isEnabled(),
                f.btnImprime->isEnabled()};
    }
    static States menu(const TCF_EntryGridXE &f)
    {
        return {f.Novo1->isEnabled(), f.Altera1->isEnabled(), f.Exclui1->isEnabled(), f.Imprime1->isEnabled()};
    }

    std::unique_ptr<TCF_EntryGridXE> listOf(const QString &where)
    {
        std::unique_ptr<TCF_EntryGridXE> f(createForm<TCF_EntryGridXE>(*Global_Library->DBXConnection));
        f->dsMainTable->setDataSet(f->MainTable);
        f->MainTable->setSql(QStringList{
            QStringLiteral("select codigo_empresa, razao_social from quarv_fis.empresa"), where});
        return f;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(QStringLiteral("forms_entry"));
        m_db->exec(QStringLiteral("INSERT INTO quarv_fis.empresa (codigo_empresa, razao_social) "
                                  "VALUES (11, 'Alfa'), (12, 'Beta')"));
        m_session = std::make_unique<ModuleSession>(*m_db);
    }

    void cleanupTestCase()
    {
        m_session.reset();
        m_db.reset();
    }

    void buttonsFollowTheRow_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("hasRow");
        QTest::newRow("rows") << QStringLiteral("where codigo_empresa in (11, 12)") << true;
        QTest::newRow("no rows") << QStringLiteral("where codigo_empresa < 0") << false;
    }

    // After open: "&Novo" enabled, the three row actions enabled exactly with
    // a current row, the menu the same.
    void buttonsFollowTheRow()
    {
        QFETCH(QString, where);
        QFETCH(bool, hasRow);
        auto f = listOf(where);
        f->btnAltera->setEnabled(!hasRow);
        f->btnExclui->setEnabled(!hasRow);
        f->btnImprime->setEnabled(!hasRow);
        f->MainTable->open();
        const States expected{true, hasRow, hasRow, hasRow};
        QVERIFY(buttons(*f) == expected);
        QVERIFY(menu(*f) == expected);
    }

    // Deleting the last row disables the row actions; posting a row into the
    // empty list enables them again.
    void postAndDelete()
    {
        auto f = listOf(QStringLiteral("where codigo_empresa = 11"));
        f->MainTable->open();
        QVERIFY(f->btnAltera->isEnabled());
        f->MainTable->remove();
        QVERIFY((buttons(*f) == States{true, false, false, false}));
        QVERIFY((menu(*f) == States{true, false, false, false}));
        f->MainTable->append();
        f->MainTable->fieldByName(QStringLiteral("codigo_empresa")).setValue(13);
        f->MainTable->post();
        QVERIFY((buttons(*f) == States{true, true, true, true}));
        QVERIFY((menu(*f) == States{true, true, true, true}));
    }

    // A hidden button keeps whatever state it had; its menu item copies it.
    void hiddenButtonsAreLeftAlone()
    {
        auto f = listOf(QStringLiteral("where codigo_empresa < 0"));
        f->btnExclui->hide();
        f->btnImprime->hide();
        f->btnExclui->setEnabled(true);
        f->btnImprime->setEnabled(false);
        f->btnNovo->hide();
        f->btnNovo->setEnabled(false);
        f->MainTable->open();
        QVERIFY((buttons(*f) == States{true, false, true, false}));
        QVERIFY((menu(*f) == States{true, false, true, false}));

        f->MainTable->append();
        f->MainTable->fieldByName(QStringLiteral("codigo_empresa")).setValue(14);
        f->MainTable->post();
        QVERIFY((buttons(*f) == States{true, true, true, false}));
        QVERIFY((menu(*f) == States{true, true, true, false}));
    }

    // A screen's own after-open handler replaces the framework's one by name
    // and keeps the rule by calling it.
    void screenHandlerKeepsTheRule()
    {
        struct Console : TCF_EntryGridXE
        {
            using TCF_EntryGridXE::TCF_EntryGridXE;
            int opened = 0;
            void MainTableAfterOpen(db::Query &q) override
            {
                TCF_EntryGridXE::MainTableAfterOpen(q);
                ++opened;
            }
        };
        std::unique_ptr<Console> f(createForm<Console>(*Global_Library->DBXConnection));
        f->MainTable->setSql(QStringList{QStringLiteral("select codigo_empresa from quarv_fis.empresa where 1 = 0")});
        f->btnAltera->setEnabled(true);
        f->MainTable->open();
        QCOMPARE(f->opened, 1);
        QVERIFY(!f->btnAltera->isEnabled());
    }

    // The company list runs on the server as stored; F9 and F10 are hidden.
    void companyListAndFilterItems()
    {
        auto f = listOf(QString());
        QCOMPARE(f->qryEmpresa->sql().size(), 8);
        QCOMPARE(f->qryEmpresa->sql(), TCF_EntryGridXE::EmpresaSql.lines(db::Dialect::PostgreSQL));
        QCOMPARE(TCF_EntryGridXE::EmpresaSql.lines(db::Dialect::Oracle).at(2),
                 QStringLiteral("       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social,"));
        m_db->exec(QStringLiteral("INSERT INTO quarv.usuario_empresa (usuario, codigo_empresa) VALUES ('%1', 11)")
                       .arg(TestDb::envValue(QStringLiteral("NEOGRID_PG_USER"))));
        f->qryEmpresa->open();
        QCOMPARE(f->qryEmpresa->recordCount(), 1);
        QCOMPARE(f->qryEmpresa->fieldByName(QStringLiteral("razao_social")).asString(), QStringLiteral("( 11) Alfa"));
        QVERIFY(!f->Localizar->isVisible());
        QVERIFY(!f->LimparFiltro->isVisible());
    }
};

QTEST_MAIN(TestFormsEntryGrid)
#include "test_forms_entrygrid.moc"
