// Every Oracle statement the module can run, checked for what Oracle does
// not read: PostgreSQL's own syntax, names longer than Oracle's 30 bytes,
// parameters the code does not bind, and comments that Qt's placeholder
// rewriting misreads. The fixed statements are taken from where they are
// declared; those built at run time are built by the module's own code, the
// generated ones by the statement builder and the rest captured from Qt's
// Oracle driver replayed (support/OciReplay), as the driver receives them.

#include "support/ModalSteps.h"
#include "support/OciReplay.h"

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
// :name parameters, "?" for each positional marker.
struct Entry
{
    QString name;
    QString text;
    QStringList binds;
};

// --- the checker -----------------------------------------------------------------

struct Token
{
    enum Kind { Word, Quoted, String, Number, Parameter, Marker, Punct, Comment };
    Kind kind;
    QString text; // a word as written, a quoted name without its quotes, a parameter's name
};

// Oracle's lexical pieces, comments kept apart.
QList<Token> tokenize(const QString &sql)
{
    QList<Token> out;
    const int n = int(sql.size());
    int i = 0;
    const auto isWordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            const int end = int(sql.indexOf(QLatin1Char('\n'), i));
            const int stop = end < 0 ? n : end;
            out << Token{Token::Comment, sql.mid(i + 2, stop - i - 2)};
            i = stop;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            const int stop = end < 0 ? n : end;
            out << Token{Token::Comment, sql.mid(i + 2, stop - i - 2)};
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString inner;
            ++i;
            while (i < n) {
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        inner += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                inner += sql.at(i++);
            }
            out << Token{c == QLatin1Char('"') ? Token::Quoted : Token::String, inner};
        } else if (sql.mid(i, 2) == QLatin1String("::")) {
            out << Token{Token::Punct, QStringLiteral("::")};
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isWordChar(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            out << Token{Token::Parameter, sql.mid(i + 1, j - i - 1)};
            i = j;
        } else if (c == QLatin1Char('?')) {
            out << Token{Token::Marker, QStringLiteral("?")};
            ++i;
        } else if (c.isDigit()) {
            int j = i;
            while (j < n && (sql.at(j).isDigit() || sql.at(j) == QLatin1Char('.')))
                ++j;
            out << Token{Token::Number, sql.mid(i, j - i)};
            i = j;
        } else if (isWordChar(c)) {
            int j = i;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            out << Token{Token::Word, sql.mid(i, j - i)};
            i = j;
        } else {
            out << Token{Token::Punct, QString(c)};
            ++i;
        }
    }
    return out;
}

