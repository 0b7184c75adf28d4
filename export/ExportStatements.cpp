#include "ExportStatements.h"

// Each statement is written twice, Oracle first. The PostgreSQL twin must give
// the values Oracle gives, so it deviates where the two servers differ:
//   - Oracle's || skips nulls and its TO_CHAR of a number has no format:
//     concat() and quarv.ora_to_char() stand in for them;
//   - DECODE becomes CASE, NVL becomes coalesce, ROWNUM = 1 becomes LIMIT 1;
//   - Oracle compares and sorts text by code point here (binary NLS_COMP):
//     COLLATE "C" where a maximum or an order of text is taken;
//   - PostgreSQL must know each parameter's type when the statement is
//     prepared, so every parameter is cast where it is used. The Oracle texts
//     cast the dates too: the OCI driver binds them as timestamps with time
//     zone, and a DATE compared with one would depend on the session's zone.
//
// The sales statement, the points of sale and the summary read the same two
// sources of movements (sales and returns); the shared pieces are macros so
// that the three cannot drift apart. A piece that both servers read alike but
// for a parameter's cast takes that parameter as an argument, and a statement
// that both read alike is written once.
//
// The PostgreSQL twins are shaped for PostgreSQL's planner, with the same rows
// and values. Oracle caches the results of a scalar subquery and PostgreSQL
// does not, so the bar code is joined, found once per product. PostgreSQL also
// computes an expression again for every row that carries it: a value that
// many lines share (the company's digits, a representative's text, an
// invoice's customer) is computed in a subquery of its own, kept apart from
// the outer query by OFFSET 0, which the planner would otherwise merge in.

