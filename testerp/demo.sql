-- Demo data for the NeoGrid/Virivovo module: a small distributor with four
-- companies, loaded into a fresh test ERP after testerp/erp.sql and
-- sql/postgresql/install.sql, as the superuser:
--
--   psql -v ON_ERROR_STOP=1 -v output_dir=/path/to/folder [-v login_user=neogrid] -f testerp/demo.sql
--
-- output_dir is the folder every company exports to (it must exist: the export
-- never creates it); the file names start with the company code, so the
-- companies do not overwrite each other. login_user (default neogrid) may see
-- every company in the console. The demo period is March 2024:
--
--   neogrid-export --settings FILE --company 0 --from 2024-03-01 --to 2024-03-31 --summary
--
-- Company 1  Matriz: integration active, eight products (one inactive in the
--            list), most of the movements: sales, bonuses, transfers, a
--            cancelled invoice, returns (one reached through two return
--            reports), customers with ";", ":" and line breaks, negative stock.
-- Company 2  Campinas: integration active, four products, a few sales.
-- Company 3  Santos: products, but the integration is off (no header lines,
--            site status I).
-- Company 4  Sorocaba: integration active without products: not exported.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;

\if :{?output_dir}
\else
DO $$ BEGIN RAISE EXCEPTION 'demo.sql: run psql with -v output_dir=FOLDER'; END $$;
\endif
\if :{?login_user}
\else
\set login_user neogrid
\endif

BEGIN;

INSERT INTO quarv_ven.entidade (id_entidade, ativa) VALUES
    (1, 1), (2, 0), (3, 1);

-- Virivovo is the manufacturer reported on; Aurora's entity is inactive, so the
-- detail screen refuses it as the integration's supplier.
INSERT INTO quarv_mat.fornecedor (codigo_fornecedor, cgc, razao_social, id_entidade) VALUES
    (900, '61.234.567/0001-08', 'VIRIVOVO ALIMENTOS S.A.', 1),
    (901, '33.444.555/0001-12', 'BISCOITOS AURORA LTDA', 2),
    (902, '22.111.000/0001-33', 'LATICÍNIOS SERRA AZUL S.A.', 3);

INSERT INTO quarv_fis.empresa (codigo_empresa, cgc, razao_social, nome_fantasia, uf, cidade, bairro, cep,
                               utiliza_integracao_neogrid, integracao_neogrid_caminho, integracao_neogrid_fornec) VALUES
    (1, '10.100.200/0001-30', 'DISTRIBUIDORA PAULISTA DE ALIMENTOS E BEBIDAS LTDA - MATRIZ', 'DPA MATRIZ',
     'SP', 'SÃO PAULO', 'VILA LEOPOLDINA', '05.311-000', 1, :'output_dir', 900),
    (2, '10.100.200/0002-11', 'DISTRIBUIDORA PAULISTA DE ALIMENTOS E BEBIDAS LTDA - CAMPINAS', 'DPA CAMPINAS',
     'SP', 'CAMPINAS', 'JARDIM DO TREVO', '13.030-000', 1, :'output_dir', 900),
    (3, '10.100.200/0003-00', 'DISTRIBUIDORA PAULISTA DE ALIMENTOS E BEBIDAS LTDA - SANTOS', 'DPA SANTOS',
     'SP', 'SANTOS', 'PAQUETÁ', '11.015-000', 0, :'output_dir', 900),
    (4, '10.100.200/0004-93', 'DISTRIBUIDORA PAULISTA DE ALIMENTOS E BEBIDAS LTDA - SOROCABA', 'DPA SOROCABA',
     'SP', 'SOROCABA', 'ÉDEN', '18.103-000', 1, :'output_dir', 900);

INSERT INTO quarv_ven.parametros (codigo_empresa, almoxarifado_padrao) VALUES
    (1, 1), (2, 2), (3, 3), (4, 4);

INSERT INTO quarv.usuario_empresa (usuario, codigo_empresa)
SELECT :'login_user', c FROM generate_series(1, 4) c;

INSERT INTO quarv_mat.familia (codigo_familia, nome) VALUES
    (10, 'BISCOITOS'), (11, 'ROSQUINHAS'), (12, 'WAFERS'), (20, 'LATICÍNIOS');

INSERT INTO quarv_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES
    ('PCT', 'PACOTE'), ('CX', 'CAIXA'), ('UN', 'UNIDADE'), ('FD', 'FARDO');

