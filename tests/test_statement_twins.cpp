// Every statement written for both servers has twins of the same shape:
// the same output columns in the same order and the same :names, read from
// both texts as Oracle reads them (support/OracleSql). And the PostgreSQL
// twins of the company captions give Oracle's text: Oracle's to_char(n,
// '09') writes a code of 100 and more as '###', and its || reads a null
// name as empty text. Run on the test ERP through the module's session.
#include "support/OracleSql.h"
#include "support/TestDb.h"

#include "data/DeploymentCheck.h"
#include "data/ServerStatements.h"
#include "data/U_Global_Library.h"
#include "db/Connection.h"
#include "export/ExportStatements.h"
#include "forms/C_DetailGridXE.h"
#include "forms/C_EntryGridXE.h"
#include "integration/IntegrationStatements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {

// Company code to the given column, from a statement run on the module's session.
QMap<int, QVariant> captions(const db::Statement &statement, const QString &column)
{
    QMap<int, QVariant> out;
    QSqlQuery q(Global_Library->DBXConnection->sqlDatabase());
    if (!q.exec(statement.text(db::Dialect::PostgreSQL)))
        qFatal("%s", qPrintable(q.lastError().text()));
    const int code = q.record().indexOf(QStringLiteral("codigo_empresa"));
    const int value = q.record().indexOf(column);
    while (q.next())
        out.insert(q.value(code).toInt(), q.value(value));
    return out;
}

} // namespace

