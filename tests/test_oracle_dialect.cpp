// Every Oracle statement the module can run, checked for what Oracle does
// not read: PostgreSQL's own syntax, names longer than Oracle's 30 bytes,
// parameters the code does not bind, and comments that Qt's placeholder
// rewriting misreads. The fixed statements are taken from where they are
// declared; those built at run time are built by the module's own code, the
// generated ones by the statement builder and the rest captured from Qt's
// Oracle driver replayed (support/OciReplay), as the driver receives them.

#include "support/ModalSteps.h"
#include "support/OciReplay.h"
#include "support/OracleSql.h"
#include "support/SqlPlusScript.h"

#include "data/DatabaseRoutines.h"
#include "data/DeploymentCheck.h"
#include "data/HostProgram.h"
#include "data/ServerStatements.h"
#include "data/U_Global_Library.h"
#include "db/Connection.h"
#include "db/SearchStatement.h"
#include "db/StatementBuilder.h"
#include "export/ExportStatements.h"
#include "forms/C_DetailGridXE.h"
#include "forms/C_EntryGridXE.h"
#include "forms/C_PesquisaGlobalXE.h"
#include "host/ModuleLifecycle.h"
#include "integration/IntegrationStatements.h"
#include "QtCompat.h"

#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using ocireplay::Answer;
using ocireplay::Call;
using ocireplay::Column;
using ocireplay::Server;