-- Material 1012 is blocked ('B'): the detail screen does not offer its product.
INSERT INTO quarv_mat.material (codigo_material, codigo_familia, data_alteracao, situacao) VALUES
    (1001, 10, '2023-05-17 10:30:00', 'A'),
    (1002, 10, '2023-08-02 09:00:00', 'A'),
    (1003, 11, '2022-12-01 00:00:00', 'A'),
    (1004, 11, NULL, 'A'),
    (1005, 12, '2024-01-15 16:45:00', 'A'),
    (1006, 12, '2024-02-20 11:10:00', 'A'),
    (1007, 10, '2023-11-30 08:00:00', 'A'),
    (1008, 10, '2023-03-03 03:03:03', 'A'),
    (1009, 20, '2023-07-07 07:07:07', 'A'),
    (1010, 20, '2023-07-07 07:07:07', 'A'),
    (1011, 10, '2023-09-09 09:09:09', 'A'),
    (1012, 10, '2021-01-01 00:00:00', 'B');

INSERT INTO quarv_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, codigo_unidade_medida) VALUES
    (101, 'VIR001', 'BISCOITO RECHEADO SABOR CHOCOLATE COM AVELÃ E AÇÚCAR MASCAVO PACOTE FAMÍLIA 400G', 1001, 'PCT'),
    (102, 'VIR002', 'BISCOITO MAISENA 200G', 1002, 'PCT'),
    (103, 'VIR003', 'ROSQUINHA DE COCO 300G', 1003, 'PCT'),
    (104, 'VIR004', 'ROSQUINHA DE LEITE 300G', 1004, 'PCT'),
    (105, 'VIR005', 'WAFER MORANGO 140G', 1005, 'CX'),
    (106, 'VIR006', 'WAFER CHOCOLATE 140G', 1006, 'CX'),
    (107, 'VIR007', 'BISCOITO CREAM CRACKER 400G', 1007, 'FD'),
    (108, 'VIR008', 'BISCOITO ÁGUA E SAL 400G', 1008, 'FD'),
    (109, 'SER001', 'IOGURTE NATURAL 170G', 1009, 'UN'),
    (110, 'SER002', 'QUEIJO MINAS FRESCAL 500G', 1010, 'UN'),
    (111, 'VIR009', 'BISCOITO AMANTEIGADO 330G', 1011, 'PCT'),
    (112, 'VIR010', 'BISCOITO FORA DE LINHA', 1012, 'PCT');

-- Bar codes of standards 13 and 14 and one of an unused standard; VIR004 and
-- VIR007 have none in company 1 and are written with their product codes.
INSERT INTO quarv_ven.produto_ean (sequencial_produto, codigo_empresa, padrao, codigo_ean) VALUES
    (101, 1, '13', '7891234567895'),
    (102, 1, '13', '7891234567901'),
    (103, 1, '14', '17891234567919'),
    (105, 1, '13', '7891234567925'),
    (106, 1, '14', '17891234567933'),
    (106, 1, '12', '000000000106'),
    (108, 1, '13', '7891234567949'),
    (101, 2, '13', '7891234567895'),
    (103, 2, '13', '7891234567918'),
    (105, 3, '14', '17891234567926');

INSERT INTO quarv_ven.produto_neogrid (id_produto_neogrid, codigo_empresa, sequencial_produto, integracao_ativa)
SELECT nextval('quarv_ven.sq_produto_neogrid'), l.empresa, l.produto, l.ativa
  FROM (VALUES (1, 101, 1), (1, 102, 1), (1, 103, 1), (1, 104, 1), (1, 105, 1), (1, 106, 0), (1, 107, 1), (1, 108, 1),
               (2, 101, 1), (2, 103, 1), (2, 105, 1), (2, 107, 1),
               (3, 101, 1), (3, 105, 1), (3, 108, 1)) AS l (empresa, produto, ativa)
 ORDER BY l.empresa, l.produto;

-- Opening stock at the end of February 2024 per warehouse; VIR002 and VIR008
-- of the Matriz went below zero (written as 0), VIR003 keeps a fraction.
INSERT INTO quarv_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data_movimento, quantidade) VALUES
    (1001, 1, '2024-01-10 08:00:00', 480),
    (1001, 1, '2024-02-20 15:00:00', -133),
    (1002, 1, '2024-02-01 08:00:00', 20),
    (1002, 1, '2024-02-28 17:30:00', -26.5),
    (1003, 1, '2024-02-05 10:00:00', 75.125),
    (1004, 1, '2024-01-31 09:00:00', 12),
    (1005, 1, '2024-02-29 23:59:59', 300),
    (1006, 1, '2024-02-10 10:00:00', 42),
    (1007, 1, '2024-02-12 10:00:00', 210),
    (1008, 1, '2024-02-12 10:00:00', -4),
    (1001, 1, '2024-03-05 08:00:00', 1000),   -- within the period: not in the opening stock
    (1001, 2, '2024-02-01 08:00:00', 150),
    (1003, 2, '2024-02-01 08:00:00', 64.5),
    (1005, 2, '2024-02-01 08:00:00', 90),
    (1007, 2, '2024-02-01 08:00:00', 36),
    (1001, 3, '2024-02-01 08:00:00', 18),
    (1005, 3, '2024-02-01 08:00:00', -3),
    (1008, 3, '2024-02-01 08:00:00', 55);

