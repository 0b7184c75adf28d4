-- NeoGrid/Virivovo integration: the module's own objects on the ERP's Oracle
-- database. Twin of sql/postgresql/install.sql; sql/oracle/uninstall.sql
-- removes what it adds.
--
-- Who may run it: one session alters QUARV_FIS.EMPRESA and grants on it,
-- and creates tables, an index and sequences in QUARV_VEN and grants on
-- them, so it takes a DBA, or a user holding ALTER ANY TABLE, CREATE ANY
-- TABLE, CREATE ANY INDEX, CREATE ANY SEQUENCE, ALTER ANY SEQUENCE and GRANT
-- ANY OBJECT PRIVILEGE (plus SELECT ANY TABLE and SELECT ANY SEQUENCE, so
-- that the ALL_* views show it the objects already there and it can read
-- the tables' highest keys). QUARV_VEN needs a quota on its default
-- tablespace: with deferred segment creation a missing quota shows only at
-- the first row, which neogrid-export --check inserts (and rolls back). Its
-- DDL waits up to five minutes for the locks of sessions working on the
-- company table (DDL_LOCK_TIMEOUT), so it can run while the ERP is in use.
-- In SQL*Plus or SQLcl:
--   sqlplus ADMIN_USER@SERVICE @sql/oracle/install.sql
--
-- It can be run again, also after a run that stopped half-way and after
-- uninstall.sql followed by FLASHBACK TABLE ... TO BEFORE DROP: each step
-- looks for its object in the ALL_* views first and skips it when it is
-- there (whatever its definition; the index by its table and columns, not by
-- its name), each sequence is made or moved past its table's highest key,
-- and the grants are repeated. The first error ends the run with a non-zero
-- exit status (SQL*Plus prints the error; the status is not its code, which
-- Unix would take modulo 256: ORA-01536 would exit 0).

WHENEVER SQLERROR EXIT FAILURE ROLLBACK
WHENEVER OSERROR EXIT FAILURE ROLLBACK
SET SERVEROUTPUT ON

-- The company table is the ERP's busiest: ALTER TABLE ... ADD needs a moment
-- when no transaction holds a lock on it, and by default Oracle does not
-- wait for one (ORA-00054 at the first row lock of any workstation). Each DDL
-- statement of this session waits up to five minutes for its lock instead.
ALTER SESSION SET DDL_LOCK_TIMEOUT = 300;

-- Each company's integration settings live on the ERP's company row.
DECLARE
    PROCEDURE add_column(p_column VARCHAR2, p_type VARCHAR2) IS
        v_count NUMBER;
    BEGIN
        SELECT COUNT(*) INTO v_count FROM ALL_TAB_COLUMNS
         WHERE OWNER = 'QUARV_FIS' AND TABLE_NAME = 'EMPRESA' AND COLUMN_NAME = p_column;
        IF v_count = 0 THEN
            EXECUTE IMMEDIATE 'ALTER TABLE QUARV_FIS.EMPRESA ADD (' || p_column || ' ' || p_type || ')';
            DBMS_OUTPUT.PUT_LINE('QUARV_FIS.EMPRESA.' || p_column || ' added');
        ELSE
            DBMS_OUTPUT.PUT_LINE('QUARV_FIS.EMPRESA.' || p_column || ' already there');
        END IF;
    END;
BEGIN
    add_column('UTILIZA_INTEGRACAO_NEOGRID', 'NUMBER(1)');      -- 1 active; 0 or null inactive
    add_column('INTEGRACAO_NEOGRID_CAMINHO', 'VARCHAR2(255)');  -- folder receiving the files
    add_column('INTEGRACAO_NEOGRID_FORNEC', 'NUMBER(10)');      -- QUARV_MAT.FORNECEDOR.CODIGO_FORNECEDOR
END;
/

-- Products taking part, per company. The detail screen names no key field,
-- so the data-access layer finds the rows by this primary key.
DECLARE
    v_count NUMBER;
BEGIN
    SELECT COUNT(*) INTO v_count FROM ALL_TABLES
     WHERE OWNER = 'QUARV_VEN' AND TABLE_NAME = 'PRODUTO_NEOGRID';
    IF v_count = 0 THEN
        EXECUTE IMMEDIATE q'[
CREATE TABLE QUARV_VEN.PRODUTO_NEOGRID (
    ID_PRODUTO_NEOGRID NUMBER(10)          NOT NULL,
    CODIGO_EMPRESA     NUMBER(10)          NOT NULL,
    SEQUENCIAL_PRODUTO NUMBER(10)          NOT NULL,
    INTEGRACAO_ATIVA   NUMBER(1) DEFAULT 1 NOT NULL,
    CONSTRAINT PK_PRODUTO_NEOGRID PRIMARY KEY (ID_PRODUTO_NEOGRID),
    CONSTRAINT UK_PRODUTO_NEOGRID UNIQUE (CODIGO_EMPRESA, SEQUENCIAL_PRODUTO),
    CONSTRAINT CK_PRODUTO_NEOGRID_ATIVA CHECK (INTEGRACAO_ATIVA IN (0, 1))
)]';
        DBMS_OUTPUT.PUT_LINE('QUARV_VEN.PRODUTO_NEOGRID created');
    ELSE
        DBMS_OUTPUT.PUT_LINE('QUARV_VEN.PRODUTO_NEOGRID already there');
    END IF;
