-- Scale data for the NeoGrid/Virivovo export: one company (code 1, the
-- integration active) with as many invoice items, customers and products as
-- asked, loaded into a fresh test ERP after testerp/erp.sql and
-- sql/postgresql/install.sql, as the superuser:
--
--   psql -v ON_ERROR_STOP=1 -v output_dir=/path/to/folder \
--        [-v items=100000] [-v customers=20000] [-v products=5000] [-v login_user=neogrid] \
--        -f testerp/gen-scale.sql
--
-- Everything is generated from the row numbers, so two loads of one scale are
-- equal row for row. Every invoice is issued in March 2024, before the last
-- day (the export compares the final date at midnight):
--
--   neogrid-export --settings FILE --company 1 --from 2024-03-01 --to 2024-03-31 --summary
--
-- What the export meets, per invoice number n (about four items an invoice):
--   2% customer returns (n % 50 = 7), one in three reached through two return
--      reports, one in twenty cancelled (not exported);
--   of the outgoing invoices: 1% cancelled, 2.5% of an operation the export
--      skips, 5% transfers, 7% bonuses, the rest sales;
--   every product in the product list (2% inactive in it), 70% with a bar code
--      of standard 13, 20% of standard 14, 10% written with their product code;
--   a few customers with ";", ":" and line breaks in name, address and
--      contact, some invoiced to a second address; stock that goes negative.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;

\if :{?output_dir}
\else
DO $$ BEGIN RAISE EXCEPTION 'gen-scale.sql: run psql with -v output_dir=FOLDER'; END $$;
\endif
\if :{?items}
\else
\set items 100000
\endif
\if :{?customers}
\else
\set customers 20000
\endif
\if :{?products}
\else
\set products 5000
\endif
\if :{?login_user}
\else
\set login_user neogrid
\endif

-- Checked once here, so that the statements below may use the values as they are.
SELECT (:'items' ~ '^[0-9]+$' AND :'customers' ~ '^[1-9][0-9]*$' AND :'products' ~ '^[1-9][0-9]*$') AS scale_ok \gset
\if :scale_ok
\else
DO $$ BEGIN RAISE EXCEPTION 'gen-scale.sql: items must be a whole number, customers and products positive ones'; END $$;
\endif
-- One representative for every two hundred customers, at least ten.
SELECT greatest(10, :customers / 200) AS representatives \gset

BEGIN;

INSERT INTO quarv_ven.entidade (id_entidade, ativa) VALUES (1, 1);
INSERT INTO quarv_mat.fornecedor (codigo_fornecedor, cgc, razao_social, id_entidade) VALUES
    (900, '61.234.567/0001-08', 'VIRIVOVO ALIMENTOS S.A.', 1);

INSERT INTO quarv_fis.empresa (codigo_empresa, cgc, razao_social, nome_fantasia, uf, cidade, bairro, cep,
                               utiliza_integracao_neogrid, integracao_neogrid_caminho, integracao_neogrid_fornec) VALUES
    (1, '10.100.200/0001-30', 'DISTRIBUIDORA PAULISTA DE ALIMENTOS E BEBIDAS LTDA - MATRIZ', 'DPA MATRIZ',
     'SP', 'SÃO PAULO', 'VILA LEOPOLDINA', '05.311-000', 1, :'output_dir', 900);
INSERT INTO quarv_ven.parametros (codigo_empresa, almoxarifado_padrao) VALUES (1, 1);
INSERT INTO quarv.usuario_empresa (usuario, codigo_empresa) VALUES (:'login_user', 1);

INSERT INTO quarv_ven.categoria_pedido (sequencial_categoria_pedido, operacao) VALUES
    (1, 'V'), (2, 'B'), (3, 'O'), (4, 'X');
INSERT INTO quarv_mat.categoria_nota_entrada (sequencial_categoria_entrada) VALUES (1);

INSERT INTO quarv_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES
    ('PCT', 'PACOTE'), ('CX', 'CAIXA'), ('UN', 'UNIDADE'), ('FD', 'FARDO');
INSERT INTO quarv_mat.familia (codigo_familia, nome)
SELECT f, 'FAMÍLIA ' || f FROM generate_series(1, 20) f;

------------------------------------------------------------------------------
-- Products: material 100000 + n, product n, code VIR + six digits.
------------------------------------------------------------------------------

INSERT INTO quarv_mat.material (codigo_material, codigo_familia, data_alteracao, situacao)
SELECT 100000 + n, 1 + n % 20, timestamp '2020-01-01' + (n % 1461) * interval '1 day' + (n % 24) * interval '1 hour', 'A'
  FROM generate_series(1, :products) n;

-- Every seventh description is longer than the 60 characters the file keeps.
INSERT INTO quarv_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, codigo_unidade_medida)
SELECT n, 'VIR' || lpad(n::text, 6, '0'),
       CASE WHEN n % 7 = 0
            THEN 'BISCOITO RECHEADO SABOR ' || n || ' COM COBERTURA DE CHOCOLATE E AÇÚCAR MASCAVO PACOTE FAMÍLIA'
            ELSE 'PRODUTO VIRIVOVO ' || n || ' ' || (ARRAY['200G', '400G', '1KG', 'CX 12UN'])[1 + n % 4] END,
       100000 + n, (ARRAY['PCT', 'CX', 'UN', 'FD'])[1 + n % 4]
  FROM generate_series(1, :products) n;