namespace {

const db::Dialect Oracle = db::Dialect::Oracle;

// One statement and the parameters the code binds to it: names for
// :name parameters, "?" for each positional marker; and those of the names
// bound as dates.
struct Entry
{
    QString name;
    QString text;
    QStringList binds;
    QStringList dateBinds = {};
};

// What Oracle would refuse or the binding would get wrong; empty when none.
QStringList problems(const Entry &e)
{
    return oraclesql::syntaxProblems(e.text, e.dateBinds) + oraclesql::bindProblems(e.text, e.binds);
}

// --- the statements ------------------------------------------------------------------

QList<Entry> fixedStatements()
{
    using namespace exportsql;
    const QStringList empresa{"codigo_empresa"};
    const QStringList periodo{"codigo_empresa", "data_inicial", "data_final"};
    const QStringList datas{"data_inicial", "data_final"};
    QList<Entry> e = {
        {"Q_EmpresaSelecionada", Q_EmpresaSelecionada.text(Oracle), {"codigo_empresa", "todas_empresas", "data_final"},
         {"data_final"}},
        {"Q_Cabecalho", Q_Cabecalho.text(Oracle), empresa},
        {"Q_CabecalhoMovimento", Q_CabecalhoMovimento.text(Oracle), periodo, datas},
        {"Q_Fim", Q_Fim.text(Oracle), {}},
        {"Q_Produto", Q_Produto.text(Oracle), empresa},
        {"Q_CDS", Q_CDS.text(Oracle), empresa},
        {"Q_PosicaoEstoque", Q_PosicaoEstoque.text(Oracle), {"codigo_empresa", "data_inicial"}, {"data_inicial"}},
        {"Q_Vendas", Q_Vendas.text(Oracle), periodo, datas},
        {"Q_Clientes", Q_Clientes.text(Oracle), periodo, datas},
        {"Q_ResumoVendas", Q_ResumoVendas.text(Oracle), periodo, datas},
        {"Q_historico", Q_historico.text(Oracle), {}},
        {"AntesDaLeitura", AntesDaLeitura.text(Oracle), {}},
        {"DepoisDaLeitura", DepoisDaLeitura.text(Oracle), {}},

        {"Console_MainTable", IntegrationStatements::Console_MainTable.text(Oracle), {}},
        {"Detail_Q_Produtos", IntegrationStatements::Detail_Q_Produtos.text(Oracle), empresa},
        {"Detail_q_historico", IntegrationStatements::Detail_q_historico.text(Oracle), empresa},
        {"Detail_SupplierSearch", IntegrationStatements::Detail_SupplierSearch.text(Oracle), {}},
        {"Detail_ProductSearch", IntegrationStatements::Detail_ProductSearch.text(Oracle), empresa},

        {"RightsSql", TCF_DetailGridXE::RightsSql.text(Oracle), {}},
        {"EmpresaSql", TCF_EntryGridXE::EmpresaSql.text(Oracle), {}},

        {"SetRole (password starting with a letter)", ServerStatements::setRoleOracle("ROLEPASS1"), {}},
        {"SetRole (password starting with a digit)", ServerStatements::setRoleOracle("1ROLEPASS"), {}},
        {"SetNlsParameters", ServerStatements::SetNlsParameters.text(Oracle), {}},
        {"SetEmpresa", ServerStatements::SetEmpresa.text(Oracle), {"empresa"}},
        {"NextVal", ServerStatements::NextVal.text(Oracle).arg("quarv_ven.sq_historico_neogrid"), {}},
        {"ServerClock", ServerStatements::ServerClock.text(Oracle), {}},
        {"EntidadeAtiva", ServerStatements::EntidadeAtiva.text(Oracle), {"id_entidade"}},

        {"catalog::TableColumns", db::catalog::TableColumns.text(Oracle), {"?", "?"}},
        {"catalog::PrimaryKeyColumns", db::catalog::PrimaryKeyColumns.text(Oracle), {"?", "?"}},
        {"SessionPing", db::SessionPing.text(Oracle), {}},
    };
    e << Entry{"DeploymentCheck: NLS", DeploymentCheck::nlsStatement().text(Oracle), {}};
    for (const DeploymentCheck::Item &item : DeploymentCheck::items())
        e << Entry{QStringLiteral("DeploymentCheck: %1").arg(QString::fromUtf8(item.name)), item.statement.text(Oracle), {}};
    return e;
}

// The generated INSERT, UPDATE and DELETE of the three tables the module
// writes, as the statement builder writes them for Oracle.
QList<Entry> generatedStatements()
{
    using db::BuilderColumn;
    using db::FieldType;
    const auto markers = [](const db::GeneratedStatement &g) { return compat::repeatedList(g.values.size(), QStringLiteral("?")); };
    QList<Entry> e;

    const QList<BuilderColumn> company = {
        {"CODIGO_EMPRESA", "CODIGO_EMPRESA", FieldType::Decimal, true, true, true},
        {"UTILIZA_INTEGRACAO_NEOGRID", "UTILIZA_INTEGRACAO_NEOGRID", FieldType::Int8, true, true, false},
        {"INTEGRACAO_NEOGRID_CAMINHO", "INTEGRACAO_NEOGRID_CAMINHO", FieldType::Text, true, true, false},
        {"INTEGRACAO_NEOGRID_FORNEC", "INTEGRACAO_NEOGRID_FORNEC", FieldType::Decimal, true, true, false},
        {"RAZAO_SOCIAL_FORNECEDOR", "", FieldType::Text, false, false, false},
    };
    const db::StatementBuilder companyRow(Oracle, "QUARV_FIS", "EMPRESA", "quarv_fis.empresa", company,
                                          db::UpdateMode::WhereKeyOnly);
    const db::GeneratedStatement update = companyRow.update(
        {{QString("5"), qlonglong(1), QString("D:\\NeoGrid"), QString("12"), QString("Virivovo")},
         {QString("5"), qlonglong(0), QVariant(), QVariant(), QVariant()},
         {false, false, false, false, false}});
    e << Entry{"generated UPDATE of the company row", update.text, markers(update)};

    const QList<BuilderColumn> product = {
        {"ID_PRODUTO_NEOGRID", "ID_PRODUTO_NEOGRID", FieldType::Decimal, true, true, true},
        {"CODIGO_EMPRESA", "CODIGO_EMPRESA", FieldType::Decimal, true, true, false},
        {"SEQUENCIAL_PRODUTO", "SEQUENCIAL_PRODUTO", FieldType::Decimal, true, true, false},
        {"INTEGRACAO_ATIVA", "INTEGRACAO_ATIVA", FieldType::Int8, true, true, false},
        {"CODIGO_PRODUTO", "", FieldType::Text, true, true, false},
    };
    const db::StatementBuilder productRow(Oracle, "QUARV_VEN", "PRODUTO_NEOGRID", "quarv_ven.produto_neogrid",
                                          product, db::UpdateMode::WhereKeyOnly);
    const db::RowImage productImage{{QString("41"), QString("5"), QString("900"), qlonglong(0), QString("P-900")},
                                    {QString("41"), QString("5"), QString("900"), qlonglong(1), QString("P-900")},
                                    {false, false, false, false, false}};
    for (const auto &[what, g] : {std::pair{"INSERT", productRow.insert(productImage)},
                                  std::pair{"UPDATE", productRow.update(productImage)},
                                  std::pair{"DELETE", productRow.remove(productImage)}})
        e << Entry{QStringLiteral("generated %1 of a product list row").arg(what), g.text, markers(g)};

    const QList<BuilderColumn> history = {
        {"ID_HISTORICO_NEOGRID", "ID_HISTORICO_NEOGRID", FieldType::Decimal, true, true, true},
        {"DATA_INTEGRACAO", "DATA_INTEGRACAO", FieldType::Timestamp, true, true, false},
        {"CODIGO_EMPRESA", "CODIGO_EMPRESA", FieldType::Decimal, true, true, false},
        {"DATA_INICIAL", "DATA_INICIAL", FieldType::Timestamp, true, true, false},
        {"DATA_FINAL", "DATA_FINAL", FieldType::Timestamp, true, true, false},
        {"AUTOMATICO", "AUTOMATICO", FieldType::Int8, true, true, false},
        {"CAMINHO_ARQUIVOS", "CAMINHO_ARQUIVOS", FieldType::Text, true, true, false},
        {"MENSAGEM_INTEGRACAO", "MENSAGEM_INTEGRACAO", FieldType::Memo, true, true, false},
    };
    const db::StatementBuilder historyRow(Oracle, "QUARV_VEN", "HISTORICO_NEOGRID", "quarv_ven.historico_neogrid",
                                          history, db::UpdateMode::WhereKeyOnly);
    const QDateTime day(QDate(2024, 1, 31), QTime(0, 0));
    const db::GeneratedStatement insert = historyRow.insert(
        {{QString("77"), day, QString("5"), day, day, qlonglong(0), QString("D:\\NeoGrid"), QString("Erro: x")},
         QVector<QVariant>(8), QVector<bool>(8, false)});
    e << Entry{"generated INSERT of a history row", insert.text, markers(insert)};
    return e;
}

// Search lists built from their parts: the product search with its
// company, a condition and an ordering, and the record form's ordering by a
// column title (CliqueTitulo) on the detail's product list.
QList<Entry> searchListStatements()
{
    db::SearchStatement product{IntegrationStatements::Detail_ProductSearch.text(Oracle),
                                QStringLiteral("Upper(\"Descrição\") LIKE :valor_pesquisa"),
                                {{QStringLiteral("codigo_empresa"), 5}},
                                db::SearchStatement::orderByColumn(Oracle, QStringLiteral("Código"))};
    product.setParameter(QStringLiteral("valor_pesquisa"), QStringLiteral("CAF%"));
    QList<Entry> e = {
        {"product search with a condition and an ordering", product.lines(Oracle).join(QLatin1Char('\n')),
         {"codigo_empresa", "valor_pesquisa"}},
    };
    e << Entry{"Detail_Q_Produtos ordered by a column title",
               db::withTitleOrder(IntegrationStatements::Detail_Q_Produtos.lines(Oracle), QStringLiteral("DESCRICAO"),
                                  Oracle)
                   .join(QLatin1Char('\n')),
               {"codigo_empresa"}};
    return e;
}

} // namespace