bool isWord(const Token &t, const char *word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// What Oracle would refuse or the binding would get wrong; empty when none.
QStringList problems(const Entry &e)
{
    QStringList out;
    const QList<Token> all = tokenize(e.text);
    QList<Token> t;
    for (const Token &tok : all) {
        if (tok.kind != Token::Comment) {
            t << tok;
            continue;
        }
        // Qt's rewriting of '?' into names skips quoted text but not
        // comments: a marker, a name or a quote in a comment throws the
        // numbering or the quoting off.
        if (tok.text.contains(QLatin1Char('?')))
            out << QStringLiteral("'?' in a comment");
        if (QRegularExpression(QStringLiteral(":[A-Za-z0-9_]")).match(tok.text).hasMatch())
            out << QStringLiteral("a :name in a comment");
        if (tok.text.contains(QLatin1Char('\'')) || tok.text.contains(QLatin1Char('"')))
            out << QStringLiteral("a quote in a comment");
    }

    QList<bool> inFrom{false}; // per parenthesis depth: inside a FROM clause
    int markers = 0;
    for (int k = 0; k < t.size(); ++k) {
        const Token &tok = t.at(k);
        const Token *next = k + 1 < t.size() ? &t.at(k + 1) : nullptr;
        switch (tok.kind) {
        case Token::Punct:
            if (tok.text == QLatin1String("::"))
                out << QStringLiteral(":: cast");
            if (tok.text == QLatin1String("(")) {
                inFrom << false;
            } else if (tok.text == QLatin1String(")") && inFrom.size() > 1) {
                inFrom.removeLast();
            }
            break;
        case Token::Marker:
            ++markers;
            break;
        case Token::Parameter:
            if (tok.text.toUtf8().size() > 30)
                out << QStringLiteral("parameter name longer than 30 bytes: %1").arg(tok.text);
            if (!e.binds.contains(tok.text, Qt::CaseInsensitive))
                out << QStringLiteral("parameter :%1 is not bound").arg(tok.text);
            break;
        case Token::Quoted:
            if (tok.text.toUtf8().size() > 30)
                out << QStringLiteral("name longer than 30 bytes: \"%1\"").arg(tok.text);
            break;
        case Token::Word: {
            if (tok.text.toUtf8().size() > 30)
                out << QStringLiteral("name longer than 30 bytes: %1").arg(tok.text);
            for (const char *w : {"limit", "offset", "ilike", "collate", "true", "false"})
                if (isWord(tok, w))
                    out << QStringLiteral("PostgreSQL's %1").arg(tok.text);
            const bool call = next && next->kind == Token::Punct && next->text == QLatin1String("(");
            if (isWord(tok, "now") && call)
                out << QStringLiteral("now()");
            if (isWord(tok, "concat") && call) {
                int depth = 0, commas = 0;
                for (int j = k + 1; j < t.size(); ++j) {
                    const Token &x = t.at(j);
                    if (x.kind != Token::Punct)
                        continue;
                    if (x.text == QLatin1String("("))
                        ++depth;
                    else if (x.text == QLatin1String(")") && --depth == 0)
                        break;
                    else if (x.text == QLatin1String(",") && depth == 1)
                        ++commas;
                }
                if (commas >= 2)
                    out << QStringLiteral("concat() with %1 arguments").arg(commas + 1);
            }
            if (isWord(tok, "from") || isWord(tok, "join")) {
                inFrom.last() = true;
            } else if (isWord(tok, "where") || isWord(tok, "group") || isWord(tok, "order") || isWord(tok, "having")
                       || isWord(tok, "union") || isWord(tok, "intersect") || isWord(tok, "minus")
                       || isWord(tok, "connect") || isWord(tok, "start") || isWord(tok, "select")) {
                inFrom.last() = false;
            } else if (isWord(tok, "as") && inFrom.last()) {
                out << QStringLiteral("AS before a table alias");
            }
            break;
        }
        default:
            break;
        }
    }
    if (markers != e.binds.count(QStringLiteral("?")))
        out << QStringLiteral("%1 '?' markers, %2 bound").arg(markers).arg(e.binds.count(QStringLiteral("?")));
    // A plain SQL statement ends without ';' (only a PL/SQL block has one).
    if (!t.isEmpty() && t.last().kind == Token::Punct && t.last().text == QLatin1String(";")
        && !(isWord(t.first(), "begin") || isWord(t.first(), "declare")))
        out << QStringLiteral("';' after plain SQL");
    return out;
}

// --- the statements ------------------------------------------------------------------

QList<Entry> fixedStatements()
{
    using namespace exportsql;
    const QStringList empresa{"codigo_empresa"};
    const QStringList periodo{"codigo_empresa", "data_inicial", "data_final"};
    QList<Entry> e = {
        {"Q_EmpresaSelecionada", Q_EmpresaSelecionada.text(Oracle), {"codigo_empresa", "todas_empresas", "data_final"}},
        {"Q_Cabecalho", Q_Cabecalho.text(Oracle), empresa},
        {"Q_CabecalhoMovimento", Q_CabecalhoMovimento.text(Oracle), periodo},
        {"Q_Fim", Q_Fim.text(Oracle), {}},
        {"Q_Produto", Q_Produto.text(Oracle), empresa},
        {"Q_CDS", Q_CDS.text(Oracle), empresa},
        {"Q_PosicaoEstoque", Q_PosicaoEstoque.text(Oracle), {"codigo_empresa", "data_inicial"}},
        {"Q_Vendas", Q_Vendas.text(Oracle), periodo},
        {"Q_Clientes", Q_Clientes.text(Oracle), periodo},
        {"Q_ResumoVendas", Q_ResumoVendas.text(Oracle), periodo},
        {"Q_historico", Q_historico.text(Oracle), {}},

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
    const auto markers = [](const db::GeneratedStatement &g) { return QStringList(g.values.size(), QStringLiteral("?")); };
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
    // name :0, :1, ... of Qt's rewriting.
    QList<Entry> received(const QString &what)
    {
        QList<Entry> e;
        for (const Call &c : Server::instance().statements()) {
            QStringList names;
            for (int i = 0; i < c.values.size(); ++i)
                names << QString::number(i);
            e << Entry{what + QStringLiteral(": ") + c.text.simplified().left(60), c.text, names};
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
    }
    void guardLetsOracleSyntaxPass()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, binds);
        QCOMPARE(problems(Entry{"sample", text, binds}), QStringList());
    }

    void everyOracleStatement()
    {
        const QList<Entry> routines = routineStatements();
        QCOMPARE(routines.size(), 2);
        // The dialog's opening, 27 searches and the sort.
        const QList<Entry> searches = searchStatements();
        QCOMPARE(searches.size(), 1 + 3 * 9 + 1);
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