END;
/

-- One row per company and generation, written once.
DECLARE
    v_count NUMBER;
BEGIN
    SELECT COUNT(*) INTO v_count FROM ALL_TABLES
     WHERE OWNER = 'QUARV_VEN' AND TABLE_NAME = 'HISTORICO_NEOGRID';
    IF v_count = 0 THEN
        EXECUTE IMMEDIATE q'[
CREATE TABLE QUARV_VEN.HISTORICO_NEOGRID (
    ID_HISTORICO_NEOGRID NUMBER(10)    NOT NULL,
    DATA_INTEGRACAO      DATE,
    CODIGO_EMPRESA       NUMBER(10),
    DATA_INICIAL         DATE,
    DATA_FINAL           DATE,
    AUTOMATICO           NUMBER(1),
    CAMINHO_ARQUIVOS     VARCHAR2(255),
    MENSAGEM_INTEGRACAO  CLOB,
    CONSTRAINT PK_HISTORICO_NEOGRID PRIMARY KEY (ID_HISTORICO_NEOGRID)
)]';
        DBMS_OUTPUT.PUT_LINE('QUARV_VEN.HISTORICO_NEOGRID created');
    ELSE
        DBMS_OUTPUT.PUT_LINE('QUARV_VEN.HISTORICO_NEOGRID already there');
    END IF;
    -- MENSAGEM_INTEGRACAO is null when every file was written.

    -- The index is looked up by its table and columns, not by its name: a
    -- table brought back with FLASHBACK TABLE keeps its indexes under
    -- BIN$... names, and Oracle refuses a second index on the same columns
    -- (ORA-01408).
    SELECT COUNT(*) INTO v_count FROM (
        SELECT INDEX_OWNER, INDEX_NAME FROM ALL_IND_COLUMNS
         WHERE TABLE_OWNER = 'QUARV_VEN' AND TABLE_NAME = 'HISTORICO_NEOGRID'
         GROUP BY INDEX_OWNER, INDEX_NAME
        HAVING COUNT(*) = 2
           AND MAX(CASE WHEN COLUMN_POSITION = 1 THEN COLUMN_NAME END) = 'CODIGO_EMPRESA'
           AND MAX(CASE WHEN COLUMN_POSITION = 2 THEN COLUMN_NAME END) = 'DATA_INTEGRACAO');
    IF v_count = 0 THEN
        EXECUTE IMMEDIATE 'CREATE INDEX QUARV_VEN.IX_HISTORICO_NEOGRID_EMPRESA '
                       || 'ON QUARV_VEN.HISTORICO_NEOGRID (CODIGO_EMPRESA, DATA_INTEGRACAO)';
        DBMS_OUTPUT.PUT_LINE('QUARV_VEN.IX_HISTORICO_NEOGRID_EMPRESA created');
    ELSE
        DBMS_OUTPUT.PUT_LINE('index of QUARV_VEN.HISTORICO_NEOGRID (CODIGO_EMPRESA, DATA_INTEGRACAO) already there');
    END IF;
END;
/