class TestOracleDialect : public QObject
{
    Q_OBJECT
    QTemporaryDir m_hostFolder;

    // Statements the module builds at run time and hands to Qt's Oracle
    // driver, as the driver receives them: each bound value has become a
    // name of Qt's rewriting (":0", ":1", ... in Qt 6; ":a", ":bb", ... in
    // Qt 5).
    QList<Entry> received(const QString &what)
    {
        QList<Entry> e;
        for (const Call &c : Server::instance().statements()) {
            QStringList names;
            for (int i = 0; i < c.values.size(); ++i)
                names << compat::placeholderName(i).mid(1);
            e << Entry{what + QStringLiteral(": ") + c.text.simplified().left(60), c.driverText, names};
        }
        return e;
    }

    QList<Entry> routineStatements()
    {
        Server &server = Server::instance();
        server.reset();
        server.onText("SELECT Razao_social", Answer::select({Column::varchar2("RAZAO_SOCIAL", 60)}, {{"Virivovo"}}));
        server.onText("NEXTVAL", Answer::select({Column::number("SEQUENCIAL")}, {{"1"}}));
        BuscaValor(*Global_Library->DBXConnection, "QUARV_MAT.FORNECEDOR", "Razao_social", "CODIGO_FORNECEDOR", QString(), 10.0);
        ProximoSequencial(*Global_Library->DBXConnection, " quarv_ven.sq_produto_neogrid ");
        return received(QStringLiteral("routine"));
    }