class TestStatementTwins : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ModuleSession> m_session;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(QStringLiteral("twins"));
        m_db->exec(QStringLiteral(
            "INSERT INTO quarv_fis.empresa (codigo_empresa, razao_social) VALUES "
            "(1, 'UM'), (99, 'NOVENTA E NOVE'), (100, 'CEM'), (123, 'CENTO E VINTE E TRES'), (7, NULL)"));
        m_db->exec(QStringLiteral("INSERT INTO quarv.usuario_empresa (usuario, codigo_empresa) "
                                  "SELECT '%1', codigo_empresa FROM quarv_fis.empresa")
                       .arg(TestDb::envValue(QStringLiteral("NEOGRID_PG_USER"))));
        m_session = std::make_unique<ModuleSession>(*m_db);
    }
    void cleanupTestCase()
    {
        m_session.reset();
        m_db.reset();
    }

    void companyCaptions_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("caption"); // Oracle's text
        QTest::newRow("1") << 1 << "( 01) UM";
        QTest::newRow("99") << 99 << "( 99) NOVENTA E NOVE";
        QTest::newRow("100") << 100 << "(###) CEM";
        QTest::newRow("123") << 123 << "(###) CENTO E VINTE E TRES";
        QTest::newRow("null name") << 7 << "( 07) ";
    }
    void companyCaptions()
    {
        QFETCH(int, code);
        QFETCH(QString, caption);
        const auto console = captions(IntegrationStatements::Console_MainTable, QStringLiteral("descricao_empresa"));
        QCOMPARE(console.size(), 5);
        QCOMPARE(console.value(code).toString(), caption);
        QVERIFY(!console.value(code).isNull());

        const auto list = captions(TCF_EntryGridXE::EmpresaSql, QStringLiteral("razao_social"));
        QCOMPARE(list.size(), 5);
        QCOMPARE(list.value(code).toString(), caption);
        QVERIFY(!list.value(code).isNull());
    }

    void twinsHaveTheSameShape_data()
    {
        QTest::addColumn<QString>("oracle");
        QTest::addColumn<QString>("postgresql");
        const auto add = [](const QString &name, const db::Statement &st) {
            QTest::newRow(qPrintable(name)) << st.text(db::Dialect::Oracle) << st.text(db::Dialect::PostgreSQL);
        };
        using namespace exportsql;
        for (const auto &[name, st] : {std::pair{"Q_EmpresaSelecionada", &Q_EmpresaSelecionada},
                                       std::pair{"Q_Cabecalho", &Q_Cabecalho},
                                       std::pair{"Q_CabecalhoMovimento", &Q_CabecalhoMovimento},
                                       std::pair{"Q_Fim", &Q_Fim}, std::pair{"Q_Produto", &Q_Produto},
                                       std::pair{"Q_CDS", &Q_CDS}, std::pair{"Q_PosicaoEstoque", &Q_PosicaoEstoque},
                                       std::pair{"Q_Vendas", &Q_Vendas}, std::pair{"Q_Clientes", &Q_Clientes},
                                       std::pair{"Q_ResumoVendas", &Q_ResumoVendas},
                                       std::pair{"Q_historico", &Q_historico}})
            add(QString::fromLatin1(name), *st);
        add("Console_MainTable", IntegrationStatements::Console_MainTable);
        add("Detail_Q_Produtos", IntegrationStatements::Detail_Q_Produtos);
        add("Detail_q_historico", IntegrationStatements::Detail_q_historico);
        add("Detail_SupplierSearch", IntegrationStatements::Detail_SupplierSearch);
        add("Detail_ProductSearch", IntegrationStatements::Detail_ProductSearch);
        add("RightsSql", TCF_DetailGridXE::RightsSql);
        add("EmpresaSql", TCF_EntryGridXE::EmpresaSql);
        // SetRole is the one pair of another shape: Oracle cannot bind a role
        // password, so its text ends where the password follows.
        add("SetNlsParameters", ServerStatements::SetNlsParameters);
        add("SetEmpresa", ServerStatements::SetEmpresa);
        add("NextVal", ServerStatements::NextVal);
        add("ServerClock", ServerStatements::ServerClock);
        add("EntidadeAtiva", ServerStatements::EntidadeAtiva);
        add("catalog::TableColumns", db::catalog::TableColumns);
        add("catalog::PrimaryKeyColumns", db::catalog::PrimaryKeyColumns);
        add("SessionPing", db::SessionPing);
        add("DeploymentCheck: NLS", DeploymentCheck::nlsStatement());
        for (const DeploymentCheck::Item &item : DeploymentCheck::items())
            add(QStringLiteral("DeploymentCheck: %1").arg(QString::fromUtf8(item.name)), item.statement);
    }
    void twinsHaveTheSameShape()
    {
        QFETCH(QString, oracle);
        QFETCH(QString, postgresql);
        // A PL/SQL block gives no columns; its twin may be a select of a
        // function that returns nothing the module reads.
        if (!oraclesql::isBlock(oracle))
            QCOMPARE(oraclesql::outputColumns(postgresql), oraclesql::outputColumns(oracle));
        // Oracle cannot bind a sequence's name either: it is written into
        // the text (by the module's code, never from a user).
        if (oracle == QLatin1String(ServerStatements::NextVal.oracle))
            return;
        QStringList oracleNames = oraclesql::parameters(oracle);
        QStringList pgNames = oraclesql::parameters(postgresql);
        oracleNames.sort();
        pgNames.sort();
        QCOMPARE(pgNames, oracleNames);
    }

    // The shape as read: aliases, column names, quoted names kept, an
    // expression by its text; parameters once each, markers each time.
    void shapeReader()
    {
        QCOMPARE(oraclesql::outputColumns("select a.x, y z, count(*) as n, \"Razão\", nvl(a, b), 'V' tipo "
                                          "from t a union all select 1, 2, 3, 4, 5, 6 from dual"),
                 (QStringList{"X", "Z", "N", "Razão", "nvl ( a , b )", "TIPO"}));
        QCOMPARE(oraclesql::outputColumns("select distinct x::int4 column_id from t"), QStringList{"COLUMN_ID"});
        QCOMPARE(oraclesql::outputColumns("BEGIN QUARV.SET_NLS_PARAMETERS; END;"), QStringList());
        QCOMPARE(oraclesql::parameters("select :a, :B from t where c = :a and d = ? and e = ?"),
                 (QStringList{"a", "b", "?", "?"}));
    }

    // The Oracle side keeps its text as the ERP's own screens have it.
    void oracleTextsStayAsTheyAre()
    {
        QVERIFY(IntegrationStatements::Console_MainTable.lines(db::Dialect::Oracle)
                    .contains(QStringLiteral(",'('||to_char(e.codigo_empresa,'09')||') '||e.razao_social descricao_empresa")));
        QVERIFY(TCF_EntryGridXE::EmpresaSql.lines(db::Dialect::Oracle)
                    .contains(QStringLiteral("       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social,")));
    }
};

QTEST_MAIN(TestStatementTwins)
#include "test_statement_twins.moc"
