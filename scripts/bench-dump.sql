-- The benchmark's yardstick: the six NeoGrid/Virivovo files of one company
-- and period, dumped by psql with SQL written by hand from the file layouts
-- alone. It shares no statement with the export; it is as fast as such SQL
-- gets: every value that many lines share (bar code, the company's digits,
-- an invoice's customer, a representative's text) is computed once, and no
-- JIT. It writes the export's bytes: byte-order mark, values joined by ";"
-- with ";", CR and LF removed from each, CR LF at the end of every line.
-- scripts/bench-export.sh runs it and checks that its files and the
-- export's are equal.
--
--   psql -X -q -v empresa=1 -v inicio=2024-03-01 -v fim=2024-03-31 -v decimal=, \
--        -v pasta=FOLDER -f scripts/bench-dump.sql        (FOLDER without blanks)
--
-- decimal is the workstation's decimal separator, with which the export
-- writes a number that keeps a fraction. The files are named after their
-- kind (CADPROD.txt, ...). Each file is announced on standard error
-- ("arquivo KIND") as it starts, for the time per file.
--
-- psql writes each row of a result as its values joined by fieldsep and ends
-- it with LF; the last value of every row carries the CR before that LF.

\set ON_ERROR_STOP 1
\pset format unaligned
\pset tuples_only on
\pset fieldsep ';'
\pset footer off
\pset null ''
\cd :pasta

SET client_min_messages = warning;
SET jit = off;
-- The session's number format, as the module's sessions have it: the
-- summary's sums are written with its decimal character.
CALL quarv.set_nls_parameters();