    // The search dialog over the supplier search, with every operator in
    // every letter-case mode and a sort by a column title.
    QList<Entry> searchStatements()
    {
        Server &server = Server::instance();
        server.reset();
        server.on([](const Call &c) { return c.text.contains("quarv_mat.fornecedor"); },
                  Answer::select({Column::number("Código", 10), Column::varchar2("Razão Social", 60)},
                                 {{"1", "A"}, {"2", "B"}}));
        const QStringList operators = {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
        onModal<TF_PesquisaGlobalXE>([operators](TF_PesquisaGlobalXE *d) {
            for (QRadioButton *mode : {static_cast<QRadioButton *>(d->RadioMaiuscula),
                                       static_cast<QRadioButton *>(d->RadioMinuscula),
                                       static_cast<QRadioButton *>(d->RadioIdentico)}) {
                mode->setChecked(true);
                for (const QString &op : operators) {
                    d->ComboBox1->setCurrentText("Razão Social");
                    d->ComboBox2->setCurrentText(op);
                    d->Word_Search->setText("vir");
                    d->B_Localiza->Click();
                }
            }
            d->DBGrid1TitleClick(d->DBGrid1->Columns().at(1));
            d->B_Cancela->Click();
        });
        F_PesquisaGlobalXE->Open(IntegrationStatements::Detail_SupplierSearch.text(Oracle), 1, 2, 1,
                                 TF_PesquisaGlobalXE::pgWordSearch);
        return received(QStringLiteral("search"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_hostFolder.isValid());
        setHostProgramFolderOverride(m_hostFolder.path());
        ocireplay::registerDriver();
        qputenv("NEOGRID_DB_DRIVER", "oracle");
        qputenv("NEOGRID_ROLE_PASSWORD", "ROLEPASS1");
        module::load();
        Global_Library->DBXConnection->setDriverName(QString::fromLatin1(ocireplay::DriverName));
        module::dbSync("SERVER NAME=ERPPROD\r\nUSER NAME=NEOGRID\r\nPASSWORD=secret\r\nDEFAULT COMPANY=1\r\n");
    }
    void cleanupTestCase() { module::libExit(); }

    void guardCatchesPostgreSqlOnlySyntax_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("binds");
        QTest::addColumn<QString>("problem");
        QTest::newRow(":: cast") << "select a::int from t" << QStringList() << ":: cast";
        QTest::newRow("LIMIT") << "select a from t limit 1" << QStringList() << "PostgreSQL's limit";
        QTest::newRow("OFFSET") << "select a from t offset 5" << QStringList() << "PostgreSQL's offset";
        QTest::newRow("ILIKE") << "select a from t where a ilike 'x%'" << QStringList() << "PostgreSQL's ilike";
        QTest::newRow("COLLATE") << "select a from t order by a collate \"C\"" << QStringList() << "PostgreSQL's collate";
        QTest::newRow("concat of three") << "select concat(a, f(b, c), d) from t" << QStringList()
                                         << "concat() with 3 arguments";
        QTest::newRow("true") << "select a from t where b = true" << QStringList() << "PostgreSQL's true";
        QTest::newRow("now()") << "select now() from dual" << QStringList() << "now()";
        QTest::newRow("AS table alias") << "select x.a from quarv.t as x" << QStringList() << "AS before a table alias";
        QTest::newRow("AS sub-select alias") << "select * from (select 1 a from dual) as x" << QStringList()
                                             << "AS before a table alias";
        QTest::newRow("AS in a join") << "select 1 from a join b as y on a.k = y.k" << QStringList()
                                      << "AS before a table alias";
        QTest::newRow("trailing ;") << "select 1 from dual;" << QStringList() << "';' after plain SQL";
        QTest::newRow("long name") << "select abcdefghijklmnopqrstuvwxyz12345 from dual" << QStringList()
                                   << "name longer than 30 bytes: abcdefghijklmnopqrstuvwxyz12345";
        QTest::newRow("long quoted name") << "select 1 \"Descrição da situação do produto\" from dual" << QStringList()
                                          << "name longer than 30 bytes: \"Descrição da situação do produto\"";
        QTest::newRow("unbound parameter") << "select 1 from t where a = :a and b = :b" << QStringList{"a"}
                                           << "parameter :b is not bound";
        QTest::newRow("marker without value") << "select 1 from t where a = ?" << QStringList() << "1 '?' markers, 0 bound";
        QTest::newRow("? in a comment") << "select 1 from t -- a ?\nwhere a = 1" << QStringList() << "'?' in a comment";
        QTest::newRow(":name in a comment") << "select 1 from t /* :x */ where a = 1" << QStringList()
                                            << "a :name in a comment";
        QTest::newRow("quote in a comment") << "-- the company's row\nselect 1 from t where a = ?" << QStringList{"?"}
                                            << "a quote in a comment";
    }
    void guardCatchesPostgreSqlOnlySyntax()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, binds);
        QFETCH(QString, problem);
        QCOMPARE(problems(Entry{"sample", text, binds}), QStringList{problem});
    }

    // Texts that a list of words let through and Oracle refuses, or reads
    // otherwise than PostgreSQL does: each is flagged, and by one problem.
    void guardCatchesWhatOracleReadsOtherwise_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("dateBinds");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no FROM") << "select quarv.sysdate() \"Data\"" << QStringList() << "SELECT without FROM";
        QTest::newRow("no FROM in a sub-select")
            << "select x.a from (select 1 a) x" << QStringList() << "SELECT without FROM";
        QTest::newRow("FETCH FIRST") << "select a from t order by a fetch first 1 rows only" << QStringList()
                                     << "FETCH FIRST, which Oracle reads from 12c on only";
        QTest::newRow("cast as text") << "select cast(a as text) from t" << QStringList()
                                      << "CAST to a type Oracle does not know: text";
        QTest::newRow("cast as varchar") << "select cast(a as varchar) from t" << QStringList()
                                         << "CAST to varchar without a length";
        QTest::newRow("substring from for") << "select substring(a from 1 for 2) from t" << QStringList()
                                            << "PostgreSQL's function substring()";
        QTest::newRow("string_agg") << "select string_agg(a, ',') from t" << QStringList()
                                    << "PostgreSQL's function string_agg()";
        QTest::newRow("reserved word as an alias") << "select x comment from t" << QStringList()
                                                   << "reserved word as an alias: comment";
        QTest::newRow("reserved word after AS") << "select x as size from t" << QStringList()
                                                << "reserved word as an alias: size";
        QTest::newRow("interval literal") << "select a from t where d > sysdate - interval '1 day'" << QStringList()
                                          << "PostgreSQL's interval literal interval '1 day'";
        QTest::newRow("is distinct from") << "select a from t where a is distinct from b" << QStringList()
                                          << "IS DISTINCT FROM, which Oracle does not know";
        QTest::newRow("compared with ''") << "select a from t where a = ''" << QStringList()
                                          << "'' compared: Oracle reads '' as null, so the comparison is never true";
        QTest::newRow("date bind without a cast") << "select a from t where d >= :data_inicial"
                                                  << QStringList{"data_inicial"}
                                                  << "date parameter :data_inicial without CAST(... AS DATE)";
        QTest::newRow("$1") << "select a from t where b = $1" << QStringList() << "PostgreSQL's $1 parameter";
        QTest::newRow("lower-case quoted column") << "select \"codigo_empresa\" from quarv_fis.empresa" << QStringList()
                                                  << "quoted name \"codigo_empresa\" in small letters: "
                                                     "Oracle keeps names in capitals";
    }
    void guardCatchesWhatOracleReadsOtherwise()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, dateBinds);
        QFETCH(QString, problem);
        QCOMPARE(problems(Entry{"sample", text, dateBinds, dateBinds}), QStringList{problem});
    }

    // What Oracle 11g refuses beyond PostgreSQL's words, one row per
    // category and form: the arity of its built-ins, PostgreSQL's statement
    // forms, functions and operators, forms newer than 11g, plain syntax
    // errors, and texts Oracle reads otherwise than they look.
    void guardRefusesWhatOracle11gRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        // Arity of the built-ins.
        QTest::newRow("arity: nvl of one") << "select nvl(a) from t" << "nvl() with 1 argument(s): Oracle's takes 2";
        QTest::newRow("arity: decode of two") << "select decode(a, 1) from t"
                                              << "decode() with 2 argument(s): Oracle's takes 3 or more";
        QTest::newRow("arity: substr of four") << "select substr(a, 1, 2, 3) from t"
                                               << "substr() with 4 argument(s): Oracle's takes 2 to 3";
        QTest::newRow("arity: upper of none") << "select upper() from t" << "upper() with 0 argument(s): Oracle's takes 1";
        QTest::newRow("arity: concat of one") << "select concat(a) from t" << "concat() with 1 argument(s): Oracle's takes 2";
        // PostgreSQL's statement forms.
        QTest::newRow("upsert") << "insert into t (a) values (1) on conflict (a) do nothing"
                                << "PostgreSQL's INSERT ... ON CONFLICT (upsert; Oracle: MERGE)";
        QTest::newRow("RETURNING without INTO") << "delete from t where a = 1 returning a"
                                                << "PostgreSQL's RETURNING without INTO";
        QTest::newRow("UPDATE ... FROM") << "update t set a = u.a from u where u.k = t.k" << "PostgreSQL's UPDATE ... FROM";
        QTest::newRow("DELETE ... USING") << "delete from t using u where u.k = t.k" << "PostgreSQL's DELETE ... USING";
        QTest::newRow("multi-row VALUES") << "insert into t (a, b) values (1, 2), (3, 4)"
                                          << "PostgreSQL's multi-row VALUES (Oracle: INSERT ALL or a SELECT ... UNION ALL)";
        QTest::newRow("WITH RECURSIVE")
            << "with recursive r (n) as (select 1 from dual union all select n + 1 from r where n < 3) select n from r"
            << "PostgreSQL's WITH RECURSIVE (Oracle 11g: a recursive WITH without the word, or CONNECT BY)";
        QTest::newRow("EXCEPT") << "select a from t except select a from u" << "EXCEPT: not in Oracle (MINUS)";
        // PostgreSQL's functions and operators.
        QTest::newRow("function position") << "select position('a' in b) from t" << "PostgreSQL's function position()";
        QTest::newRow("function nextval") << "select nextval('s') from dual" << "PostgreSQL's function nextval()";
        QTest::newRow("operator ~") << "select a from t where a ~ '^x'" << "PostgreSQL's operator ~ (Oracle: REGEXP_LIKE)";
        QTest::newRow("operator %") << "select a % 2 from t" << "PostgreSQL's operator % (Oracle: MOD)";
        QTest::newRow("DISTINCT ON") << "select distinct on (a) a, b from t" << "PostgreSQL's DISTINCT ON";
        QTest::newRow("SIMILAR TO") << "select a from t where a similar to 'x'" << "PostgreSQL's SIMILAR TO";
        QTest::newRow("FILTER") << "select count(*) filter (where a > 1) from t"
                                << "PostgreSQL's FILTER (WHERE ...) of an aggregate";
        QTest::newRow("ADD COLUMN") << "alter table t add column x number" << "PostgreSQL's ADD COLUMN (Oracle: ADD (...))";
        QTest::newRow("type text") << "create table t (a number, b text)" << "PostgreSQL's type text";
        QTest::newRow("alias in GROUP BY") << "select substr(a, 1, 2) prefixo, count(*) n from t group by prefixo"
                                           << "select-list alias prefixo in GROUP BY, which Oracle does not read "
                                              "(ORA-00904)";
        QTest::newRow("another server's function") << "select isnull(a, 0) from t"
                                                   << "function isnull(), which Oracle does not have";
        QTest::newRow("EXTRACT's field") << "select extract(epoch from d) from t"
                                         << "EXTRACT of epoch, which Oracle does not know";
        QTest::newRow("DROP ... CASCADE") << "drop table t cascade"
                                          << "PostgreSQL's DROP ... CASCADE (Oracle: CASCADE CONSTRAINTS)";
        QTest::newRow("GROUP BY a position") << "select a, count(*) from t group by 1"
                                             << "GROUP BY 1: Oracle groups by the constant, not by the column at "
                                                "that place";
        // Forms after 11g.
        QTest::newRow("LATERAL") << "select x.a from t, lateral (select a from u where u.k = t.k) x"
                                 << "LATERAL, which Oracle reads from 12c on only";
        QTest::newRow("CROSS APPLY") << "select x.a from t cross apply (select a from u where u.k = t.k) x"
                                     << "CROSS/OUTER APPLY, which Oracle reads from 12c on only";
        QTest::newRow("JSON function") << "select json_value(a, '$.b') from t"
                                       << "json_value(), which Oracle reads from 12c on only";
        QTest::newRow("IF NOT EXISTS") << "create table if not exists t (a number)"
                                       << "IF [NOT] EXISTS, which Oracle reads from 23ai on only";
        QTest::newRow("BOOLEAN column") << "alter table t add (ativo boolean)"
                                        << "BOOLEAN in SQL, which Oracle reads from 23ai on only (PL/SQL has it)";
        QTest::newRow("VARCHAR2 over 4000") << "create table t (a varchar2(4001))"
                                            << "varchar2(4001): Oracle 11g's largest is 4000 (32767 from 12c with "
                                               "MAX_STRING_SIZE)";
        QTest::newRow("RESTART") << "alter sequence s restart start with 10"
                                 << "a sequence's RESTART, which Oracle reads from 18c on only";
        QTest::newRow("identity column") << "create table t (a number generated always as identity)"
                                         << "an identity column, which Oracle reads from 12c on only";
        // Plain syntax errors.
        QTest::newRow("empty select list") << "select from t" << "an empty select list";
        QTest::newRow("empty IN ()") << "select a from t where a in ()" << "an empty IN ()";
        QTest::newRow("trailing comma") << "select a, b, from t" << "a comma with nothing after it";
        QTest::newRow("dangling WHERE") << "select a from t where order by a" << "a dangling WHERE";
        QTest::newRow("dangling AND") << "select a from t where a = 1 and" << "a dangling AND";
        QTest::newRow("parentheses") << "select a from t where (a = 1))" << "parentheses that do not pair";
        QTest::newRow("no statement") << "selct a from t" << "no statement of Oracle's begins with selct";
        QTest::newRow("a missing comma after an alias") << "select a from t x y"
                                                        << "y after the table t and its alias x: a comma or a "
                                                           "keyword is missing";
        QTest::newRow("FROM without a table") << "select a from where a = 1" << "a FROM without a table";
        QTest::newRow("a quote not closed") << "select a from t where b = 'x" << "a quote that is not closed";
        QTest::newRow("SYSDATE()") << "select sysdate() from dual"
                                   << "SYSDATE with parentheses, which Oracle does not take";
        // Read otherwise than it looks.
        QTest::newRow("SUBSTR from 0") << "select substr(a, 0, 2) from t"
                                       << "SUBSTR from position 0, which Oracle reads as 1";
        QTest::newRow("TO_DATE without a format") << "select a from t where d > to_date('2024-01-31')"
                                                  << "TO_DATE without a format: the session's NLS_DATE_FORMAT decides";
        QTest::newRow("TO_NUMBER of text") << "select to_number('1.5') from dual"
                                           << "TO_NUMBER of text without a format: the session's "
                                              "NLS_NUMERIC_CHARACTERS decides";
        QTest::newRow("REGEXP_REPLACE's flags as a position") << "select regexp_replace(a, 'x', 'y', 'g') from t"
                                                              << "regexp_replace's argument 4 is a position, not "
                                                                 "flags 'g' (PostgreSQL's order)";
        QTest::newRow("an array literal") << "select a from t where a = any('{1,2}')"
                                          << "PostgreSQL's array literal '{1,2}' (Oracle compares with the text itself)";
        // More statement forms of PostgreSQL's and other servers'.
        QTest::newRow("a condition as a value") << "select a is null from t"
                                                << "a condition (is) in a select list, which Oracle takes only inside "
                                                   "a CASE";
        QTest::newRow("a comparison as a value") << "select a, b > 1 n from t"
                                                 << "a condition (>) in a select list, which Oracle takes only inside "
                                                    "a CASE";
        QTest::newRow("UPDATE SET (a, b) = values") << "update t set (a, b) = (1, 2)"
                                                    << "UPDATE ... SET (...) = a list of values: Oracle takes a "
                                                       "sub-select only (ORA-01767)";
        QTest::newRow("RETURNING after INSERT ... SELECT")
            << "insert into t (a) select b from u returning a into v"
            << "RETURNING after INSERT ... SELECT, which Oracle does not take (only after VALUES)";
        QTest::newRow("a table hint") << "select a from t with (nolock)"
                                      << "WITH (...) after a table: SQL Server's table hints or PostgreSQL's storage "
                                         "parameters, which Oracle does not read";
        QTest::newRow("FROM ONLY") << "select a from only t"
                                   << "PostgreSQL's FROM ONLY (Oracle's ONLY takes a view in parentheses)";
        QTest::newRow("ORDER BY ... USING") << "select a from t order by a using <" << "PostgreSQL's ORDER BY ... USING";
        QTest::newRow("CREATE TABLE (LIKE)") << "create table x (like t)" << "PostgreSQL's CREATE TABLE (LIKE ...)";
        QTest::newRow("UNLOGGED") << "create unlogged table x (a number)" << "PostgreSQL's UNLOGGED (Oracle: NOLOGGING)";
        QTest::newRow("a partial index") << "create index i on t (a) where b = 1" << "PostgreSQL's partial index (WHERE)";
        QTest::newRow("an index method") << "create index i on t using btree (a)"
                                         << "PostgreSQL's index method USING btree";
        QTest::newRow("INCLUDE of an index") << "create unique index i on t (a) include (b)"
                                             << "PostgreSQL's INCLUDE columns of an index";
        QTest::newRow("USAGE right") << "grant usage on s.t to r" << "PostgreSQL's USAGE right";
        QTest::newRow("a column's DROP ... CASCADE") << "alter table t drop column a cascade"
                                                     << "PostgreSQL's DROP ... CASCADE (Oracle: CASCADE CONSTRAINTS)";
        QTest::newRow("LIKE ANY") << "select a from t where a like any ('x', 'y')" << "LIKE ANY, which Oracle does not have";
        QTest::newRow("an isolation level") << "set transaction isolation level repeatable read"
                                            << "isolation level REPEATABLE READ, which Oracle does not have (READ "
                                               "COMMITTED or SERIALIZABLE)";
        QTest::newRow("BEGIN of a transaction") << "begin transaction"
                                                << "PostgreSQL's BEGIN of a transaction (Oracle begins one at the first "
                                                   "change)";
        QTest::newRow("a lock mode") << "lock table t in access exclusive mode"
                                     << "PostgreSQL's lock mode ACCESS EXCLUSIVE";
        QTest::newRow("LOCK TABLE without a mode") << "lock table t nowait"
                                                   << "LOCK TABLE without IN ... MODE, which Oracle does not take";
        QTest::newRow("TRUNCATE without TABLE") << "truncate t" << "TRUNCATE without TABLE, which Oracle does not take";
        QTest::newRow("a session value") << "select current_user from dual"
                                         << "PostgreSQL's CURRENT_USER, which Oracle does not have (USER, SYS_CONTEXT, "
                                            "SYSDATE)";
        QTest::newRow("a VALUES list as a table") << "select a from t where a in (values (1))"
                                                  << "a VALUES list as a table, which Oracle reads from 23ai on only";
        // Forms after 11g.
        QTest::newRow("INTERSECT ALL") << "select a from t intersect all select a from u"
                                       << "INTERSECT ALL, which Oracle reads from 21c on only";
        QTest::newRow("a private temporary table") << "create private temporary table ora$ptt_x (a number)"
                                                   << "a PRIVATE TEMPORARY table, which Oracle reads from 18c on only";
        QTest::newRow("a right on a schema") << "grant select on schema s to r"
                                             << "a right ON SCHEMA, which Oracle reads from 23ai on only";
        // Plain syntax and Oracle's own rules.
        QTest::newRow("==") << "select a from t where a == 1" << "the operator ==, which Oracle does not have (=)";
        QTest::newRow("empty parentheses") << "select a from t where ()"
                                           << "empty parentheses where a value or a condition belongs";
        QTest::newRow("a JOIN without its condition") << "select a from t join u where t.k = 1"
                                                      << "a JOIN without ON or USING";
        QTest::newRow("ROW_NUMBER without an order") << "select row_number() over (partition by a) from t"
                                                     << "row_number() OVER without ORDER BY, which Oracle refuses "
                                                        "(ORA-30485)";
    }
    void guardRefusesWhatOracle11gRefuses()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QCOMPARE(problems(Entry{"sample", text, {}}), QStringList{problem});
    }

    void guardLetsOracleSyntaxPass_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("binds");
        QTest::newRow("casts and column aliases") << "select cast(:d as date) d, count(*) as n from t x where y = 'a::b ?'"
                                                  << QStringList{"d"};
        QTest::newRow("two-argument concat") << "select concat(a, b) from t" << QStringList();
        QTest::newRow("extract in from clause") << "select 1 from t where extract(year from cast(d as date)) = 1"
                                                << QStringList();
        QTest::newRow("PL/SQL block") << "BEGIN QUARV.PKG_QUARV.SET_EMPRESA(:empresa); END;" << QStringList{"empresa"};
        QTest::newRow("30-byte name") << "select 1 \"abcdefghijklmnopqrstuvwxyz1234\" from dual" << QStringList();
        QTest::newRow("positional markers") << "select 1 from t where a = ? and b = ?" << QStringList{"?", "?"};
        QTest::newRow("plain comment") << "select 1 from t /* Clausula WHERE */" << QStringList();
        QTest::newRow("Oracle's interval literal") << "select 1 from t where d > sysdate - interval '1' day"
                                                   << QStringList();
        QTest::newRow("quoted alias and its use") << "select * from (select 1 \"Código\" from dual) "
                                                     "where \"Código\" = 1 order by \"Código\""
                                                  << QStringList();
        QTest::newRow("FROM of a function, then the query's") << "select trim(leading '0' from a) b from t"
                                                               << QStringList();
        QTest::newRow("casts to Oracle's types") << "select cast(a as varchar2(10)), cast(b as number(5, 2)) from t"
                                                 << QStringList();
        QTest::newRow("q-quoted literal") << "select q'[it's]' a from dual" << QStringList();
        QTest::newRow("values and a join") << "select null a, sysdate b, e.x from t e join u f on f.k = e.k"
                                           << QStringList();
        QTest::newRow("an alias that names the column it reads")
            << "select nvl(a, 0) a, count(*) n from t group by a" << QStringList();
        QTest::newRow("FROM's forms of Oracle's")
            << "select x.a from quarv_ven.t x join u y on y.k = x.k, table(f(x.a)) z, v@link w "
               "where x.a = 1 connect by level <= 3"
            << QStringList();
        QTest::newRow("DDL of Oracle's")
            << "create global temporary table x (a number(10) default 0 not null, b varchar2(4000)) "
               "on commit delete rows"
            << QStringList();
        QTest::newRow("RETURNING INTO")
            << "update t set a = 1 where k = :k returning a into :a" << QStringList{"k", "a"};
        QTest::newRow("built-ins at their arities")
            << "select nvl(a, 0), nvl2(a, 1, 0), decode(a, 1, 'x', 2, 'y', 'z'), substr(a, 2), lpad(a, 2, '0'), "
               "count(*), count(distinct a), to_char(d, 'YYYYMMDD'), trunc(d), dbms_lob.substr(m, 1, 1) from t "
               "minus select 1, 1, 'x', 'a', 'b', 1, 1, 'c', sysdate, 'd' from dual"
            << QStringList();
        QTest::newRow("<> and != and ^=") << "select a from t where a <> 1 and b != 2 and c ^= 3 and d || e = 'x'"
                                          << QStringList();
        QTest::newRow("a one-row insert") << "insert into t (a, b) values (1, substr('x', 1, 1))" << QStringList();
        QTest::newRow("joins, windows and sub-selects of Oracle's")
            << "select row_number() over (partition by t.a order by t.b) rn, count(*) over () n, "
               "rank(1) within group (order by t.a) r, case when t.a is null then 0 end c "
               "from t cross join u join v using (k) left join w on w.k = t.k natural join z "
               "where t.a not in (select b from y) and t.c = any (1, 2)"
            << QStringList();
        QTest::newRow("statements of Oracle's that look like PostgreSQL's")
            << "update t set (a, b) = (select c, regexp_replace(d, 'x', 'y', 1, 0, 'i') from u where u.k = t.k)"
            << QStringList();
        QTest::newRow("a constraint's CASCADE") << "alter table t drop constraint c cascade" << QStringList();
        QTest::newRow("a user's CASCADE") << "drop user u cascade" << QStringList();
        QTest::newRow("Oracle's lock and isolation")
            << "lock table t in share row exclusive mode nowait" << QStringList();
        QTest::newRow("Oracle's isolation level") << "set transaction isolation level serializable" << QStringList();
        QTest::newRow("a sub-select in FROM of an update's SET")
            << "update t set a = (select max(b) from u where u.k = t.k) where exists (select 1 from u)" << QStringList();
    }
    void guardLetsOracleSyntaxPass()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, binds);
        QCOMPARE(problems(Entry{"sample", text, binds}), QStringList());
    }

    // The Oracle install scripts, statement by statement (SQL*Plus's own
    // commands aside; a plain statement's ";" ends it for SQL*Plus and is
    // not part of it).
    void installScripts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("install") << QStringLiteral(NEOGRID_SOURCE_DIR "/sql/oracle/install.sql");
        QTest::newRow("uninstall") << QStringLiteral(NEOGRID_SOURCE_DIR "/sql/oracle/uninstall.sql");
    }
    void installScripts()
    {
        QFETCH(QString, path);
        QStringList failures;
        int checked = 0;
        for (QString statement : sqlPlusStatements(path)) {
            if (statement.startsWith(QLatin1String("WHENEVER ")) || statement.startsWith(QLatin1String("SET "))
                || statement == QLatin1String("EXIT"))
                continue;
            if (!oraclesql::isBlock(statement) && statement.endsWith(QLatin1Char(';')))
                statement.chop(1);
            ++checked;
            for (const QString &p : problems(Entry{"script", statement, {}}))
                failures << statement.left(60).simplified() + QStringLiteral(": ") + p;
        }
        QVERIFY(checked >= 3);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    void everyOracleStatement()
    {
        const QList<Entry> routines = routineStatements();
        QCOMPARE(routines.size(), 2);
        // The dialog's opening, 27 searches and the sort (each on a session
        // of its own, whose preparation is among the statements too).
        const QList<Entry> searches = searchStatements();
        const auto listed = std::count_if(searches.begin(), searches.end(),
                                          [](const Entry &e) { return e.text.contains(db::WhereMarker); });
        QCOMPARE(int(listed), 1 + 3 * 9 + 1);
        const QList<Entry> generated = generatedStatements();
        QCOMPARE(generated.size(), 5);
        const QList<Entry> all = fixedStatements() + generated + searchListStatements() + routines + searches;
        QStringList failures;
        for (const Entry &e : std::as_const(all)) {
            QVERIFY2(!e.text.trimmed().isEmpty(), qPrintable(e.name));
            for (const QString &p : problems(e))
                failures << e.name + QStringLiteral(": ") + p;
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestOracleDialect)
#include "test_oracle_dialect.moc"
