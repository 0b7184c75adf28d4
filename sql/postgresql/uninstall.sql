-- NeoGrid/Virivovo integration: removes from a PostgreSQL ERP database what
-- sql/postgresql/install.sql adds: the two tables with their index,
-- constraints and grants, the two sequences and the three integration
-- columns of quarv_fis.empresa (with their column grant). Twin of
-- sql/oracle/uninstall.sql. Every product list, generation history and
-- company integration setting is lost.
-- Run as the owner of the ERP schemas (or a superuser):
--   psql -v ON_ERROR_STOP=1 -f sql/postgresql/uninstall.sql
-- It can be run again: what is already gone is skipped. It runs in one
-- transaction.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
SET lock_timeout = '300s';

BEGIN;

-- Their indexes, constraints and grants go with them.
DROP TABLE IF EXISTS quarv_ven.historico_neogrid;
DROP TABLE IF EXISTS quarv_ven.produto_neogrid;

DROP SEQUENCE IF EXISTS quarv_ven.sq_historico_neogrid;
DROP SEQUENCE IF EXISTS quarv_ven.sq_produto_neogrid;

-- The column grant of quarv_user goes with the columns.
ALTER TABLE quarv_fis.empresa
    DROP COLUMN IF EXISTS integracao_neogrid_fornec,
    DROP COLUMN IF EXISTS integracao_neogrid_caminho,
    DROP COLUMN IF EXISTS utiliza_integracao_neogrid;

COMMIT;