INSERT INTO quarv_fin.representante (codigo_representante, razao_social) VALUES
    (11, 'ANTONIO CARLOS DE OLIVEIRA'),
    (12, 'BEATRIZ REPRESENTAÇÕES COMERCIAIS LTDA ME EMPRESA DE PEQUENO PORTE'),
    (13, 'CARLOS EDUARDO MENDES'),
    (14, 'DANIELA FERRAZ REPRESENTAÇÕES'),
    (9, 'ZULEIDE APARECIDA');

-- Customers; some with ";", ":" and line breaks in name, address and contact.
INSERT INTO quarv_fin.cliente (codigo_cliente, tipo_pessoa, cgc, razao_social, nome_fantazia, uf, cidade, bairro,
                               endereco, numero, data_cadastro, contato) VALUES
    (501, 'J', '44.555.666/0001-77', 'MERCADO BOM PREÇO; FILIAL: CENTRO', 'BOM PREÇO', 'SP', 'SÃO PAULO', 'LAPA',
     'RUA XV DE NOVEMBRO; LOJA: 2', '1500', '2020-03-15 14:22:00', E' Joao: Silva;\r\nCompras '),
    (502, 'F', '123.456.789-09', 'MARIA APARECIDA DOS SANTOS OLIVEIRA DE SOUZA E ALBUQUERQUE CAVALCANTI',
     'MERCEARIA DA MARIA APARECIDA DOS SANTOS OLIVEIRA DE SOUZA E FILHOS', 'SP', 'OSASCO', 'JARDIM ALVORADA',
     NULL, NULL, '2021-07-01 00:00:00', 'MARIA'),
    (503, 'J', '12.345.678/0001-95', 'ATACADO TRÊS IRMÃOS', 'TRÊS IRMÃOS', 'SP', 'GUARULHOS', 'DISTRITO INDUSTRIAL',
     'AVENIDA DAS INDÚSTRIAS', 'S/N', '2019-11-30 09:00:00', 'PEDRO'),
    (504, 'J', '98.765.432/0001-10', E'SUPERMERCADOS\nUNIÃO LTDA', 'UNIÃO', 'SP', 'SÃO PAULO', 'MOOCA',
     E'RUA DA MOOCA: 2300;\nBLOCO B', '2300', '2018-05-20 10:00:00', E'CAROLINA: compras;\r\nramal 12'),
    (505, 'J', '55.444.333/0001-22', 'PADARIA PÃO DOURADO', 'PÃO DOURADO', 'SP', 'CAMPINAS', 'CAMBUÍ',
     'RUA COELHO NETO', '45', '2022-02-02 00:00:00', 'RICARDO (GERENTE)'),
    (506, 'J', '66.777.888/0001-44', 'EMPÓRIO CAMPINEIRO LTDA', 'EMPÓRIO', 'SP', 'CAMPINAS', 'TAQUARAL',
     'AVENIDA HEITOR PENTEADO', '1200', '2021-10-10 00:00:00', NULL),
    (507, 'F', '987.654.321-00', 'JOSÉ DA SILVA', 'MERCADINHO DO ZÉ', 'SP', 'SANTOS', 'GONZAGA',
     'RUA SÃO PAULO', '12', '2023-01-05 00:00:00', 'ZÉ'),
    (508, 'J', '11.999.888/0001-55', 'REDE LITORAL DE SUPERMERCADOS S.A.', 'REDE LITORAL', 'SP', 'SANTOS', 'PONTA DA PRAIA',
     'AVENIDA ALMIRANTE SALDANHA DA GAMA', '89', '2017-06-30 00:00:00', 'COMPRAS: LUCIANA');

INSERT INTO quarv_ven.categoria_pedido (sequencial_categoria_pedido, operacao) VALUES
    (1, 'V'), (2, 'B'), (3, 'O'), (4, 'X');

INSERT INTO quarv_mat.categoria_nota_entrada (sequencial_categoria_entrada) VALUES (1);

-- Sales of March 2024, generated: one order and one invoice per sale, one to
-- three items each. Company 1 takes invoices 1 to 48, company 2 49 to 60,
-- company 3 61 to 68; the billing date is the day before the issue date.
INSERT INTO quarv_ven.pedido (sequencial_pedido, codigo_representante, data_faturamento)
SELECT 10000 + n, (ARRAY[11, 12, 13, 14, 9])[1 + n % 5],
       timestamp '2024-03-01' + ((n * 7) % 31) * interval '1 day' - interval '1 day'
  FROM generate_series(1, 68) n;

