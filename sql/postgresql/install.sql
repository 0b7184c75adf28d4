-- NeoGrid/Virivovo integration: the module's own objects on a PostgreSQL ERP
-- database (the test ERP of testerp/erp.sql, or the demo). Twin of
-- sql/oracle/install.sql; sql/postgresql/uninstall.sql removes what it adds.
-- Run as the owner of the ERP schemas (or a superuser):
--   psql -v ON_ERROR_STOP=1 -f sql/postgresql/install.sql
-- It can be run again: each object that is already there is skipped
-- (whatever its definition), and the grants are repeated. It runs in one
-- transaction, so a run that fails leaves nothing half-made.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;

BEGIN;

-- Each company's integration settings live on the ERP's company row.
ALTER TABLE quarv_fis.empresa
    ADD COLUMN IF NOT EXISTS utiliza_integracao_neogrid numeric(1),     -- 1 active; 0 or null inactive
    ADD COLUMN IF NOT EXISTS integracao_neogrid_caminho varchar(255),   -- folder receiving the files
    ADD COLUMN IF NOT EXISTS integracao_neogrid_fornec  numeric(10);    -- quarv_mat.fornecedor.codigo_fornecedor

-- Products taking part, per company. The detail screen names no key field,
-- so the data-access layer finds the rows by this primary key.
CREATE TABLE IF NOT EXISTS quarv_ven.produto_neogrid (
    id_produto_neogrid numeric(10) NOT NULL,
    codigo_empresa     numeric(10) NOT NULL,
    sequencial_produto numeric(10) NOT NULL,
    integracao_ativa   numeric(1)  NOT NULL DEFAULT 1,
    CONSTRAINT pk_produto_neogrid PRIMARY KEY (id_produto_neogrid),
    CONSTRAINT uk_produto_neogrid UNIQUE (codigo_empresa, sequencial_produto),
    CONSTRAINT ck_produto_neogrid_ativa CHECK (integracao_ativa IN (0, 1))
);

-- One row per company and generation, written once.
CREATE TABLE IF NOT EXISTS quarv_ven.historico_neogrid (
    id_historico_neogrid numeric(10)  NOT NULL,
    data_integracao      timestamp(0),
    codigo_empresa       numeric(10),
    data_inicial         timestamp(0),
    data_final           timestamp(0),
    automatico           numeric(1),
    caminho_arquivos     varchar(255),
    mensagem_integracao  text,          -- null when every file was written
    CONSTRAINT pk_historico_neogrid PRIMARY KEY (id_historico_neogrid)
);
CREATE INDEX IF NOT EXISTS ix_historico_neogrid_empresa
    ON quarv_ven.historico_neogrid (codigo_empresa, data_integracao);

-- Row identifiers of the two tables.
CREATE SEQUENCE IF NOT EXISTS quarv_ven.sq_produto_neogrid START WITH 1 INCREMENT BY 1;
CREATE SEQUENCE IF NOT EXISTS quarv_ven.sq_historico_neogrid START WITH 1 INCREMENT BY 1;

-- The module works through the role enabled after each connect. A grant
-- that is already there is granted again without error.
GRANT SELECT, INSERT, UPDATE, DELETE ON quarv_ven.produto_neogrid TO quarv_user;
GRANT SELECT, INSERT, UPDATE, DELETE ON quarv_ven.historico_neogrid TO quarv_user;
GRANT USAGE, SELECT ON SEQUENCE quarv_ven.sq_produto_neogrid TO quarv_user;
GRANT USAGE, SELECT ON SEQUENCE quarv_ven.sq_historico_neogrid TO quarv_user;
-- The console writes the company row's changed integration columns only; the
-- role may already update the whole table, in which case this adds nothing.
GRANT UPDATE (utiliza_integracao_neogrid, integracao_neogrid_caminho, integracao_neogrid_fornec)
    ON quarv_fis.empresa TO quarv_user;

COMMIT;
