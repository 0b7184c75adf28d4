-- NeoGrid/Virivovo integration: removes from the ERP's Oracle database what
-- sql/oracle/install.sql adds: the two tables with their index, constraints
-- and grants, the two sequences and the three integration columns of
-- QUARV_FIS.EMPRESA (with their column grant). Twin of
-- sql/postgresql/uninstall.sql.
--
-- Every product list, every generation history and every company's
-- integration settings are lost: export them first if they may be wanted.
-- The tables go to the recycle bin (no PURGE), from where a DBA can still
-- bring them back with FLASHBACK TABLE ... TO BEFORE DROP, with their rows,
-- constraints and indexes (under BIN$... names); the sequences and the
-- columns cannot be brought back. Then run install.sql: it adds the columns
-- again (empty), keeps the restored index, makes the sequences past the
-- restored keys and grants again.
--
-- Who may run it: one session alters QUARV_FIS.EMPRESA and drops tables and
-- sequences in QUARV_VEN, so it takes a DBA, or a user holding ALTER ANY
-- TABLE, DROP ANY TABLE and DROP ANY SEQUENCE (plus SELECT ANY TABLE and
-- SELECT ANY SEQUENCE, so that the ALL_* views show it the objects). In
-- SQL*Plus or SQLcl:
--   sqlplus ADMIN_USER@SERVICE @sql/oracle/uninstall.sql
--
-- It can be run again: what is already gone is skipped. The first error
-- ends the run with a non-zero exit status.

WHENEVER SQLERROR EXIT FAILURE ROLLBACK
WHENEVER OSERROR EXIT FAILURE ROLLBACK
SET SERVEROUTPUT ON

-- As in install.sql: dropping the company table's columns waits up to five
-- minutes for the locks of the ERP's sessions instead of failing at once.
ALTER SESSION SET DDL_LOCK_TIMEOUT = 300;

DECLARE
    PROCEDURE drop_table(p_name VARCHAR2) IS
        v_count NUMBER;
    BEGIN
        SELECT COUNT(*) INTO v_count FROM ALL_TABLES
         WHERE OWNER = 'QUARV_VEN' AND TABLE_NAME = p_name;
        IF v_count > 0 THEN
            -- Its indexes, constraints and grants go with it.
            EXECUTE IMMEDIATE 'DROP TABLE QUARV_VEN.' || p_name;
            DBMS_OUTPUT.PUT_LINE('QUARV_VEN.' || p_name || ' dropped');
        ELSE
            DBMS_OUTPUT.PUT_LINE('QUARV_VEN.' || p_name || ' not there');
        END IF;
    END;
BEGIN
    drop_table('HISTORICO_NEOGRID');
    drop_table('PRODUTO_NEOGRID');
END;
/

DECLARE
    PROCEDURE drop_sequence(p_name VARCHAR2) IS
        v_count NUMBER;
    BEGIN
        SELECT COUNT(*) INTO v_count FROM ALL_SEQUENCES
         WHERE SEQUENCE_OWNER = 'QUARV_VEN' AND SEQUENCE_NAME = p_name;
        IF v_count > 0 THEN
            EXECUTE IMMEDIATE 'DROP SEQUENCE QUARV_VEN.' || p_name;
            DBMS_OUTPUT.PUT_LINE('QUARV_VEN.' || p_name || ' dropped');
        ELSE
            DBMS_OUTPUT.PUT_LINE('QUARV_VEN.' || p_name || ' not there');
        END IF;
    END;
BEGIN
    drop_sequence('SQ_HISTORICO_NEOGRID');
    drop_sequence('SQ_PRODUTO_NEOGRID');
END;
/

DECLARE
    PROCEDURE drop_column(p_column VARCHAR2) IS
        v_count NUMBER;
    BEGIN
        SELECT COUNT(*) INTO v_count FROM ALL_TAB_COLUMNS
         WHERE OWNER = 'QUARV_FIS' AND TABLE_NAME = 'EMPRESA' AND COLUMN_NAME = p_column;
        IF v_count > 0 THEN
            -- The column grant of QUARV_USER goes with it.
            EXECUTE IMMEDIATE 'ALTER TABLE QUARV_FIS.EMPRESA DROP (' || p_column || ')';
            DBMS_OUTPUT.PUT_LINE('QUARV_FIS.EMPRESA.' || p_column || ' dropped');
        ELSE
            DBMS_OUTPUT.PUT_LINE('QUARV_FIS.EMPRESA.' || p_column || ' not there');
        END IF;
    END;
BEGIN
    drop_column('INTEGRACAO_NEOGRID_FORNEC');
    drop_column('INTEGRACAO_NEOGRID_CAMINHO');
    drop_column('UTILIZA_INTEGRACAO_NEOGRID');
END;
/

EXIT