-- Row identifiers of the two tables. A sequence never hands out a key its
-- table already holds: one made anew (dropped while its table was kept, or
-- after FLASHBACK TABLE, which brings tables back but not sequences) starts
-- past the table's highest key, and one that is there but behind that key
-- is moved past it (Oracle 11g has no ALTER SEQUENCE ... RESTART: one step
-- as long as the gap, then back to steps of 1). Taking a value is the only
-- way to learn the next one; the gap it leaves is harmless.
DECLARE
    PROCEDURE sequence_past_keys(p_name VARCHAR2, p_table VARCHAR2, p_column VARCHAR2) IS
        v_count NUMBER;
        v_step  NUMBER;
        v_max   NUMBER;
        v_next  NUMBER;
    BEGIN
        EXECUTE IMMEDIATE 'SELECT NVL(MAX(' || p_column || '), 0) FROM QUARV_VEN.' || p_table INTO v_max;
        SELECT COUNT(*), MAX(INCREMENT_BY) INTO v_count, v_step FROM ALL_SEQUENCES
         WHERE SEQUENCE_OWNER = 'QUARV_VEN' AND SEQUENCE_NAME = p_name;
        IF v_count = 0 THEN
            EXECUTE IMMEDIATE 'CREATE SEQUENCE QUARV_VEN.' || p_name || ' START WITH ' || TO_CHAR(v_max + 1)
                           || ' INCREMENT BY 1 NOCACHE';
            DBMS_OUTPUT.PUT_LINE('QUARV_VEN.' || p_name || ' created, starting at ' || TO_CHAR(v_max + 1));
            RETURN;
        END IF;
        -- A run stopped between the two ALTERs below left a long step.
        IF v_step <> 1 THEN
            EXECUTE IMMEDIATE 'ALTER SEQUENCE QUARV_VEN.' || p_name || ' INCREMENT BY 1';
        END IF;
        EXECUTE IMMEDIATE 'SELECT QUARV_VEN.' || p_name || '.NEXTVAL FROM DUAL' INTO v_next;
        IF v_next <= v_max THEN
            EXECUTE IMMEDIATE 'ALTER SEQUENCE QUARV_VEN.' || p_name || ' INCREMENT BY ' || TO_CHAR(v_max - v_next + 1);
            EXECUTE IMMEDIATE 'SELECT QUARV_VEN.' || p_name || '.NEXTVAL FROM DUAL' INTO v_next;
            EXECUTE IMMEDIATE 'ALTER SEQUENCE QUARV_VEN.' || p_name || ' INCREMENT BY 1';
            DBMS_OUTPUT.PUT_LINE('QUARV_VEN.' || p_name || ' moved past ' || TO_CHAR(v_max));
        ELSE
            DBMS_OUTPUT.PUT_LINE('QUARV_VEN.' || p_name || ' already there');
        END IF;
    END;
BEGIN
    sequence_past_keys('SQ_PRODUTO_NEOGRID', 'PRODUTO_NEOGRID', 'ID_PRODUTO_NEOGRID');
    sequence_past_keys('SQ_HISTORICO_NEOGRID', 'HISTORICO_NEOGRID', 'ID_HISTORICO_NEOGRID');
END;
/

-- The module works through the role enabled after each connect. A grant
-- that is already there is granted again without error.
GRANT SELECT, INSERT, UPDATE, DELETE ON QUARV_VEN.PRODUTO_NEOGRID TO QUARV_USER;
GRANT SELECT, INSERT, UPDATE, DELETE ON QUARV_VEN.HISTORICO_NEOGRID TO QUARV_USER;
GRANT SELECT ON QUARV_VEN.SQ_PRODUTO_NEOGRID TO QUARV_USER;
GRANT SELECT ON QUARV_VEN.SQ_HISTORICO_NEOGRID TO QUARV_USER;
-- The console writes the company row's changed integration columns only; the
-- role may already update the whole table, in which case this adds nothing.
GRANT UPDATE (UTILIZA_INTEGRACAO_NEOGRID, INTEGRACAO_NEOGRID_CAMINHO, INTEGRACAO_NEOGRID_FORNEC)
    ON QUARV_FIS.EMPRESA TO QUARV_USER;

EXIT