INSERT INTO quarv_ven.produto_ean (sequencial_produto, codigo_empresa, padrao, codigo_ean)
SELECT n, 1, '13', '789' || lpad(n::text, 10, '0') FROM generate_series(1, :products) n WHERE n % 10 BETWEEN 3 AND 9
UNION ALL
SELECT n, 1, '14', '1789' || lpad(n::text, 10, '0') FROM generate_series(1, :products) n WHERE n % 10 IN (1, 2)
UNION ALL
-- a code of a standard the export ignores, beside a used one or alone
SELECT n, 1, '12', lpad(n::text, 12, '0') FROM generate_series(1, :products) n WHERE n % 25 = 0;

INSERT INTO quarv_ven.produto_neogrid (id_produto_neogrid, codigo_empresa, sequencial_produto, integracao_ativa)
SELECT nextval('quarv_ven.sq_produto_neogrid'), 1, n, CASE WHEN n % 50 = 0 THEN 0 ELSE 1 END
  FROM generate_series(1, :products) n
 ORDER BY n;

-- Stock: four movements before the period in the default warehouse (every
-- seventeenth product ends below zero, some keep a fraction), one within the
-- period and one in another warehouse, which the stock position leaves out.
INSERT INTO quarv_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data_movimento, quantidade)
SELECT 100000 + n, 1, timestamp '2024-02-29 18:00:00' - k * interval '9 days' - (n % 11) * interval '1 hour',
       CASE WHEN k = 1 THEN 500 + n % 300 + CASE WHEN n % 9 = 0 THEN 0.125 ELSE 0 END
            WHEN n % 17 = 0 THEN -(300 + n % 300)
            ELSE -(n % 90) END
  FROM generate_series(1, :products) n CROSS JOIN generate_series(1, 4) k
UNION ALL
SELECT 100000 + n, 1, timestamp '2024-03-10 08:00:00', 1000 FROM generate_series(1, :products) n
UNION ALL
SELECT 100000 + n, 2, timestamp '2024-01-10 08:00:00', 77 FROM generate_series(1, :products) n;

------------------------------------------------------------------------------
-- Representatives and customers
------------------------------------------------------------------------------

INSERT INTO quarv_fin.representante (codigo_representante, razao_social)
SELECT r, CASE WHEN r % 10 = 0
               THEN 'REPRESENTAÇÕES COMERCIAIS NÚMERO ' || r || ' LTDA ME EMPRESA DE PEQUENO PORTE'
               ELSE 'REPRESENTANTE ' || r END
  FROM generate_series(1, :representatives) r;

-- Every fifth customer a natural person (CPF); every ninety-seventh has the
-- separators and line breaks the points-of-sale file must clean.
INSERT INTO quarv_fin.cliente (codigo_cliente, tipo_pessoa, cgc, razao_social, nome_fantazia, uf, cidade, bairro,
                               endereco, numero, data_cadastro, contato)
SELECT c,
       CASE WHEN c % 5 = 0 THEN 'F' ELSE 'J' END,
       CASE WHEN c % 5 = 0
            THEN to_char(c, 'FM000"."000"."000') || '-' || lpad((c % 100)::text, 2, '0')
            ELSE to_char(c, 'FM00"."000"."000') || '/0001-' || lpad((c % 100)::text, 2, '0') END,
       CASE WHEN c % 97 = 0 THEN E'MERCADO ' || c || E'; FILIAL:\nCENTRO'
            WHEN c % 5 = 0 THEN 'CLIENTE PESSOA FÍSICA ' || c || ' DA SILVA DE OLIVEIRA SOUZA E ALBUQUERQUE CAVALCANTI'
            ELSE 'SUPERMERCADO ' || c || ' LTDA' END,
       'LOJA ' || c,
       'SP',
       (ARRAY['SÃO PAULO', 'CAMPINAS', 'SANTOS', 'OSASCO', 'GUARULHOS', 'SOROCABA'])[1 + c % 6],
       'BAIRRO ' || (c % 300),
       CASE WHEN c % 53 = 0 THEN NULL
            WHEN c % 97 = 0 THEN E'RUA XV DE NOVEMBRO; LOJA: ' || c || E'\nBLOCO B'
            ELSE 'AVENIDA DAS INDÚSTRIAS ' || (c % 1000) END,
       CASE WHEN c % 53 = 0 THEN NULL WHEN c % 13 = 0 THEN 'S/N' ELSE (c % 4000)::text END,
       timestamp '2015-01-01' + (c % 3000) * interval '1 day',
       CASE WHEN c % 11 = 0 THEN NULL
            WHEN c % 97 = 0 THEN E' COMPRAS: ' || c || E';\r\nramal 12 '
            ELSE 'CONTATO ' || c END
  FROM generate_series(1, :customers) c;