namespace exportsql {

// The company parameter as each server reads it.
#define ORA_CODIGO_EMPRESA ":codigo_empresa"
#define PG_CODIGO_EMPRESA "cast(:codigo_empresa as numeric)"

// ---------------------------------------------------------------------------
// Bar code rule: the first code of standard 13 or 14 that the server returns
// for the product and the company (no order on purpose), else the product code.
// Needs pn (product list row), e (company) and p (product) in scope.

#define ORA_CODIGO_BARRAS \
    "nvl((select ean.codigo_ean\n" \
    "              from quarv_ven.produto_ean ean\n" \
    "             where ean.sequencial_produto = pn.sequencial_produto\n" \
    "               and ean.codigo_empresa = e.codigo_empresa\n" \
    "               and ean.padrao in ('13', '14')\n" \
    "               and rownum = 1), p.codigo_produto)"

// ---------------------------------------------------------------------------
// Source 1 of the movements (Oracle): sales, bonuses, transfers and cancellations,
// one row per invoice item. The dates are compared as dates at midnight: an
// invoice issued on the final date after midnight lies outside the period.

#define ORA_SAIDAS_FROM \
    "  from quarv_nfe.nota_fiscal nf,\n" \
    "       quarv_nfe.item_nota i,\n" \
    "       quarv_mat.nota_saida ns,\n" \
    "       quarv_fin.cliente c,\n" \
    "       quarv_ven.categoria_pedido cp,\n" \
    "       quarv_ven.pedido pe,\n" \
    "       quarv_fin.representante r,\n" \
    "       quarv_ven.produto p,\n" \
    "       quarv_ven.produto_neogrid pn,\n" \
    "       quarv_fis.empresa e,\n" \
    "       quarv_mat.fornecedor f,\n" \
    "       quarv_ven.parametros pa\n" \
    " where nf.codigo_empresa = :codigo_empresa\n" \
    "   and nf.data_emissao between cast(:data_inicial as date) and cast(:data_final as date)\n" \
    "   and nf.situacao in ('A', 'C')\n" \
    "   and i.id_nota_fiscal = nf.id_nota_fiscal\n" \
    "   and ns.id_nota_fiscal = nf.id_nota_fiscal\n" \
    "   and c.codigo_cliente = ns.codigo_cliente\n" \
    "   and cp.sequencial_categoria_pedido = ns.sequencial_categoria_pedido\n" \
    "   and cp.operacao in ('V', 'B', 'O')\n" \
    "   and pe.sequencial_pedido = ns.sequencial_pedido\n" \
    "   and r.codigo_representante = pe.codigo_representante\n" \
    "   and p.codigo_produto = i.codigo_produto\n" \
    "   and pn.sequencial_produto = p.sequencial_produto\n" \
    "   and pn.codigo_empresa = nf.codigo_empresa\n" \
    "   and e.codigo_empresa = nf.codigo_empresa\n" \
    "   and f.codigo_fornecedor = e.integracao_neogrid_fornec\n" \
    "   and pa.codigo_empresa = e.codigo_empresa"

// ---------------------------------------------------------------------------
// Source 2 of the movements (Oracle): customer returns, reached from the incoming note
// through its return reports to the order of the sale being returned. A note
// may have several reports, so its rows are grouped (see below).

#define ORA_DEVOLUCOES_FROM \
    "  from quarv_nfe.nota_fiscal nf,\n" \
    "       quarv_nfe.item_nota i,\n" \
    "       quarv_mat.nota_entrada ne,\n" \
    "       quarv_mat.categoria_nota_entrada ce,\n" \
    "       quarv_fin.cliente c,\n" \
    "       quarv_ven.boletim_ocorrencia_dev bo,\n" \
    "       quarv_ven.pedido pe,\n" \
    "       quarv_fin.representante r,\n" \
    "       quarv_ven.produto p,\n" \
    "       quarv_ven.produto_neogrid pn,\n" \
    "       quarv_fis.empresa e,\n" \
    "       quarv_mat.fornecedor f,\n" \
    "       quarv_ven.parametros pa\n" \
    " where nf.codigo_empresa = :codigo_empresa\n" \
    "   and nf.data_emissao between cast(:data_inicial as date) and cast(:data_final as date)\n" \
    "   and nf.situacao = 'A'\n" \
    "   and i.id_nota_fiscal = nf.id_nota_fiscal\n" \
    "   and ne.id_nota_fiscal = nf.id_nota_fiscal\n" \
    "   and c.codigo_cliente = ne.codigo_cliente\n" \
    "   and ce.sequencial_categoria_entrada = ne.sequencial_categoria_entrada\n" \
    "   and bo.sequencial_nota_entrada = ne.sequencial_nota_entrada\n" \
    "   and pe.sequencial_pedido = bo.sequencial_pedido\n" \
    "   and r.codigo_representante = pe.codigo_representante\n" \
    "   and p.codigo_produto = i.codigo_produto\n" \
    "   and pn.sequencial_produto = p.sequencial_produto\n" \
    "   and pn.codigo_empresa = nf.codigo_empresa\n" \
    "   and e.codigo_empresa = nf.codigo_empresa\n" \
    "   and f.codigo_fornecedor = e.integracao_neogrid_fornec\n" \
    "   and pa.codigo_empresa = e.codigo_empresa"

// ---------------------------------------------------------------------------
// The sales movement rows of both sources, unordered (the sales file orders
// them, the summary groups them).

#define ORA_VENDAS_LINHAS \
    "select 'V' tipo_registro,\n" \
    "       quarv.so_numero(e.cgc) cnpj_empresa,\n" \
    "       quarv.so_numero(f.cgc) cnpj_fornecedor,\n" \
    "       " ORA_CODIGO_BARRAS " numero_cod_barras,\n" \
    "       null numero_lote,\n" \
    "       null validade_lote,\n" \
    "       i.quantidade * 1000 quantidade_vendida,\n" \
    "       trunc(i.total_item, 2) * 100 valor_total_item,\n" \
    "       'BRL' moeda,\n" \
    "       nf.numero_documento numero_documento,\n" \
    "       to_char(pe.data_faturamento, 'YYYYMMDD') data_faturamento,\n" \
    "       decode(nf.situacao, 'C', 'C', decode(cp.operacao, 'O', 'T', cp.operacao)) tipo_transacao,\n" \
    "       trunc(i.cfop) cfop,\n" \
    "       decode(c.tipo_pessoa, 'F', 1, 2) identificado_pdv,\n" \
    "       quarv.so_numero(c.cgc) cnpj_cliente,\n" \
    "       c.razao_social razao_social,\n" \
    "       nf.cep_dest cep_dest,\n" \
    "       null classificacao_pdv,\n" \
    "       substr(r.codigo_representante || '-' || r.razao_social, 1, 60) representante,\n" \
    "       null campo_livre1,\n" \
    "       null campo_iivre2\n" \
    ORA_SAIDAS_FROM "\n" \
    "union all\n" \
    "select 'V' tipo_registro,\n" \
    "       quarv.so_numero(e.cgc) cnpj_empresa,\n" \
    "       quarv.so_numero(f.cgc) cnpj_fornecedor,\n" \
    "       " ORA_CODIGO_BARRAS " numero_cod_barras,\n" \
    "       null numero_lote,\n" \
    "       null validade_lote,\n" \
    "       i.quantidade * 1000 quantidade_vendida,\n" \
    "       trunc(i.total_item, 2) * 100 valor_total_item,\n" \
    "       'BRL' moeda,\n" \
    "       nf.numero_documento numero_documento,\n" \
    "       to_char(nf.data_emissao, 'YYYYMMDD') data_faturamento,\n" \
    "       'DV' tipo_transacao,\n" \
    "       trunc(i.cfop) cfop,\n" \
    "       decode(c.tipo_pessoa, 'F', 1, 2) identificado_pdv,\n" \
    "       quarv.so_numero(c.cgc) cnpj_cliente,\n" \
    "       c.razao_social razao_social,\n" \
    "       nf.cep_dest cep_dest,\n" \
    "       null classificacao_pdv,\n" \
    "       max(substr(r.codigo_representante || '-' || r.razao_social, 1, 60)) representante,\n" \
    "       null campo_livre1,\n" \
    "       null campo_iivre2\n" \
    ORA_DEVOLUCOES_FROM "\n" \
    " group by e.cgc, f.cgc, p.codigo_produto, pn.sequencial_produto,\n" \
    "          i.quantidade, i.total_item, i.cfop,\n" \
    "          nf.numero_documento, nf.data_emissao, nf.cep_dest,\n" \
    "          c.tipo_pessoa, c.cgc, c.razao_social, e.codigo_empresa"

// ---------------------------------------------------------------------------
// Oracle: the customer columns of both sources for the points of sale: names
// and contact already cut to 60 characters, address and contact not yet cleaned.

#define ORA_CLIENTES_COLUNAS \
    "select quarv.so_numero(c.cgc) cnpj_cliente,\n" \
    "       substr(c.razao_social, 1, 60) razao_social,\n" \
    "       substr(c.nome_fantazia, 1, 60) nome_fantasia,\n" \
    "       c.uf estado,\n" \
    "       c.cidade cidade,\n" \
    "       c.bairro bairro,\n" \
    "       c.endereco || ' ' || c.numero endereco,\n" \
    "       to_char(c.data_cadastro, 'YYYYMMDD') data_cadastro,\n" \
    "       quarv.so_numero(nf.cep_dest) cep,\n" \
    "       substr(c.contato, 1, 60) contato,\n" \
    "       r.codigo_representante codigo_representante,\n" \
    "       r.razao_social nome_representante\n"

// ---------------------------------------------------------------------------
// PostgreSQL: the pieces the twins of the product register, the stock, the
// sales, the points of sale and the summary are built from.

// Bar code rule, once per product: of the product's codes of standard 13 or
// 14 for the company, the least (the rule asks for no order, so any code may
// come first; the least keeps two runs alike). Null and empty codes (Oracle
// keeps '' as null) are left out, so a product with a real code gets it.
// The Oracle twin does not do quite that: its rownum = 1 takes whichever row
// comes first, and NVL, which cannot move to another row, writes the product
// code when that row's code is null. Joined left by sequencial_produto.
#define PG_CODIGOS_BARRAS \
    "(select ean.sequencial_produto, min(nullif(ean.codigo_ean, '')) codigo_ean\n" \
    "                       from quarv_ven.produto_ean ean\n" \
    "                      where ean.codigo_empresa = cast(:codigo_empresa as numeric)\n" \
    "                        and ean.padrao in ('13', '14')\n" \
    "                      group by ean.sequencial_produto)"

// The company's listed products (active or not) with their bar codes.
#define PG_PRODUTOS \
    "(select p.codigo_produto,\n" \
    "               p.codigo_material,\n" \
    "               pn.sequencial_produto,\n" \
    "               coalesce(ean.codigo_ean, p.codigo_produto) numero_cod_barras\n" \
    "          from quarv_ven.produto_neogrid pn\n" \
    "          join quarv_ven.produto p on p.sequencial_produto = pn.sequencial_produto\n" \
    "          left join " PG_CODIGOS_BARRAS " ean\n" \
    "                 on ean.sequencial_produto = pn.sequencial_produto\n" \
    "         where pn.codigo_empresa = cast(:codigo_empresa as numeric))"

// The company with its supplier and its parameters, which the stock, sales,
// points of sale and summary all require: one row, with the digits of both
// registry numbers computed once.
#define PG_EMPRESA \
    "(select quarv.so_numero(e.cgc) cnpj_empresa,\n" \
    "               quarv.so_numero(f.cgc) cnpj_fornecedor,\n" \
    "               pa.almoxarifado_padrao\n" \
    "          from quarv_fis.empresa e,\n" \
    "               quarv_mat.fornecedor f,\n" \
    "               quarv_ven.parametros pa\n" \
    "         where e.codigo_empresa = cast(:codigo_empresa as numeric)\n" \
    "           and f.codigo_fornecedor = e.integracao_neogrid_fornec\n" \
    "           and pa.codigo_empresa = e.codigo_empresa\n" \
    "        offset 0)"

// Each representative's "code-name" text, computed once per representative.
#define PG_REPRESENTANTES \
    "(select r.codigo_representante,\n" \
    "                       concat(quarv.ora_to_char(r.codigo_representante), '-', r.razao_social) representante\n" \
    "                  from quarv_fin.representante r\n" \
    "                offset 0)"

// Source 1 of the movements per invoice: the sales, bonuses, transfers and
// cancellations of the company in the period (dates compared at midnight).
// The items of the listed products are joined to it.
#define PG_SAIDAS_NOTAS_FROM \
    "          from quarv_nfe.nota_fiscal nf,\n" \
    "               quarv_mat.nota_saida ns,\n" \
    "               quarv_fin.cliente c,\n" \
    "               quarv_ven.categoria_pedido cp,\n" \
    "               quarv_ven.pedido pe,\n" \
    "               " PG_REPRESENTANTES " r\n" \
    "         where nf.codigo_empresa = cast(:codigo_empresa as numeric)\n" \
    "           and nf.data_emissao between cast(:data_inicial as date) and cast(:data_final as date)\n" \
    "           and nf.situacao in ('A', 'C')\n" \
    "           and ns.id_nota_fiscal = nf.id_nota_fiscal\n" \
    "           and c.codigo_cliente = ns.codigo_cliente\n" \
    "           and cp.sequencial_categoria_pedido = ns.sequencial_categoria_pedido\n" \
    "           and cp.operacao in ('V', 'B', 'O')\n" \
    "           and pe.sequencial_pedido = ns.sequencial_pedido\n" \
    "           and r.codigo_representante = pe.codigo_representante"

// Source 2 per invoice and return report: the customer returns of the company
// in the period, reached through each report to the order being returned.
#define PG_DEVOLUCOES_NOTAS_FROM \
    "          from quarv_nfe.nota_fiscal nf,\n" \
    "               quarv_mat.nota_entrada ne,\n" \
    "               quarv_mat.categoria_nota_entrada ce,\n" \
    "               quarv_fin.cliente c,\n" \
    "               quarv_ven.boletim_ocorrencia_dev bo,\n" \
    "               quarv_ven.pedido pe,\n" \
    "               " PG_REPRESENTANTES " r\n" \
    "         where nf.codigo_empresa = cast(:codigo_empresa as numeric)\n" \
    "           and nf.data_emissao between cast(:data_inicial as date) and cast(:data_final as date)\n" \
    "           and nf.situacao = 'A'\n" \
    "           and ne.id_nota_fiscal = nf.id_nota_fiscal\n" \
    "           and c.codigo_cliente = ne.codigo_cliente\n" \
    "           and ce.sequencial_categoria_entrada = ne.sequencial_categoria_entrada\n" \
    "           and bo.sequencial_nota_entrada = ne.sequencial_nota_entrada\n" \
    "           and pe.sequencial_pedido = bo.sequencial_pedido\n" \
    "           and r.codigo_representante = pe.codigo_representante"

// An invoice of either source counts for the points of sale when one of its
// items is of a listed product.
#define PG_ITEM_LISTADO \
    "exists (select 1\n" \
    "                                         from quarv_nfe.item_nota i,\n" \
    "                                              quarv_ven.produto p,\n" \
    "                                              quarv_ven.produto_neogrid pn\n" \
    "                                        where i.id_nota_fiscal = nf.id_nota_fiscal\n" \
    "                                          and p.codigo_produto = i.codigo_produto\n" \
    "                                          and pn.sequencial_produto = p.sequencial_produto\n" \
    "                                          and pn.codigo_empresa = nf.codigo_empresa)"

// The sales movement rows of both sources, unordered. Source 1: the values of
// an invoice are computed once per invoice, then joined to its items. The
// returns are grouped by the values Oracle's twin groups by (the company's
// and the supplier's registry numbers are the same on every row).
#define PG_VENDAS_LINHAS \
    "select 'V' tipo_registro,\n" \
    "       k.cnpj_empresa,\n" \
    "       k.cnpj_fornecedor,\n" \
    "       p.numero_cod_barras,\n" \
    "       null numero_lote,\n" \
    "       null validade_lote,\n" \
    "       i.quantidade * 1000 quantidade_vendida,\n" \
    "       trunc(i.total_item, 2) * 100 valor_total_item,\n" \
    "       'BRL' moeda,\n" \
    "       n.numero_documento,\n" \
    "       n.data_faturamento,\n" \
    "       n.tipo_transacao,\n" \
    "       trunc(i.cfop) cfop,\n" \
    "       n.identificado_pdv,\n" \
    "       n.cnpj_cliente,\n" \
    "       n.razao_social,\n" \
    "       n.cep_dest,\n" \
    "       null classificacao_pdv,\n" \
    "       n.representante,\n" \
    "       null campo_livre1,\n" \
    "       null campo_iivre2\n" \
    "  from (select nf.id_nota_fiscal,\n" \
    "               nf.numero_documento,\n" \
    "               to_char(pe.data_faturamento, 'YYYYMMDD') data_faturamento,\n" \
    "               case when nf.situacao = 'C' then 'C' when cp.operacao = 'O' then 'T' else cp.operacao end tipo_transacao,\n" \
    "               case when c.tipo_pessoa = 'F' then 1 else 2 end identificado_pdv,\n" \
    "               quarv.so_numero(c.cgc) cnpj_cliente,\n" \
    "               c.razao_social,\n" \
    "               nf.cep_dest,\n" \
    "               substr(r.representante, 1, 60) representante\n" \
    PG_SAIDAS_NOTAS_FROM "\n" \
    "        offset 0) n,\n" \
    "       quarv_nfe.item_nota i,\n" \
    "       " PG_PRODUTOS " p,\n" \
    "       " PG_EMPRESA " k\n" \
    " where i.id_nota_fiscal = n.id_nota_fiscal\n" \
    "   and p.codigo_produto = i.codigo_produto\n" \
    "union all\n" \
    "select 'V' tipo_registro,\n" \
    "       k.cnpj_empresa,\n" \
    "       k.cnpj_fornecedor,\n" \
    "       p.numero_cod_barras,\n" \
    "       null numero_lote,\n" \
    "       null validade_lote,\n" \
    "       i.quantidade * 1000 quantidade_vendida,\n" \
    "       trunc(i.total_item, 2) * 100 valor_total_item,\n" \
    "       'BRL' moeda,\n" \
    "       d.numero_documento,\n" \
    "       to_char(d.data_emissao, 'YYYYMMDD') data_faturamento,\n" \
    "       'DV' tipo_transacao,\n" \
    "       trunc(i.cfop) cfop,\n" \
    "       case when d.tipo_pessoa = 'F' then 1 else 2 end identificado_pdv,\n" \
    "       quarv.so_numero(d.cgc) cnpj_cliente,\n" \
    "       d.razao_social,\n" \
    "       d.cep_dest,\n" \
    "       null classificacao_pdv,\n" \
    "       max(substr(d.representante, 1, 60) collate \"C\") representante,\n" \
    "       null campo_livre1,\n" \
    "       null campo_iivre2\n" \
    "  from (select nf.id_nota_fiscal,\n" \
    "               nf.numero_documento,\n" \
    "               nf.data_emissao,\n" \
    "               nf.cep_dest,\n" \
    "               c.tipo_pessoa,\n" \
    "               c.cgc,\n" \
    "               c.razao_social,\n" \
    "               r.representante\n" \
    PG_DEVOLUCOES_NOTAS_FROM ") d,\n" \
    "       quarv_nfe.item_nota i,\n" \
    "       " PG_PRODUTOS " p,\n" \
    "       " PG_EMPRESA " k\n" \
    " where i.id_nota_fiscal = d.id_nota_fiscal\n" \
    "   and p.codigo_produto = i.codigo_produto\n" \
    " group by k.cnpj_empresa, k.cnpj_fornecedor, p.codigo_produto, p.sequencial_produto, p.numero_cod_barras,\n" \
    "          i.quantidade, i.total_item, i.cfop,\n" \
    "          d.numero_documento, d.data_emissao, d.cep_dest,\n" \
    "          d.tipo_pessoa, d.cgc, d.razao_social"

// ---------------------------------------------------------------------------

// File names: the company code cut or padded to two characters (LPAD does
// both), the kind and the final date. Only companies with a product list take
// part; the integration flag is not consulted here. A code of 0 selects every
// such company when :todas_empresas is 1, and only the company whose code is
// 0 otherwise (a company's own generation, whatever its code).
const db::Statement Q_EmpresaSelecionada = {
    "select e.codigo_empresa,\n"
    "       e.integracao_neogrid_caminho,\n"
    "       lpad(e.codigo_empresa, 2, '0') || '_ACC_CADPROD_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_produtos,\n"
    "       lpad(e.codigo_empresa, 2, '0') || '_ACC_CADSITE_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_cds,\n"
    "       lpad(e.codigo_empresa, 2, '0') || '_ACC_POSESTQ_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_estoque,\n"
    "       lpad(e.codigo_empresa, 2, '0') || '_ACC_SELLOUT_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_vendas,\n"
    "       lpad(e.codigo_empresa, 2, '0') || '_ACC_SELLOUTALL_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_vendas_resumo,\n"
    "       lpad(e.codigo_empresa, 2, '0') || '_ACC_PDVS_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_clientes\n"
    "  from quarv_fis.empresa e\n"
    " where (e.codigo_empresa = :codigo_empresa or (:codigo_empresa = 0 and :todas_empresas = 1))\n"
    "   and exists (select 1\n"
    "                 from quarv_ven.produto_neogrid pn\n"
    "                where pn.codigo_empresa = e.codigo_empresa)\n"
    " order by e.codigo_empresa",

    "select e.codigo_empresa,\n"
    "       e.integracao_neogrid_caminho,\n"
    "       lpad(quarv.ora_to_char(e.codigo_empresa), 2, '0') || '_ACC_CADPROD_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_produtos,\n"
    "       lpad(quarv.ora_to_char(e.codigo_empresa), 2, '0') || '_ACC_CADSITE_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_cds,\n"
    "       lpad(quarv.ora_to_char(e.codigo_empresa), 2, '0') || '_ACC_POSESTQ_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_estoque,\n"
    "       lpad(quarv.ora_to_char(e.codigo_empresa), 2, '0') || '_ACC_SELLOUT_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_vendas,\n"
    "       lpad(quarv.ora_to_char(e.codigo_empresa), 2, '0') || '_ACC_SELLOUTALL_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_vendas_resumo,\n"
    "       lpad(quarv.ora_to_char(e.codigo_empresa), 2, '0') || '_ACC_PDVS_' || to_char(cast(:data_final as date), 'YYYYMMDD') || '.txt' nome_arquivo_clientes\n"
    "  from quarv_fis.empresa e\n"
    " where (e.codigo_empresa = cast(:codigo_empresa as numeric)\n"
    "        or (cast(:codigo_empresa as numeric) = 0 and cast(:todas_empresas as numeric) = 1))\n"
    "   and exists (select 1\n"
    "                 from quarv_ven.produto_neogrid pn\n"
    "                where pn.codigo_empresa = e.codigo_empresa)\n"
    " order by e.codigo_empresa",
};

// Only a company with the integration active gets a header line.
const db::Statement Q_Cabecalho = {
    "select 'H' tipo_registro,\n"
    "       e.cgc cnpj_distribuidor,\n"
    "       to_char(sysdate, 'YYYYMMDD') data_arquivo\n"
    "  from quarv_fis.empresa e\n"
    " where e.codigo_empresa = :codigo_empresa\n"
    "   and e.utiliza_integracao_neogrid = 1",

    "select 'H' tipo_registro,\n"
    "       e.cgc cnpj_distribuidor,\n"
    "       to_char(quarv.sysdate(), 'YYYYMMDD') data_arquivo\n"
    "  from quarv_fis.empresa e\n"
    " where e.codigo_empresa = cast(:codigo_empresa as numeric)\n"
    "   and e.utiliza_integracao_neogrid = 1",
};

#define CABECALHO_MOVIMENTO(codigo_empresa) \
    "select 'H' tipo_registro,\n" \
    "       e.cgc cnpj_distribuidor,\n" \
    "       to_char(cast(:data_inicial as date), 'YYYYMMDD') data_inicial,\n" \
    "       to_char(cast(:data_final as date), 'YYYYMMDD') data_final\n" \
    "  from quarv_fis.empresa e\n" \
    " where e.codigo_empresa = " codigo_empresa "\n" \
    "   and e.utiliza_integracao_neogrid = 1"

const db::Statement Q_CabecalhoMovimento = {
    CABECALHO_MOVIMENTO(ORA_CODIGO_EMPRESA),
    CABECALHO_MOVIMENTO(PG_CODIGO_EMPRESA),
};

// The ERP's configuration table holds exactly one row.
#define FIM \
    "select 'E' tipo_registro\n" \
    "  from quarv.config_quarv"

const db::Statement Q_Fim = {FIM, FIM};

// Fields 8 to 11 are empty on purpose: the layout keeps their places. The
// layout asks for no order; ordering by product code keeps two runs over the
// same data byte for byte equal (so do the extra keys of the other orders).
const db::Statement Q_Produto = {
    "select 'V' tipo_registro,\n"
    "       f.cgc cnpj_fornecedor,\n"
    "       f.razao_social descricao_fornecedor,\n"
    "       p.codigo_produto codigo_interno,\n"
    "       substr(p.descricao, 1, 60) descricao_produto,\n"
    "       m.codigo_familia codigo_grupo,\n"
    "       fa.nome descricao_grupo,\n"
    "       null codigo_familia,\n"
    "       null descricao_familia,\n"
    "       null codigo_subfamilia,\n"
    "       null descricao_subfamilia,\n"
    "       'E' tipo_codigo_barras,\n"
    "       " ORA_CODIGO_BARRAS " numero_cod_barras,\n"
    "       u.descricao tipo_unidade_venda,\n"
    "       'UN' unidade_produto,\n"
    "       1 * 1000 volume_embalagem,\n"
    "       decode(pn.integracao_ativa, 1, 'A', 'I') status_produto,\n"
    "       to_char(m.data_alteracao, 'YYYYMMDD') data_cadastro\n"
    "  from quarv_ven.produto_neogrid pn,\n"
    "       quarv_fis.empresa e,\n"
    "       quarv_mat.fornecedor f,\n"
    "       quarv_ven.produto p,\n"
    "       quarv_mat.material m,\n"
    "       quarv_mat.familia fa,\n"
    "       quarv_mat.unidade_medida u\n"
    " where pn.codigo_empresa = :codigo_empresa\n"
    "   and e.codigo_empresa = pn.codigo_empresa\n"
    "   and f.codigo_fornecedor = e.integracao_neogrid_fornec\n"
    "   and p.sequencial_produto = pn.sequencial_produto\n"
    "   and m.codigo_material = p.codigo_material\n"
    "   and fa.codigo_familia = m.codigo_familia\n"
    "   and u.codigo_unidade_medida = p.codigo_unidade_medida\n"
    " order by p.codigo_produto",

    "select 'V' tipo_registro,\n"
    "       f.cgc cnpj_fornecedor,\n"
    "       f.razao_social descricao_fornecedor,\n"
    "       p.codigo_produto codigo_interno,\n"
    "       substr(p.descricao, 1, 60) descricao_produto,\n"
    "       m.codigo_familia codigo_grupo,\n"
    "       fa.nome descricao_grupo,\n"
    "       null codigo_familia,\n"
    "       null descricao_familia,\n"
    "       null codigo_subfamilia,\n"
    "       null descricao_subfamilia,\n"
    "       'E' tipo_codigo_barras,\n"
    "       coalesce(ean.codigo_ean, p.codigo_produto) numero_cod_barras,\n"
    "       u.descricao tipo_unidade_venda,\n"
    "       'UN' unidade_produto,\n"
    "       1 * 1000 volume_embalagem,\n"
    "       case when pn.integracao_ativa = 1 then 'A' else 'I' end status_produto,\n"
    "       to_char(m.data_alteracao, 'YYYYMMDD') data_cadastro\n"
    "  from quarv_ven.produto_neogrid pn\n"
    "       left join " PG_CODIGOS_BARRAS " ean\n"
    "              on ean.sequencial_produto = pn.sequencial_produto,\n"
    "       quarv_fis.empresa e,\n"
    "       quarv_mat.fornecedor f,\n"
    "       quarv_ven.produto p,\n"
    "       quarv_mat.material m,\n"
    "       quarv_mat.familia fa,\n"
    "       quarv_mat.unidade_medida u\n"
    " where pn.codigo_empresa = cast(:codigo_empresa as numeric)\n"
    "   and e.codigo_empresa = pn.codigo_empresa\n"
    "   and f.codigo_fornecedor = e.integracao_neogrid_fornec\n"
    "   and p.sequencial_produto = pn.sequencial_produto\n"
    "   and m.codigo_material = p.codigo_material\n"
    "   and fa.codigo_familia = m.codigo_familia\n"
    "   and u.codigo_unidade_medida = p.codigo_unidade_medida\n"
    " order by p.codigo_produto",
};

// The company's own row, whatever its integration flag.
const db::Statement Q_CDS = {
    "select 'V' tipo_registro,\n"
    "       quarv.so_numero(e.cgc) cnpj_empresa,\n"
    "       substr(e.razao_social, 1, 60) descricao_empresa,\n"
    "       e.uf uf,\n"
    "       substr(e.cidade, 1, 60) cidade,\n"
    "       substr(e.bairro, 1, 60) bairro,\n"
    "       quarv.so_numero(e.cep) cep,\n"
    "       decode(e.utiliza_integracao_neogrid, 1, 'A', 'I') status\n"
    "  from quarv_fis.empresa e\n"
    " where e.codigo_empresa = :codigo_empresa",

    "select 'V' tipo_registro,\n"
    "       quarv.so_numero(e.cgc) cnpj_empresa,\n"
    "       substr(e.razao_social, 1, 60) descricao_empresa,\n"
    "       e.uf uf,\n"
    "       substr(e.cidade, 1, 60) cidade,\n"
    "       substr(e.bairro, 1, 60) bairro,\n"
    "       quarv.so_numero(e.cep) cep,\n"
    "       case when e.utiliza_integracao_neogrid = 1 then 'A' else 'I' end status\n"
    "  from quarv_fis.empresa e\n"
    " where e.codigo_empresa = cast(:codigo_empresa as numeric)",
};

// The stock at the end of the day before the period, in the company's default
// warehouse; a negative stock counts as none. CASE rather than GREATEST keeps
// a null a null on both servers (PostgreSQL's GREATEST skips nulls). On
// PostgreSQL, OFFSET 0 keeps the stock a column of x: merged into the outer
// query, the function would be called once for each mention in the CASE.
// Oracle may merge its view the same way and call it twice per product; its
// text stays as the ERP has it, a known cost of the stock file there.
const db::Statement Q_PosicaoEstoque = {
    "select 'V' tipo_registro,\n"
    "       x.cnpj_empresa,\n"
    "       x.cnpj_fornecedor,\n"
    "       x.numero_cod_barras,\n"
    "       null numero_lote,\n"
    "       null validade_lote,\n"
    "       (case when x.estoque < 0 then 0 else x.estoque end) * 1000 quantidade_estoque,\n"
    "       'H' tipo_estoque,\n"
    "       to_char(cast(:data_inicial as date), 'YYYYMMDD') data_estoque\n"
    "  from (select p.codigo_produto,\n"
    "               quarv.so_numero(e.cgc) cnpj_empresa,\n"
    "               quarv.so_numero(f.cgc) cnpj_fornecedor,\n"
    "               " ORA_CODIGO_BARRAS " numero_cod_barras,\n"
    "               quarv_mat.estoque_atual_almoxarifado(p.codigo_material, pa.almoxarifado_padrao,\n"
    "                                                    cast(:data_inicial as date) - 1) estoque\n"
    "          from quarv_ven.produto_neogrid pn,\n"
    "               quarv_ven.produto p,\n"
    "               quarv_fis.empresa e,\n"
    "               quarv_mat.fornecedor f,\n"
    "               quarv_ven.parametros pa\n"
    "         where pn.codigo_empresa = :codigo_empresa\n"
    "           and p.sequencial_produto = pn.sequencial_produto\n"
    "           and e.codigo_empresa = pn.codigo_empresa\n"
    "           and f.codigo_fornecedor = e.integracao_neogrid_fornec\n"
    "           and pa.codigo_empresa = e.codigo_empresa) x\n"
    " order by x.codigo_produto",

    "select 'V' tipo_registro,\n"
    "       x.cnpj_empresa,\n"
    "       x.cnpj_fornecedor,\n"
    "       x.numero_cod_barras,\n"
    "       null numero_lote,\n"
    "       null validade_lote,\n"
    "       (case when x.estoque < 0 then 0 else x.estoque end) * 1000 quantidade_estoque,\n"
    "       'H' tipo_estoque,\n"
    "       to_char(cast(:data_inicial as date), 'YYYYMMDD') data_estoque\n"
    "  from (select p.codigo_produto,\n"
    "               k.cnpj_empresa,\n"
    "               k.cnpj_fornecedor,\n"
    "               p.numero_cod_barras,\n"
    "               quarv_mat.estoque_atual_almoxarifado(p.codigo_material, k.almoxarifado_padrao,\n"
    "                                                    cast(cast(:data_inicial as date) - 1 as timestamp)) estoque\n"
    "          from " PG_PRODUTOS " p,\n"
    "               " PG_EMPRESA " k\n"
    "        offset 0) x\n"
    " order by x.codigo_produto",
};

// Ordered by the billing date text (field 11) and the invoice number (field
// 10); type, bar code, quantity and total only break ties.
const db::Statement Q_Vendas = {
    ORA_VENDAS_LINHAS "\n"
    " order by 11, 10, 12, 4, 7, 8",

    PG_VENDAS_LINHAS "\n"
    " order by 11, 10, 12, 4, 7, 8",
};

// One line per customer and distinct set of its written values; the address
// and the contact are grouped before they are cleaned, and the representative
// is the greatest of the group's "code-name" texts.
//
// On PostgreSQL the movements are first reduced to one row per customer and
// destination postal code (an invoice counts when one of its items is of a
// listed product), whose values are then computed and grouped as Oracle's
// twin groups them. The grouping starts with the sort keys, so that one sort
// serves both; the name is compared by code point (COLLATE "C") in both.
const db::Statement Q_Clientes = {
    "select 'V' tipo_registro,\n"
    "       x.cnpj_cliente,\n"
    "       x.razao_social,\n"
    "       x.nome_fantasia,\n"
    "       'BRA' pais,\n"
    "       null regiao,\n"
    "       x.estado,\n"
    "       x.cidade,\n"
    "       x.bairro,\n"
    "       replace(replace(x.endereco, ';', ''), ':', '') endereco,\n"
    "       null grupo_rede,\n"
    "       null classificacao_cliente,\n"
    "       substr(max(x.codigo_representante || '-' || x.nome_representante), 1, 60) nome_representante,\n"
    "       x.data_cadastro,\n"
    "       x.cep,\n"
    "       trim(replace(replace(replace(replace(x.contato, ';', ''), ':', ''), chr(10), ''), chr(13), '')) contato,\n"
    "       'A' status\n"
    "  from (" ORA_CLIENTES_COLUNAS
    ORA_SAIDAS_FROM "\n"
    "        union all\n"
    ORA_CLIENTES_COLUNAS
    ORA_DEVOLUCOES_FROM ") x\n"
    " group by x.cnpj_cliente, x.razao_social, x.nome_fantasia, x.estado, x.cidade, x.bairro,\n"
    "          x.endereco, x.data_cadastro, x.cep, x.contato\n"
    " order by x.razao_social, x.cnpj_cliente, x.cep",

    "select 'V' tipo_registro,\n"
    "       x.cnpj_cliente,\n"
    "       x.razao_social,\n"
    "       x.nome_fantasia,\n"
    "       'BRA' pais,\n"
    "       null regiao,\n"
    "       x.estado,\n"
    "       x.cidade,\n"
    "       x.bairro,\n"
    "       replace(replace(x.endereco, ';', ''), ':', '') endereco,\n"
    "       null grupo_rede,\n"
    "       null classificacao_cliente,\n"
    "       substr(max(x.representante), 1, 60) nome_representante,\n"
    "       x.data_cadastro,\n"
    "       x.cep,\n"
    "       trim(replace(replace(replace(replace(x.contato, ';', ''), ':', ''), chr(10), ''), chr(13), '')) contato,\n"
    "       'A' status\n"
    "  from (select quarv.so_numero(c.cgc) cnpj_cliente,\n"
    "               substr(c.razao_social, 1, 60) collate \"C\" razao_social,\n"
    "               substr(c.nome_fantazia, 1, 60) nome_fantasia,\n"
    "               c.uf estado,\n"
    "               c.cidade cidade,\n"
    "               c.bairro bairro,\n"
    "               concat(c.endereco, ' ', c.numero) endereco,\n"
    "               to_char(c.data_cadastro, 'YYYYMMDD') data_cadastro,\n"
    "               quarv.so_numero(m.cep_dest) cep,\n"
    "               substr(c.contato, 1, 60) contato,\n"
    "               m.representante\n"
    "          from (select u.codigo_cliente, u.cep_dest, max(u.representante collate \"C\") representante\n"
    "                  from (select ns.codigo_cliente, nf.cep_dest, r.representante\n"
    PG_SAIDAS_NOTAS_FROM "\n"
    "                           and " PG_ITEM_LISTADO "\n"
    "                        union all\n"
    "                        select ne.codigo_cliente, nf.cep_dest, r.representante\n"
    PG_DEVOLUCOES_NOTAS_FROM "\n"
    "                           and " PG_ITEM_LISTADO ") u\n"
    "                 group by u.codigo_cliente, u.cep_dest) m,\n"
    "               quarv_fin.cliente c,\n"
    "               " PG_EMPRESA " k\n"
    "         where c.codigo_cliente = m.codigo_cliente) x\n"
    " group by x.razao_social, x.cnpj_cliente, x.cep, x.nome_fantasia, x.estado, x.cidade, x.bairro,\n"
    "          x.endereco, x.data_cadastro, x.contato\n"
    " order by x.razao_social, x.cnpj_cliente, x.cep",
};

// The title row first, then the sales movement rows summed per transaction
// type, in the order the labels are listed. The sums are turned into text on
// the server, with the session's decimal character.
const db::Statement Q_ResumoVendas = {
    "select x.operacao, x.quantidade, x.valor\n"
    "  from (select 0 ordem, 'Operação' operacao, 'Quantidade' quantidade, 'Valor' valor\n"
    "          from dual\n"
    "        union all\n"
    "        select decode(v.tipo_transacao, 'V', 1, 'B', 2, 'T', 3, 'C', 4, 'DV', 5) ordem,\n"
    "               decode(v.tipo_transacao, 'V', 'Vendas', 'B', 'Bonificações', 'T', 'Transferências',\n"
    "                      'C', 'Cancelamentos', 'DV', 'Devoluções') operacao,\n"
    "               to_char(sum(v.quantidade_vendida)) quantidade,\n"
    "               to_char(sum(v.valor_total_item)) valor\n"
    "          from (" ORA_VENDAS_LINHAS ") v\n"
    "         group by v.tipo_transacao) x\n"
    " order by x.ordem",

    "select x.operacao, x.quantidade, x.valor\n"
    "  from (select 0 ordem, 'Operação' operacao, 'Quantidade' quantidade, 'Valor' valor\n"
    "          from dual\n"
    "        union all\n"
    "        select case v.tipo_transacao when 'V' then 1 when 'B' then 2 when 'T' then 3 when 'C' then 4 when 'DV' then 5 end ordem,\n"
    "               case v.tipo_transacao when 'V' then 'Vendas' when 'B' then 'Bonificações' when 'T' then 'Transferências'\n"
    "                      when 'C' then 'Cancelamentos' when 'DV' then 'Devoluções' end operacao,\n"
    "               quarv.ora_to_char(sum(v.quantidade_vendida)) quantidade,\n"
    "               quarv.ora_to_char(sum(v.valor_total_item)) valor\n"
    "          from (" PG_VENDAS_LINHAS ") v\n"
    "         group by v.tipo_transacao) x\n"
    " order by x.ordem",
};

// Opened only to append one row: no existing row needs to be read.
#define HISTORICO \
    "select *\n" \
    "  from quarv_ven.historico_neogrid\n" \
    " where 1 = 0"

const db::Statement Q_historico = {HISTORICO, HISTORICO};

// A company's six files are read in one transaction that sees one state of
// the database: a change committed while they are read shows in none of them.
//
// Oracle gives that consistency to a serializable (or read-only) transaction.
// Qt's Oracle driver begins every transaction itself, read/write
// (OCITransStart with OCI_TRANS_READWRITE), before any statement of ours: a
// SET TRANSACTION after that is not the transaction's first statement
// (ORA-01453), and one run before it, outside the driver's transaction, is
// committed at once with its own statement (OCI_COMMIT_ON_SUCCESS), which
// ends the read-only transaction it began. The session's isolation level is
// what every transaction begun in the session takes, the standard read/write
// one of OCI_TRANS_READWRITE included, and also one that only the first
// statement begins on the server; so it is set before the driver begins the
// reading's transaction and set back once the transaction has ended. The
// reading only reads, so a serializable transaction meets no ORA-08177.
//
// PostgreSQL's driver begins with BEGIN, after which SET TRANSACTION may
// still come first; its default level takes a new snapshot per statement.
//
// Before the reading's transaction begins (nothing on PostgreSQL):
const db::Statement AntesDaLeitura = {
    "ALTER SESSION SET ISOLATION_LEVEL = SERIALIZABLE",
    "",
};
// The first statement of the reading's transaction (nothing on Oracle):
const db::Statement InicioDaLeitura = {
    "",
    "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY",
};
// Once the reading's transaction has ended, whatever ended it: the session
// goes back to Oracle's default level (nothing on PostgreSQL, whose
// SET TRANSACTION lasts one transaction).
const db::Statement DepoisDaLeitura = {
    "ALTER SESSION SET ISOLATION_LEVEL = READ COMMITTED",
    "",
};

} // namespace exportsql