INSERT INTO quarv_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, data_emissao, situacao, cep_dest)
SELECT n,
       CASE WHEN n <= 48 THEN 1 WHEN n <= 60 THEN 2 ELSE 3 END,
       100000 + n,
       timestamp '2024-03-01' + ((n * 7) % 31) * interval '1 day' + (n % 9) * interval '1 hour',
       'A',
       -- each customer's address; Atacado Três Irmãos (503) is also invoiced
       -- to a second one, so it has two points-of-sale lines
       CASE WHEN n <= 48 AND n % 8 = 6 THEN '07190-010'
            WHEN n <= 48 THEN (ARRAY['03104-000', '06010-100', '07 190 000', '05.311-000'])[1 + n % 4]
            WHEN n <= 60 THEN (ARRAY['13.024-000', '13087-000'])[1 + n % 2]
            ELSE (ARRAY['11060-001', '11030-100'])[1 + n % 2] END
  FROM generate_series(1, 68) n;

INSERT INTO quarv_mat.nota_saida (id_nota_fiscal, codigo_cliente, sequencial_categoria_pedido, sequencial_pedido)
SELECT n,
       CASE WHEN n <= 48 THEN (ARRAY[501, 502, 503, 504])[1 + n % 4]
            WHEN n <= 60 THEN (ARRAY[505, 506])[1 + n % 2]
            ELSE (ARRAY[507, 508])[1 + n % 2] END,
       -- mostly sales; every seventh a bonus, every eleventh a transfer
       CASE WHEN n % 11 = 0 THEN 3 WHEN n % 7 = 0 THEN 2 ELSE 1 END,
       10000 + n
  FROM generate_series(1, 68) n;

INSERT INTO quarv_nfe.item_nota (id_nota_fiscal, codigo_produto, quantidade, total_item, cfop)
SELECT n,
       p.codigo,
       1 + (n * 13 + i * 5) % 24,
       round((1 + (n * 13 + i * 5) % 24) * p.preco, 3) + (n % 3) * 0.004,
       CASE WHEN n % 11 = 0 THEN 5152 WHEN n % 7 = 0 THEN 5910 ELSE 5102 END
  FROM generate_series(1, 68) n
  CROSS JOIN generate_series(1, 3) i
  JOIN LATERAL (
        SELECT c.codigo, c.preco
          FROM (VALUES (0, 'VIR001', 8.79), (1, 'VIR002', 3.45), (2, 'VIR003', 5.199), (3, 'VIR004', 5.10),
                       (4, 'VIR005', 2.875), (5, 'VIR006', 2.875), (6, 'VIR007', 4.35), (7, 'VIR008', 4.10),
                       (8, 'SER001', 2.99)) AS c (k, codigo, preco)
         WHERE c.k = (n * 3 + i * 2) % 9) p ON true
 WHERE i <= 1 + n % 3;

-- A cancelled sale and an invoice outside the operations the export takes.
UPDATE quarv_nfe.nota_fiscal SET situacao = 'C' WHERE id_nota_fiscal = 5;
UPDATE quarv_mat.nota_saida SET sequencial_categoria_pedido = 4 WHERE id_nota_fiscal = 6;

-- Customer returns of company 1. Note 801 is reached through two return
-- reports (the same items returned against two orders): written once, with
-- the greatest representative text. Note 803 was cancelled: not written.
INSERT INTO quarv_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, data_emissao, situacao, cep_dest) VALUES
    (201, 1, 200001, '2024-03-18 16:40:00', 'A', '07 190 000'),
    (202, 1, 200002, '2024-03-25 10:00:00', 'A', '03104-000'),
    (203, 1, 200003, '2024-03-26 10:00:00', 'C', '03104-000');
INSERT INTO quarv_mat.nota_entrada (sequencial_nota_entrada, id_nota_fiscal, codigo_cliente, sequencial_categoria_entrada) VALUES
    (801, 201, 503, 1),
    (802, 202, 501, 1),
    (803, 203, 501, 1);
INSERT INTO quarv_ven.boletim_ocorrencia_dev (sequencial_nota_entrada, sequencial_pedido) VALUES
    (801, 10003), (801, 10011), (802, 10004), (803, 10004);
INSERT INTO quarv_nfe.item_nota (id_nota_fiscal, codigo_produto, quantidade, total_item, cfop) VALUES
    (201, 'VIR001', 2, 17.58, 1202),
    (201, 'VIR003', 1.5, 7.7985, 1202),
    (202, 'VIR005', 6, 17.25, 1202),
    (203, 'VIR001', 1, 8.79, 1202);

COMMIT;