------------------------------------------------------------------------------
-- Invoices: sizes of one to seven items, as many invoices as the item count
-- takes (the last one cut to fit).
------------------------------------------------------------------------------

CREATE TEMPORARY TABLE gen_nota ON COMMIT DROP AS
SELECT n, inicio, least(tamanho, :items - inicio) AS itens
  FROM (SELECT n, tamanho, sum(tamanho) OVER (ORDER BY n) - tamanho AS inicio
          FROM (SELECT n, 1 + (n::bigint * 7919 + n / 7) % 7 AS tamanho
                  FROM generate_series(1, :items) n) s) s
 WHERE inicio < :items;

ALTER TABLE gen_nota
    ADD COLUMN devolucao boolean,
    ADD COLUMN categoria int,
    ADD COLUMN cliente int,
    ADD COLUMN emissao timestamp(0);
UPDATE gen_nota SET
    devolucao = (n % 50 = 7),
    categoria = CASE WHEN n % 40 = 0 THEN 4 WHEN n % 20 = 1 THEN 3 WHEN n % 14 = 2 THEN 2 ELSE 1 END,
    cliente = 1 + (n::bigint * 7907) % :customers,
    emissao = timestamp '2024-03-01' + (n % 30) * interval '1 day' + (7 + n % 12) * interval '1 hour'
              + (n % 60) * interval '1 minute';

-- The postal code of the customer's address, in the spellings the ERP holds;
-- every ninth invoice goes to the customer's second address.
INSERT INTO quarv_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, data_emissao, situacao, cep_dest)
SELECT n, 1, 100000 + n, emissao,
       CASE WHEN devolucao AND n % 1000 = 57 THEN 'C'
            WHEN NOT devolucao AND n % 100 = 3 THEN 'C'
            ELSE 'A' END,
       CASE WHEN n % 9 = 0 THEN lpad(((cliente * 53 + 11) % 100000)::text, 5, '0') || '-100'
            WHEN cliente % 3 = 0 THEN lpad(((cliente * 37) % 100000)::text, 5, '0') || '-000'
            WHEN cliente % 3 = 1 THEN substr(lpad(((cliente * 37) % 100000)::text, 5, '0'), 1, 2) || '.'
                                      || substr(lpad(((cliente * 37) % 100000)::text, 5, '0'), 3) || '-000'
            ELSE lpad(((cliente * 37) % 100000)::text, 5, '0') || ' 000' END
  FROM gen_nota;

-- One order per outgoing invoice, billed the day before the issue.
INSERT INTO quarv_ven.pedido (sequencial_pedido, codigo_representante, data_faturamento)
SELECT 1000000 + n, 1 + n % :representatives, date_trunc('day', emissao) - interval '1 day'
  FROM gen_nota WHERE NOT devolucao;

INSERT INTO quarv_mat.nota_saida (id_nota_fiscal, codigo_cliente, sequencial_categoria_pedido, sequencial_pedido)
SELECT n, cliente, categoria, 1000000 + n FROM gen_nota WHERE NOT devolucao;

-- Returns go back to orders of earlier sales (n - 7 and n - 5 are outgoing).
INSERT INTO quarv_mat.nota_entrada (sequencial_nota_entrada, id_nota_fiscal, codigo_cliente, sequencial_categoria_entrada)
SELECT 5000000 + n, n, cliente, 1 FROM gen_nota WHERE devolucao;
INSERT INTO quarv_ven.boletim_ocorrencia_dev (sequencial_nota_entrada, sequencial_pedido)
SELECT 5000000 + n, 1000000 + greatest(n - 7, 1) FROM gen_nota WHERE devolucao
UNION ALL
SELECT 5000000 + n, 1000000 + greatest(n - 5, 1) FROM gen_nota WHERE devolucao AND n % 150 = 107;

INSERT INTO quarv_nfe.item_nota (id_nota_fiscal, codigo_produto, quantidade, total_item, cfop)
SELECT g.n,
       'VIR' || lpad(p::text, 6, '0'),
       q,
       round(q * (1 + (p % 200) * 0.137), 4) + (g.n % 3) * 0.0045,
       CASE WHEN g.devolucao THEN 1202
            WHEN g.categoria = 4 THEN 5949 WHEN g.categoria = 3 THEN 5152 WHEN g.categoria = 2 THEN 5910
            ELSE 5102 END
  FROM gen_nota g
  CROSS JOIN LATERAL generate_series(1, g.itens) i
  CROSS JOIN LATERAL (SELECT 1 + ((g.n::bigint * 31 + i * 977) % :products) AS p,
                             (1 + (g.n * 13 + i * 5) % 48) + CASE WHEN (g.n + i) % 23 = 0 THEN 0.5 ELSE 0 END AS q) x;

COMMIT;

ANALYZE;

SELECT (SELECT count(*) FROM quarv_nfe.item_nota) AS invoice_items,
       (SELECT count(*) FROM quarv_nfe.nota_fiscal) AS invoices,
       (SELECT count(*) FROM quarv_fin.cliente) AS customers,
       (SELECT count(*) FROM quarv_ven.produto_neogrid) AS products;
