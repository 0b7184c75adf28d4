-- NeoGrid/Virivovo integration: the module's own objects on a PostgreSQL ERP
-- database (the test ERP of testerp/erp.sql, or the demo). Twin of
-- sql/oracle/install.sql; sql/postgresql/uninstall.sql removes what it adds.
-- Run as the owner of the ERP schemas (or a superuser):
--   psql -v ON_ERROR_STOP=1 -f sql/postgresql/install.sql
-- It can be run again: each object that is already there is skipped
-- (whatever its definition; the index by its table and columns, not by its
-- name), each sequence is made or moved past its table's highest key, and
-- the grants are repeated. It runs in one transaction, so a run that fails
-- leaves nothing half-made, and psql ends it with a non-zero status.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
-- As DDL_LOCK_TIMEOUT on Oracle: wait up to five minutes for a lock on the
-- ERP's busy company table, then fail rather than hang.
SET lock_timeout = '300s';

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

-- The history's index, looked up by its table and columns as the Oracle twin
-- does (there a table brought back from the recycle bin keeps its index
-- under another name, and a second index on the same columns is refused).
DO $$
BEGIN
    IF NOT EXISTS (
        SELECT 1
          FROM pg_index i
         WHERE i.indrelid = 'quarv_ven.historico_neogrid'::regclass
           AND string_to_array(i.indkey::text, ' ')::int2[] = ARRAY(
                   SELECT a.attnum
                     FROM unnest(ARRAY['codigo_empresa', 'data_integracao']) WITH ORDINALITY AS c(name, position)
                     JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attname = c.name
                    ORDER BY c.position)::int2[]) THEN
        CREATE INDEX ix_historico_neogrid_empresa
            ON quarv_ven.historico_neogrid (codigo_empresa, data_integracao);
    END IF;
END
$$;

-- Row identifiers of the two tables. A sequence never hands out a key its
-- table already holds: one made anew while its table kept its rows, or one
-- behind the table's highest key, is moved past it.
CREATE SEQUENCE IF NOT EXISTS quarv_ven.sq_produto_neogrid START WITH 1 INCREMENT BY 1;
CREATE SEQUENCE IF NOT EXISTS quarv_ven.sq_historico_neogrid START WITH 1 INCREMENT BY 1;
DO $$
DECLARE
    r record;
    v_max numeric;
    v_next numeric;
BEGIN
    FOR r IN SELECT * FROM (VALUES ('sq_produto_neogrid', 'produto_neogrid', 'id_produto_neogrid'),
                                   ('sq_historico_neogrid', 'historico_neogrid', 'id_historico_neogrid'))
                            AS s(sequence_name, table_name, column_name) LOOP
        EXECUTE format('SELECT max(%I) FROM quarv_ven.%I', r.column_name, r.table_name) INTO v_max;
        EXECUTE format('SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM quarv_ven.%I',
                       r.sequence_name) INTO v_next;
        IF v_max >= v_next THEN
            PERFORM setval(format('quarv_ven.%I', r.sequence_name), v_max::bigint);
        END IF;
    END LOOP;
END
$$;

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
