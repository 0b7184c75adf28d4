#include "DeploymentCheck.h"

#include "DeploymentSettings.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FormatSettings.h"

#include <QMap>
#include <QRegularExpression>

#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace DeploymentCheck {

namespace {

// A statement both servers read alike.
#define SAME(text) db::Statement{text, text}

// Reading a table's columns "where 1 = 0" makes the server resolve every
// name and check the right to read it, and returns nothing. The updates and
// deletes are the same idea: they touch no row. Each table the module adds
// rows to takes a real row, with keys no sequence hands out: with deferred
// segment creation only a row makes Oracle allocate the table's space, so a
// missing quota shows here (ORA-01536) and not at the first generation.
// Every write runs in a transaction of its own, rolled back.
// Sequences are looked up in the catalog, since taking a value would use it
// up; Oracle's ALL_SEQUENCES, like PostgreSQL's information_schema, lists
// only what the session may use, its roles included. A routine is named in a
// select that returns no row: the server resolves it and checks the right
// to run it without running it.
const QList<Item> g_items = {
    // The integration's own objects (sql/oracle/install.sql).
    {"quarv_fis.empresa.utiliza_integracao_neogrid", Kind::Runs,
     SAME("select utiliza_integracao_neogrid from quarv_fis.empresa where 1 = 0")},
    {"quarv_fis.empresa.integracao_neogrid_caminho", Kind::Runs,
     SAME("select integracao_neogrid_caminho from quarv_fis.empresa where 1 = 0")},
    {"quarv_fis.empresa.integracao_neogrid_fornec", Kind::Runs,
     SAME("select integracao_neogrid_fornec from quarv_fis.empresa where 1 = 0")},
    {"quarv_fis.empresa (update das colunas da integração)", Kind::Writes,
     SAME("update quarv_fis.empresa set utiliza_integracao_neogrid = utiliza_integracao_neogrid, "
          "integracao_neogrid_caminho = integracao_neogrid_caminho, "
          "integracao_neogrid_fornec = integracao_neogrid_fornec where 1 = 0")},

    {"quarv_ven.produto_neogrid (select)", Kind::Runs,
     SAME("select id_produto_neogrid, codigo_empresa, sequencial_produto, integracao_ativa "
          "from quarv_ven.produto_neogrid where 1 = 0")},
    {"quarv_ven.produto_neogrid (insert)", Kind::Writes,
     SAME("insert into quarv_ven.produto_neogrid (id_produto_neogrid, codigo_empresa, sequencial_produto, "
          "integracao_ativa) values (-1, -1, -1, 1)")},
    {"quarv_ven.produto_neogrid (update)", Kind::Writes,
     SAME("update quarv_ven.produto_neogrid set integracao_ativa = integracao_ativa where 1 = 0")},
    {"quarv_ven.produto_neogrid (delete)", Kind::Writes,
     SAME("delete from quarv_ven.produto_neogrid where 1 = 0")},

    {"quarv_ven.historico_neogrid (select)", Kind::Runs,
     SAME("select id_historico_neogrid, data_integracao, codigo_empresa, data_inicial, data_final, "
          "automatico, caminho_arquivos, mensagem_integracao from quarv_ven.historico_neogrid where 1 = 0")},
    {"quarv_ven.historico_neogrid (insert)", Kind::Writes,
     {"insert into quarv_ven.historico_neogrid (id_historico_neogrid, data_integracao, codigo_empresa, "
      "data_inicial, data_final, automatico, caminho_arquivos, mensagem_integracao) "
      "values (-1, sysdate, -1, sysdate, sysdate, 0, 'verificação', 'verificação')",
      "insert into quarv_ven.historico_neogrid (id_historico_neogrid, data_integracao, codigo_empresa, "
      "data_inicial, data_final, automatico, caminho_arquivos, mensagem_integracao) "
      "values (-1, localtimestamp, -1, localtimestamp, localtimestamp, 0, 'verificação', 'verificação')"}},

    {"quarv_ven.sq_produto_neogrid", Kind::FindsRow,
     {"select 1 from all_sequences where sequence_owner = 'QUARV_VEN' and sequence_name = 'SQ_PRODUTO_NEOGRID'",
      "select 1 from information_schema.sequences where sequence_schema = 'quarv_ven' "
      "and sequence_name = 'sq_produto_neogrid' "
      "and has_sequence_privilege(format('%I.%I', sequence_schema, sequence_name), 'USAGE')"}},
    {"quarv_ven.sq_historico_neogrid", Kind::FindsRow,
     {"select 1 from all_sequences where sequence_owner = 'QUARV_VEN' and sequence_name = 'SQ_HISTORICO_NEOGRID'",
      "select 1 from information_schema.sequences where sequence_schema = 'quarv_ven' "
      "and sequence_name = 'sq_historico_neogrid' "
      "and has_sequence_privilege(format('%I.%I', sequence_schema, sequence_name), 'USAGE')"}},

    // The ERP's stored functions (the session preparation has run its procedures).
    {"quarv.pkg_quarv.get_NO_INSERT", Kind::Runs,
     {"select quarv.pkg_quarv.get_NO_INSERT resultado from dual where 1 = 0",
      "select quarv.pkg_quarv_get_no_insert() resultado where 1 = 0"}},
    {"quarv.pkg_quarv.get_NO_UPDATE", Kind::Runs,
     {"select quarv.pkg_quarv.get_NO_UPDATE resultado from dual where 1 = 0",
      "select quarv.pkg_quarv_get_no_update() resultado where 1 = 0"}},
    {"quarv.pkg_quarv.get_NO_DELETE", Kind::Runs,
     {"select quarv.pkg_quarv.get_NO_DELETE resultado from dual where 1 = 0",
      "select quarv.pkg_quarv_get_no_delete() resultado where 1 = 0"}},
    {"quarv.permissao_empresa", Kind::Runs,
     {"select quarv.permissao_empresa(0) resultado from dual where 1 = 0",
      "select quarv.permissao_empresa(0) resultado where 1 = 0"}},
    {"quarv.so_numero", Kind::Runs,
     {"select quarv.so_numero('0') resultado from dual where 1 = 0",
      "select quarv.so_numero('0') resultado where 1 = 0"}},
    {"quarv_mat.estoque_atual_almoxarifado", Kind::Runs,
     {"select quarv_mat.estoque_atual_almoxarifado(0, 0, sysdate) resultado from dual where 1 = 0",
      "select quarv_mat.estoque_atual_almoxarifado(0, 0, localtimestamp) resultado where 1 = 0"}},

    // The ERP's tables and columns that the screens and the export read.
    {"quarv_fis.empresa", Kind::Runs,
     SAME("select codigo_empresa, cgc, razao_social, nome_fantasia, uf, cidade, bairro, cep "
          "from quarv_fis.empresa where 1 = 0")},
    {"quarv_mat.fornecedor", Kind::Runs,
     SAME("select codigo_fornecedor, cgc, razao_social, id_entidade from quarv_mat.fornecedor where 1 = 0")},
    {"quarv_ven.entidade", Kind::Runs, SAME("select id_entidade, ativa from quarv_ven.entidade where 1 = 0")},
    {"quarv_ven.produto", Kind::Runs,
     SAME("select sequencial_produto, codigo_produto, descricao, codigo_material, codigo_unidade_medida "
          "from quarv_ven.produto where 1 = 0")},
    {"quarv_ven.produto_ean", Kind::Runs,
     SAME("select sequencial_produto, codigo_empresa, padrao, codigo_ean from quarv_ven.produto_ean where 1 = 0")},
    {"quarv_mat.material", Kind::Runs,
     SAME("select codigo_material, codigo_familia, data_alteracao, situacao from quarv_mat.material where 1 = 0")},
    {"quarv_mat.familia", Kind::Runs, SAME("select codigo_familia, nome from quarv_mat.familia where 1 = 0")},
    {"quarv_mat.unidade_medida", Kind::Runs,
     SAME("select codigo_unidade_medida, descricao from quarv_mat.unidade_medida where 1 = 0")},
    {"quarv_ven.parametros", Kind::Runs,
     SAME("select codigo_empresa, almoxarifado_padrao from quarv_ven.parametros where 1 = 0")},
    {"quarv_nfe.nota_fiscal", Kind::Runs,
     SAME("select id_nota_fiscal, codigo_empresa, numero_documento, data_emissao, situacao, cep_dest "
          "from quarv_nfe.nota_fiscal where 1 = 0")},
    {"quarv_nfe.item_nota", Kind::Runs,
     SAME("select id_nota_fiscal, codigo_produto, quantidade, total_item, cfop from quarv_nfe.item_nota where 1 = 0")},
    {"quarv_mat.nota_saida", Kind::Runs,
     SAME("select id_nota_fiscal, codigo_cliente, sequencial_categoria_pedido, sequencial_pedido "
          "from quarv_mat.nota_saida where 1 = 0")},
    {"quarv_ven.categoria_pedido", Kind::Runs,
     SAME("select sequencial_categoria_pedido, operacao from quarv_ven.categoria_pedido where 1 = 0")},
    {"quarv_ven.pedido", Kind::Runs,
     SAME("select sequencial_pedido, codigo_representante, data_faturamento from quarv_ven.pedido where 1 = 0")},
    {"quarv_mat.nota_entrada", Kind::Runs,
     SAME("select id_nota_fiscal, sequencial_nota_entrada, codigo_cliente, sequencial_categoria_entrada "
          "from quarv_mat.nota_entrada where 1 = 0")},
    {"quarv_mat.categoria_nota_entrada", Kind::Runs,
     SAME("select sequencial_categoria_entrada from quarv_mat.categoria_nota_entrada where 1 = 0")},
    {"quarv_ven.boletim_ocorrencia_dev", Kind::Runs,
     SAME("select sequencial_nota_entrada, sequencial_pedido from quarv_ven.boletim_ocorrencia_dev where 1 = 0")},
    {"quarv_fin.cliente", Kind::Runs,
     SAME("select codigo_cliente, tipo_pessoa, cgc, razao_social, nome_fantazia, uf, cidade, bairro, endereco, "
          "numero, data_cadastro, contato from quarv_fin.cliente where 1 = 0")},
    {"quarv_fin.representante", Kind::Runs,
     SAME("select codigo_representante, razao_social from quarv_fin.representante where 1 = 0")},
    {"quarv.config_quarv", Kind::Runs, SAME("select 1 from quarv.config_quarv where 1 = 0")},
};

#undef SAME

// The columns an INSERT names, in small letters.
QStringList insertedColumns(const QString &statement)
{
    static const QRegularExpression list(QStringLiteral("^insert into [^ ]+ \\(([^)]*)\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString &c : list.match(statement).captured(1).split(QLatin1Char(',')))
        out << c.trimmed().toLower();
    return out;
}

// Whether the server refused the test row by one of the ERP's own
// constraints: a foreign key to a company or product that does not exist
// (ORA-02291), a check (ORA-02290), or a NOT NULL column the module does not
// write (ORA-01400); PostgreSQL's SQLSTATE 23503, 23514, 23502. The server
// checks them on the row it is writing, after the right to insert and with
// the table's space allocated: the right and the quota are there.
bool refusedByConstraint(const QSqlError &error, const QString &statement)
{
    const QString code = error.nativeErrorCode();
    const QString text = db::serverMessage(error);
    const auto oracle = [&](int number) {
        return code == QString::number(number)
            || text.startsWith(QStringLiteral("ORA-%1").arg(number, 5, 10, QLatin1Char('0')));
    };
    if (oracle(2291) || oracle(2290) || code == QLatin1String("23503") || code == QLatin1String("23514"))
        return true;
    if (!oracle(1400) && code != QLatin1String("23502"))
        return false;
    // ("QUARV_VEN"."PRODUTO_NEOGRID"."COLUNA") on Oracle, column "coluna" on PostgreSQL.
    static const QRegularExpression column(QStringLiteral("\\.\"([^\"]+)\"\\)|column \"([^\"]+)\""));
    const QRegularExpressionMatch m = column.match(text);
    const QString name = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toLower();
    return !name.isEmpty() && !insertedColumns(statement).contains(name);
}

// Runs the statement; returns the server's message when it fails, or the
// check's own when a look-up finds nothing. A test row that one of the
// ERP's constraints refuses sets `constraint`.
QString runOne(db::Connection &connection, const Item &item, bool *constraint)
{
    QSqlQuery q(connection.sqlDatabase());
    q.setForwardOnly(true);
    const QString text = item.statement.text(connection.dialect());
    if (!q.exec(text)) {
        *constraint = item.kind == Kind::Writes && refusedByConstraint(q.lastError(), text);
        return db::serverMessage(q.lastError());
    }
    if (item.kind == Kind::FindsRow && !q.next())
        return QStringLiteral("não existe, ou o papel QUARV_USER não tem direito de uso");
    return {};
}

Result runItem(db::Connection &connection, const Item &item)
{
    Result r;
    r.name = QString::fromUtf8(item.name);
    QString message;
    bool constraint = false;
    try {
        if (item.kind == Kind::Writes) {
            connection.startTransaction();
            message = runOne(connection, item, &constraint);
            connection.rollback();
        } else {
            message = runOne(connection, item, &constraint);
        }
    } catch (const db::DbError &e) {
        if (connection.inTransaction()) {
            try {
                connection.rollback();
            } catch (const db::DbError &) {
                // The first failure is the one to report.
            }
        }
        if (message.isEmpty())
            message = e.message();
    }
    r.ok = message.isEmpty() || constraint;
    r.message = constraint ? QStringLiteral("direito e cota presentes; a linha de teste foi recusada por uma "
                                            "restrição do ERP: ") + message
                           : message;
    return r;
}

// The session's national-language settings that the files depend on: the
// decimal character of the numbers the server turns into text (the sales
// summary's sums), the order of the files sorted by a text, the date format
// of conversions without one, and the database's character set, which
// counts the bytes of VARCHAR2 columns. The PostgreSQL twin reports what
// the test ERP's emulation uses: quarv.set_nls_parameters' numeric
// characters, the binary order its statements ask for (COLLATE "C"),
// DateStyle and the server's encoding.
const db::Statement g_nls = {
    "select parameter, value from nls_session_parameters "
    "where parameter in ('NLS_NUMERIC_CHARACTERS', 'NLS_SORT', 'NLS_DATE_FORMAT') "
    "union all "
    "select parameter, value from nls_database_parameters where parameter = 'NLS_CHARACTERSET'",
    "select 'NLS_NUMERIC_CHARACTERS' parameter, "
    "coalesce(nullif(current_setting('quarv.nls_numeric_characters', true), ''), '.,') value "
    "union all select 'NLS_SORT', 'BINARY' "
    "union all select 'NLS_DATE_FORMAT', current_setting('DateStyle') "
    "union all select 'NLS_CHARACTERSET', current_setting('server_encoding')"};

const char *const g_nlsNames[] = {"NLS_NUMERIC_CHARACTERS", "NLS_SORT", "NLS_DATE_FORMAT", "NLS_CHARACTERSET"};

} // namespace

QString sessionName()
{
    return QStringLiteral("sessão (conexão, papel QUARV_USER, QUARV.SET_NLS_PARAMETERS, QUARV.PKG_QUARV.SET_EMPRESA)");
}

const QList<Item> &items()
{
    return g_items;
}

const db::Statement &nlsStatement()
{
    return g_nls;
}

QStringList nlsLines(db::Connection &connection, QChar fileDecimal, bool *ok)
{
    QSqlQuery q(connection.sqlDatabase());
    q.setForwardOnly(true);
    *ok = q.exec(g_nls.text(connection.dialect()));
    if (!*ok)
        return {line(Result{QStringLiteral("parâmetros NLS da sessão"), false, db::serverMessage(q.lastError())})};
    QMap<QString, QString> values;
    while (q.next())
        values.insert(q.value(0).toString(), q.value(1).toString());
    QStringList out;
    for (const char *name : g_nlsNames)
        out << QStringLiteral("NLS   %1 = %2").arg(QLatin1String(name), values.value(QLatin1String(name)));
    const QString numeric = values.value(QStringLiteral("NLS_NUMERIC_CHARACTERS"));
    if (!numeric.isEmpty() && numeric.at(0) != fileDecimal)
        out << QStringLiteral("AVISO NLS_NUMERIC_CHARACTERS: a sessão escreve números com '%1' e os arquivos com "
                              "'%2' (o separador decimal da estação); o resumo de vendas sairá com '%1'")
                   .arg(numeric.at(0))
                   .arg(fileDecimal);
    return out;
}

QString line(const Result &result)
{
    if (result.ok && result.message.isEmpty())
        return QStringLiteral("OK    ") + result.name;
    QString message = result.message;
    message.replace(QLatin1Char('\r'), QLatin1Char(' '));
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    message = message.simplified();
    const QString secret = DeploymentSettings::value(QStringLiteral("NEOGRID_ROLE_PASSWORD"));
    if (!secret.isEmpty())
        message.replace(secret, QStringLiteral("***"));
    return (result.ok ? QStringLiteral("OK    ") : QStringLiteral("FALHA ")) + result.name + QStringLiteral(": ")
        + message;
}

bool check(const std::function<db::Connection &()> &openSession, QTextStream &out)
{
    Result session;
    session.name = sessionName();
    db::Connection *connection = nullptr;
    try {
        connection = &openSession();
        session.ok = true;
    } catch (const db::DbError &e) {
        session.message = e.message();
    } catch (const std::exception &e) {
        session.message = QString::fromUtf8(e.what());
    }
    out << line(session) << "\n";
    out.flush();
    if (!session.ok)
        return false;

    bool allOk = true;
    for (const QString &l : nlsLines(*connection, db::FormatSettings::current().decimalSeparator, &allOk))
        out << l << "\n";
    for (const Item &item : g_items) {
        const Result r = runItem(*connection, item);
        allOk = allOk && r.ok;
        out << line(r) << "\n";
        out.flush();
    }
    return allOk;
}

} // namespace DeploymentCheck
