// The PostgreSQL twins of the company captions give Oracle's text: Oracle's
// to_char(n, '09') writes a code of 100 and more as '###', and its || reads a
// null name as empty text. Run on the test ERP through the module's session.
#include "support/TestDb.h"

#include "data/U_Global_Library.h"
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