-- What the writer does to every value before it joins the line.
CREATE FUNCTION pg_temp.limpo(t text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT translate(t, E';\r\n', '') $$;

SELECT :'decimal' AS decimal_sep \gset
SELECT to_char(date :'inicio', 'YYYYMMDD') AS dia_inicio, to_char(date :'fim', 'YYYYMMDD') AS dia_fim \gset

------------------------------------------------------------------------------
\warn arquivo CADPROD
\o CADPROD.txt
\qecho -n '\357\273\277'
SELECT 'H', pg_temp.limpo(e.cgc), to_char(quarv.sysdate(), 'YYYYMMDD') || E'\r'
  FROM quarv_fis.empresa e
 WHERE e.codigo_empresa = :empresa AND e.utiliza_integracao_neogrid = 1;

WITH barras AS (
    SELECT sequencial_produto, min(nullif(codigo_ean, '')) AS codigo
      FROM quarv_ven.produto_ean
     WHERE codigo_empresa = :empresa AND padrao IN ('13', '14')
     GROUP BY sequencial_produto)
SELECT 'V', pg_temp.limpo(f.cgc), pg_temp.limpo(f.razao_social), pg_temp.limpo(p.codigo_produto),
       pg_temp.limpo(substr(p.descricao, 1, 60)), m.codigo_familia, pg_temp.limpo(fa.nome),
       '', '', '', '', 'E', pg_temp.limpo(coalesce(b.codigo, p.codigo_produto)), pg_temp.limpo(u.descricao),
       'UN', '1000', CASE WHEN pn.integracao_ativa = 1 THEN 'A' ELSE 'I' END,
       concat(to_char(m.data_alteracao, 'YYYYMMDD'), E'\r')
  FROM quarv_ven.produto_neogrid pn
  JOIN quarv_fis.empresa e ON e.codigo_empresa = pn.codigo_empresa
  JOIN quarv_mat.fornecedor f ON f.codigo_fornecedor = e.integracao_neogrid_fornec
  JOIN quarv_ven.produto p ON p.sequencial_produto = pn.sequencial_produto
  JOIN quarv_mat.material m ON m.codigo_material = p.codigo_material
  JOIN quarv_mat.familia fa ON fa.codigo_familia = m.codigo_familia
  JOIN quarv_mat.unidade_medida u ON u.codigo_unidade_medida = p.codigo_unidade_medida
  LEFT JOIN barras b ON b.sequencial_produto = pn.sequencial_produto
 WHERE pn.codigo_empresa = :empresa
 ORDER BY p.codigo_produto;

\qecho 'E\r'
\o

------------------------------------------------------------------------------
\warn arquivo CADSITE
\o CADSITE.txt
\qecho -n '\357\273\277'
SELECT 'H', pg_temp.limpo(e.cgc), to_char(quarv.sysdate(), 'YYYYMMDD') || E'\r'
  FROM quarv_fis.empresa e
 WHERE e.codigo_empresa = :empresa AND e.utiliza_integracao_neogrid = 1;

SELECT 'V', quarv.so_numero(e.cgc), pg_temp.limpo(substr(e.razao_social, 1, 60)), pg_temp.limpo(e.uf),
       pg_temp.limpo(substr(e.cidade, 1, 60)), pg_temp.limpo(substr(e.bairro, 1, 60)), quarv.so_numero(e.cep),
       CASE WHEN e.utiliza_integracao_neogrid = 1 THEN E'A\r' ELSE E'I\r' END
  FROM quarv_fis.empresa e
 WHERE e.codigo_empresa = :empresa;

\qecho 'E\r'
\o

------------------------------------------------------------------------------
\warn arquivo POSESTQ
\o POSESTQ.txt
\qecho -n '\357\273\277'
SELECT 'H', pg_temp.limpo(e.cgc), :'dia_inicio', :'dia_fim' || E'\r'
  FROM quarv_fis.empresa e
 WHERE e.codigo_empresa = :empresa AND e.utiliza_integracao_neogrid = 1;

-- The stock function is called once per product (MATERIALIZED), not once
-- for each mention of the result.
WITH empresa AS (
    SELECT quarv.so_numero(e.cgc) AS cnpj, quarv.so_numero(f.cgc) AS cnpj_fornecedor, pa.almoxarifado_padrao
      FROM quarv_fis.empresa e
      JOIN quarv_mat.fornecedor f ON f.codigo_fornecedor = e.integracao_neogrid_fornec
      JOIN quarv_ven.parametros pa ON pa.codigo_empresa = e.codigo_empresa
     WHERE e.codigo_empresa = :empresa),
barras AS (
    SELECT sequencial_produto, min(nullif(codigo_ean, '')) AS codigo
      FROM quarv_ven.produto_ean
     WHERE codigo_empresa = :empresa AND padrao IN ('13', '14')
     GROUP BY sequencial_produto),
estoque AS MATERIALIZED (
    SELECT p.codigo_produto, pg_temp.limpo(coalesce(b.codigo, p.codigo_produto)) AS barras,
           quarv_mat.estoque_atual_almoxarifado(p.codigo_material, emp.almoxarifado_padrao,
                                                (date :'inicio' - 1)::timestamp) AS quantidade
      FROM quarv_ven.produto_neogrid pn
      JOIN quarv_ven.produto p ON p.sequencial_produto = pn.sequencial_produto
      CROSS JOIN empresa emp
      LEFT JOIN barras b ON b.sequencial_produto = pn.sequencial_produto
     WHERE pn.codigo_empresa = :empresa)
SELECT 'V', emp.cnpj, emp.cnpj_fornecedor, s.barras, '', '',
       replace(trim_scale(CASE WHEN s.quantidade < 0 THEN 0 ELSE s.quantidade END * 1000)::text, '.', :'decimal_sep'),
       'H', :'dia_inicio' || E'\r'
  FROM estoque s CROSS JOIN empresa emp
 ORDER BY s.codigo_produto;

\qecho 'E\r'
\o

------------------------------------------------------------------------------
-- The sales movements: one line per item of an outgoing invoice (sale,
-- bonus, transfer, cancellation), and one per distinct returned item.
\warn arquivo SELLOUT
\o SELLOUT.txt
\qecho -n '\357\273\277'
SELECT 'H', pg_temp.limpo(e.cgc), :'dia_inicio', :'dia_fim' || E'\r'
  FROM quarv_fis.empresa e
 WHERE e.codigo_empresa = :empresa AND e.utiliza_integracao_neogrid = 1;

WITH empresa AS MATERIALIZED (
    SELECT quarv.so_numero(e.cgc) AS cnpj, quarv.so_numero(f.cgc) AS cnpj_fornecedor
      FROM quarv_fis.empresa e
      JOIN quarv_mat.fornecedor f ON f.codigo_fornecedor = e.integracao_neogrid_fornec
      JOIN quarv_ven.parametros pa ON pa.codigo_empresa = e.codigo_empresa
     WHERE e.codigo_empresa = :empresa),
representante AS MATERIALIZED (
    SELECT codigo_representante, substr(codigo_representante::text || '-' || coalesce(razao_social, ''), 1, 60) AS texto
      FROM quarv_fin.representante),
produto AS (
    SELECT p.codigo_produto, pn.sequencial_produto, pg_temp.limpo(coalesce(b.codigo, p.codigo_produto)) AS barras
      FROM quarv_ven.produto_neogrid pn
      JOIN quarv_ven.produto p ON p.sequencial_produto = pn.sequencial_produto
      LEFT JOIN (SELECT sequencial_produto, min(nullif(codigo_ean, '')) AS codigo
                   FROM quarv_ven.produto_ean
                  WHERE codigo_empresa = :empresa AND padrao IN ('13', '14')
                  GROUP BY sequencial_produto) b ON b.sequencial_produto = pn.sequencial_produto
     WHERE pn.codigo_empresa = :empresa),
saida AS MATERIALIZED (
    SELECT nf.id_nota_fiscal, nf.numero_documento, to_char(pe.data_faturamento, 'YYYYMMDD') AS dia,
           CASE WHEN nf.situacao = 'C' THEN 'C' WHEN cp.operacao = 'O' THEN 'T' ELSE cp.operacao END AS tipo,
           CASE WHEN c.tipo_pessoa = 'F' THEN 1 ELSE 2 END AS pessoa, quarv.so_numero(c.cgc) AS cnpj,
           pg_temp.limpo(c.razao_social) AS nome, pg_temp.limpo(nf.cep_dest) AS cep, pg_temp.limpo(r.texto) AS representante
      FROM quarv_nfe.nota_fiscal nf
      JOIN quarv_mat.nota_saida ns ON ns.id_nota_fiscal = nf.id_nota_fiscal
      JOIN quarv_fin.cliente c ON c.codigo_cliente = ns.codigo_cliente
      JOIN quarv_ven.categoria_pedido cp ON cp.sequencial_categoria_pedido = ns.sequencial_categoria_pedido
      JOIN quarv_ven.pedido pe ON pe.sequencial_pedido = ns.sequencial_pedido
      JOIN representante r ON r.codigo_representante = pe.codigo_representante
     WHERE nf.codigo_empresa = :empresa AND nf.data_emissao BETWEEN date :'inicio' AND date :'fim'
       AND nf.situacao IN ('A', 'C') AND cp.operacao IN ('V', 'B', 'O')),
devolucao AS (
    SELECT to_char(nf.data_emissao, 'YYYYMMDD') AS dia, nf.numero_documento, 'DV' AS tipo, pr.barras,
           i.quantidade * 1000 AS quantidade, trunc(i.total_item, 2) * 100 AS valor, trunc(i.cfop) AS cfop,
           CASE WHEN c.tipo_pessoa = 'F' THEN 1 ELSE 2 END AS pessoa, quarv.so_numero(c.cgc) AS cnpj,
           pg_temp.limpo(c.razao_social) AS nome, pg_temp.limpo(nf.cep_dest) AS cep,
           pg_temp.limpo(max(r.texto COLLATE "C")) AS representante
      FROM quarv_nfe.nota_fiscal nf
      JOIN quarv_mat.nota_entrada ne ON ne.id_nota_fiscal = nf.id_nota_fiscal
      JOIN quarv_mat.categoria_nota_entrada ce ON ce.sequencial_categoria_entrada = ne.sequencial_categoria_entrada
      JOIN quarv_fin.cliente c ON c.codigo_cliente = ne.codigo_cliente
      JOIN quarv_ven.boletim_ocorrencia_dev bo ON bo.sequencial_nota_entrada = ne.sequencial_nota_entrada
      JOIN quarv_ven.pedido pe ON pe.sequencial_pedido = bo.sequencial_pedido
      JOIN representante r ON r.codigo_representante = pe.codigo_representante
      JOIN quarv_nfe.item_nota i ON i.id_nota_fiscal = nf.id_nota_fiscal
      JOIN produto pr ON pr.codigo_produto = i.codigo_produto
     WHERE nf.codigo_empresa = :empresa AND nf.data_emissao BETWEEN date :'inicio' AND date :'fim'
       AND nf.situacao = 'A'
     GROUP BY pr.codigo_produto, pr.sequencial_produto, pr.barras, i.quantidade, i.total_item, i.cfop,
              nf.numero_documento, nf.data_emissao, nf.cep_dest, c.tipo_pessoa, c.cgc, c.razao_social),
movimento AS (
    SELECT s.dia, s.numero_documento, s.tipo, pr.barras, i.quantidade * 1000 AS quantidade,
           trunc(i.total_item, 2) * 100 AS valor, trunc(i.cfop) AS cfop, s.pessoa, s.cnpj, s.nome, s.cep,
           s.representante
      FROM saida s
      JOIN quarv_nfe.item_nota i ON i.id_nota_fiscal = s.id_nota_fiscal
      JOIN produto pr ON pr.codigo_produto = i.codigo_produto
    UNION ALL
    SELECT * FROM devolucao)
SELECT 'V', emp.cnpj, emp.cnpj_fornecedor, m.barras, '', '',
       replace(trim_scale(m.quantidade)::text, '.', :'decimal_sep'),
       replace(trim_scale(m.valor)::text, '.', :'decimal_sep'),
       'BRL', m.numero_documento, m.dia, m.tipo, m.cfop, m.pessoa, m.cnpj, m.nome, m.cep, '',
       m.representante, '', E'\r'
  FROM movimento m CROSS JOIN empresa emp
 ORDER BY m.dia, m.numero_documento, m.tipo, m.barras, m.quantidade, m.valor;

\qecho 'E\r'
\o

------------------------------------------------------------------------------
-- The points of sale: one line per customer and distinct set of its values,
-- from the invoices of either kind above that hold an item of a listed
-- product; first reduced to one row per customer and destination postal code.
\warn arquivo PDVS
\o PDVS.txt
\qecho -n '\357\273\277'
SELECT 'H', pg_temp.limpo(e.cgc), to_char(quarv.sysdate(), 'YYYYMMDD') || E'\r'
  FROM quarv_fis.empresa e
 WHERE e.codigo_empresa = :empresa AND e.utiliza_integracao_neogrid = 1;

WITH empresa AS (
    SELECT 1
      FROM quarv_fis.empresa e
      JOIN quarv_mat.fornecedor f ON f.codigo_fornecedor = e.integracao_neogrid_fornec
      JOIN quarv_ven.parametros pa ON pa.codigo_empresa = e.codigo_empresa
     WHERE e.codigo_empresa = :empresa),
representante AS MATERIALIZED (
    SELECT codigo_representante, codigo_representante::text || '-' || coalesce(razao_social, '') AS texto
      FROM quarv_fin.representante),
nota_listada AS (
    SELECT i.id_nota_fiscal
      FROM quarv_nfe.item_nota i
      JOIN quarv_ven.produto p ON p.codigo_produto = i.codigo_produto
      JOIN quarv_ven.produto_neogrid pn ON pn.sequencial_produto = p.sequencial_produto
     WHERE pn.codigo_empresa = :empresa),
movimento AS (
    SELECT ns.codigo_cliente, nf.cep_dest, r.texto
      FROM quarv_nfe.nota_fiscal nf
      JOIN quarv_mat.nota_saida ns ON ns.id_nota_fiscal = nf.id_nota_fiscal
      JOIN quarv_ven.categoria_pedido cp ON cp.sequencial_categoria_pedido = ns.sequencial_categoria_pedido
      JOIN quarv_ven.pedido pe ON pe.sequencial_pedido = ns.sequencial_pedido
      JOIN representante r ON r.codigo_representante = pe.codigo_representante
     WHERE nf.codigo_empresa = :empresa AND nf.data_emissao BETWEEN date :'inicio' AND date :'fim'
       AND nf.situacao IN ('A', 'C') AND cp.operacao IN ('V', 'B', 'O')
       AND nf.id_nota_fiscal IN (SELECT id_nota_fiscal FROM nota_listada)
    UNION ALL
    SELECT ne.codigo_cliente, nf.cep_dest, r.texto
      FROM quarv_nfe.nota_fiscal nf
      JOIN quarv_mat.nota_entrada ne ON ne.id_nota_fiscal = nf.id_nota_fiscal
      JOIN quarv_mat.categoria_nota_entrada ce ON ce.sequencial_categoria_entrada = ne.sequencial_categoria_entrada
      JOIN quarv_ven.boletim_ocorrencia_dev bo ON bo.sequencial_nota_entrada = ne.sequencial_nota_entrada
      JOIN quarv_ven.pedido pe ON pe.sequencial_pedido = bo.sequencial_pedido
      JOIN representante r ON r.codigo_representante = pe.codigo_representante
     WHERE nf.codigo_empresa = :empresa AND nf.data_emissao BETWEEN date :'inicio' AND date :'fim'
       AND nf.situacao = 'A'
       AND nf.id_nota_fiscal IN (SELECT id_nota_fiscal FROM nota_listada)),
cliente_cep AS (
    SELECT codigo_cliente, cep_dest, max(texto COLLATE "C") AS representante
      FROM movimento
     GROUP BY codigo_cliente, cep_dest),
linha AS (
    SELECT quarv.so_numero(c.cgc) AS cnpj, substr(c.razao_social, 1, 60) COLLATE "C" AS nome,
           substr(c.nome_fantazia, 1, 60) AS fantasia, c.uf, c.cidade, c.bairro,
           concat(c.endereco, ' ', c.numero) AS endereco, to_char(c.data_cadastro, 'YYYYMMDD') AS cadastro,
           quarv.so_numero(cc.cep_dest) AS cep, substr(c.contato, 1, 60) AS contato, cc.representante
      FROM cliente_cep cc
      JOIN quarv_fin.cliente c ON c.codigo_cliente = cc.codigo_cliente
     WHERE EXISTS (SELECT FROM empresa))
SELECT 'V', cnpj, pg_temp.limpo(nome), pg_temp.limpo(fantasia), 'BRA', '', pg_temp.limpo(uf),
       pg_temp.limpo(cidade), pg_temp.limpo(bairro), pg_temp.limpo(translate(endereco, ';:', '')), '', '',
       pg_temp.limpo(substr(max(representante COLLATE "C"), 1, 60)), cadastro, cep,
       pg_temp.limpo(trim(translate(contato, E';:\n\r', ''))), E'A\r'
  FROM linha
 GROUP BY nome, cnpj, cep, fantasia, uf, cidade, bairro, endereco, cadastro, contato
 ORDER BY nome, cnpj, cep;

\qecho 'E\r'
\o

------------------------------------------------------------------------------
-- The summary: the sales movements above summed per transaction type.
\warn arquivo SELLOUTALL
\o SELLOUTALL.txt
\qecho -n '\357\273\277'
\qecho 'Operação;Quantidade;Valor\r'

WITH produto AS (
    SELECT p.codigo_produto, pn.sequencial_produto
      FROM quarv_ven.produto_neogrid pn
      JOIN quarv_ven.produto p ON p.sequencial_produto = pn.sequencial_produto
     WHERE pn.codigo_empresa = :empresa),
empresa AS (
    SELECT 1
      FROM quarv_fis.empresa e
      JOIN quarv_mat.fornecedor f ON f.codigo_fornecedor = e.integracao_neogrid_fornec
      JOIN quarv_ven.parametros pa ON pa.codigo_empresa = e.codigo_empresa
     WHERE e.codigo_empresa = :empresa),
movimento AS (
    SELECT CASE WHEN nf.situacao = 'C' THEN 'C' WHEN cp.operacao = 'O' THEN 'T' ELSE cp.operacao END AS tipo,
           i.quantidade * 1000 AS quantidade, trunc(i.total_item, 2) * 100 AS valor
      FROM quarv_nfe.nota_fiscal nf
      JOIN quarv_mat.nota_saida ns ON ns.id_nota_fiscal = nf.id_nota_fiscal
      JOIN quarv_fin.cliente c ON c.codigo_cliente = ns.codigo_cliente
      JOIN quarv_ven.categoria_pedido cp ON cp.sequencial_categoria_pedido = ns.sequencial_categoria_pedido
      JOIN quarv_ven.pedido pe ON pe.sequencial_pedido = ns.sequencial_pedido
      JOIN quarv_fin.representante r ON r.codigo_representante = pe.codigo_representante
      JOIN quarv_nfe.item_nota i ON i.id_nota_fiscal = nf.id_nota_fiscal
      JOIN produto pr ON pr.codigo_produto = i.codigo_produto
     WHERE nf.codigo_empresa = :empresa AND nf.data_emissao BETWEEN date :'inicio' AND date :'fim'
       AND nf.situacao IN ('A', 'C') AND cp.operacao IN ('V', 'B', 'O')
    UNION ALL
    SELECT 'DV', d.quantidade * 1000, trunc(d.total_item, 2) * 100
      FROM (SELECT DISTINCT pr.codigo_produto, pr.sequencial_produto, i.quantidade, i.total_item, i.cfop,
                   nf.numero_documento, nf.data_emissao, nf.cep_dest, c.tipo_pessoa, c.cgc, c.razao_social
              FROM quarv_nfe.nota_fiscal nf
              JOIN quarv_mat.nota_entrada ne ON ne.id_nota_fiscal = nf.id_nota_fiscal
              JOIN quarv_mat.categoria_nota_entrada ce ON ce.sequencial_categoria_entrada = ne.sequencial_categoria_entrada
              JOIN quarv_fin.cliente c ON c.codigo_cliente = ne.codigo_cliente
              JOIN quarv_ven.boletim_ocorrencia_dev bo ON bo.sequencial_nota_entrada = ne.sequencial_nota_entrada
              JOIN quarv_ven.pedido pe ON pe.sequencial_pedido = bo.sequencial_pedido
              JOIN quarv_fin.representante r ON r.codigo_representante = pe.codigo_representante
              JOIN quarv_nfe.item_nota i ON i.id_nota_fiscal = nf.id_nota_fiscal
              JOIN produto pr ON pr.codigo_produto = i.codigo_produto
             WHERE nf.codigo_empresa = :empresa AND nf.data_emissao BETWEEN date :'inicio' AND date :'fim'
               AND nf.situacao = 'A') d)
SELECT CASE tipo WHEN 'V' THEN 'Vendas' WHEN 'B' THEN 'Bonificações' WHEN 'T' THEN 'Transferências'
                 WHEN 'C' THEN 'Cancelamentos' ELSE 'Devoluções' END,
       quarv.ora_to_char(sum(quantidade)), quarv.ora_to_char(sum(valor)) || E'\r'
  FROM movimento
 WHERE EXISTS (SELECT FROM empresa)
 GROUP BY tipo
 ORDER BY CASE tipo WHEN 'V' THEN 1 WHEN 'B' THEN 2 WHEN 'T' THEN 3 WHEN 'C' THEN 4 ELSE 5 END;
\o
