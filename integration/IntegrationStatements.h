#pragma once

#include "db/Dialect.h"

// Statements of the integration screens, Oracle first and its PostgreSQL
// twin beside it.
namespace IntegrationStatements {

// The console's company list. Only the companies the user may see are
// listed: the ERP's permission function decides, as for its own lists.
inline constexpr db::Statement Console_MainTable{
    "select e.codigo_empresa\n"
    ",e.razao_social\n"
    ",e.utiliza_integracao_neogrid\n"
    ",e.integracao_neogrid_caminho\n"
    ",e.integracao_neogrid_fornec\n"
    ",f.razao_social razao_social_fornecedor\n"
    ",'('||to_char(e.codigo_empresa,'09')||') '||e.razao_social descricao_empresa\n"
    "from quarv_fis.empresa e\n"
    ",quarv_mat.fornecedor f\n"
    "where e.integracao_neogrid_fornec = f.codigo_fornecedor (+)\n"
    "and quarv.permissao_empresa(e.codigo_empresa) = 1\n"
    "order by e.codigo_empresa",

    // concat() reads a null as empty text, as Oracle's || does;
    // quarv.ora_to_char writes a code of 100 and more as Oracle does ('###').
    "select e.codigo_empresa\n"
    ",e.razao_social\n"
    ",e.utiliza_integracao_neogrid\n"
    ",e.integracao_neogrid_caminho\n"
    ",e.integracao_neogrid_fornec\n"
    ",f.razao_social razao_social_fornecedor\n"
    ",concat('(', quarv.ora_to_char(e.codigo_empresa,'09'), ') ', e.razao_social) descricao_empresa\n"
    "from quarv_fis.empresa e\n"
    "left join quarv_mat.fornecedor f on e.integracao_neogrid_fornec = f.codigo_fornecedor\n"
    "where quarv.permissao_empresa(e.codigo_empresa) = 1\n"
    "order by e.codigo_empresa"};

inline constexpr db::Statement Detail_Q_Produtos{
    "select pn.*\n"
    ",p.codigo_produto\n"
    ",p.descricao\n"
    "from quarv_ven.produto_neogrid pn\n"
    ",quarv_ven.produto p\n"
    "where p.sequencial_produto = pn.sequencial_produto\n"
    "and pn.codigo_empresa = :codigo_empresa",

    "select pn.*\n"
    ",p.codigo_produto\n"
    ",p.descricao\n"
    "from quarv_ven.produto_neogrid pn\n"
    ",quarv_ven.produto p\n"
    "where p.sequencial_produto = pn.sequencial_produto\n"
    "and pn.codigo_empresa = :codigo_empresa"};

// Oracle's TO_CHAR of a CLOB fails (ORA-22835) on a message over 4 000
// bytes, which a table kept from before the module's own cut may hold, and
// would close the company's whole history: the test of presence reads the
// message's first character alone. (DBMS_LOB.SUBSTR counts characters, so
// 4 000 of them can pass SQL's 4 000 bytes too: ORA-06502.)
inline constexpr db::Statement Detail_q_historico{
    "select h.*\n"
    ",case when h.automatico = 1 then 'Automático' else 'Manual' end tipo_integracao\n"
    ",case when dbms_lob.substr(h.mensagem_integracao, 1, 1) is null then 'Ok' else 'Erro' end status_integracao\n"
    "from quarv_ven.historico_neogrid h\n"
    "where h.codigo_empresa = :codigo_empresa\n"
    "order by h.data_integracao desc",

    // Oracle holds no empty text: an empty message is no message.
    "select h.*\n"
    ",case when h.automatico = 1 then 'Automático' else 'Manual' end tipo_integracao\n"
    ",case when nullif(h.mensagem_integracao, '') is null then 'Ok' else 'Erro' end status_integracao\n"
    "from quarv_ven.historico_neogrid h\n"
    "where h.codigo_empresa = :codigo_empresa\n"
    "order by h.data_integracao desc"};

inline constexpr db::Statement Detail_SupplierSearch{
    "select f.codigo_fornecedor \"Código\", f.razao_social \"Razão Social\" "
    "from quarv_mat.fornecedor f order by f.codigo_fornecedor",
    "select f.codigo_fornecedor \"Código\", f.razao_social \"Razão Social\" "
    "from quarv_mat.fornecedor f order by f.codigo_fornecedor"};

// The company's code is bound as :codigo_empresa.
inline constexpr db::Statement Detail_ProductSearch{
    "select t.* from (select p.codigo_produto \"Código\", p.descricao \"Descrição\", "
    "p.sequencial_produto \"Chave\" "
    "from quarv_ven.produto p, quarv_mat.material m "
    "where m.codigo_material = p.codigo_material and m.situacao <> 'B' "
    "and not exists (select 1 from quarv_ven.produto_neogrid pn "
    "where pn.sequencial_produto = p.sequencial_produto and pn.codigo_empresa = :codigo_empresa) "
    "order by p.codigo_produto) t",
    "select t.* from (select p.codigo_produto \"Código\", p.descricao \"Descrição\", "
    "p.sequencial_produto \"Chave\" "
    "from quarv_ven.produto p join quarv_mat.material m on m.codigo_material = p.codigo_material "
    "where m.situacao <> 'B' "
    "and not exists (select 1 from quarv_ven.produto_neogrid pn "
    "where pn.sequencial_produto = p.sequencial_produto and pn.codigo_empresa = :codigo_empresa) "
    "order by p.codigo_produto) t"};

} // namespace IntegrationStatements
