-- NeoGrid/Virivovo integration: the module's own objects on the ERP's Oracle
-- database. Twin of sql/postgresql/install.sql; sql/oracle/uninstall.sql
-- removes what it adds.
--
-- Who may run it: one session alters QUARV_FIS.EMPRESA and grants on it,
-- and creates tables, an index and sequences in QUARV_VEN and grants on
-- them, so it takes a DBA, or a user holding ALTER ANY TABLE, CREATE ANY
-- TABLE, CREATE ANY INDEX, CREATE ANY SEQUENCE and GRANT ANY OBJECT
-- PRIVILEGE (plus SELECT ANY TABLE and SELECT ANY SEQUENCE, so that the
-- ALL_* views show it the objects already there). QUARV_VEN needs a quota
-- on its default tablespace. In SQL*Plus or SQLcl:
--   sqlplus ADMIN_USER@SERVICE @sql/oracle/install.sql
--
-- It can be run again, also after a run that stopped half-way: each step
-- looks for its object in the ALL_* views first and skips it when it is
-- there (whatever its definition), and the grants are repeated. The first
-- error ends the run with its code.

WHENEVER SQLERROR EXIT SQL.SQLCODE ROLLBACK
SET SERVEROUTPUT ON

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

    SELECT COUNT(*) INTO v_count FROM ALL_INDEXES
     WHERE OWNER = 'QUARV_VEN' AND INDEX_NAME = 'IX_HISTORICO_NEOGRID_EMPRESA';
    IF v_count = 0 THEN
        EXECUTE IMMEDIATE 'CREATE INDEX QUARV_VEN.IX_HISTORICO_NEOGRID_EMPRESA '
                       || 'ON QUARV_VEN.HISTORICO_NEOGRID (CODIGO_EMPRESA, DATA_INTEGRACAO)';
        DBMS_OUTPUT.PUT_LINE('QUARV_VEN.IX_HISTORICO_NEOGRID_EMPRESA created');
    ELSE
        DBMS_OUTPUT.PUT_LINE('QUARV_VEN.IX_HISTORICO_NEOGRID_EMPRESA already there');
    END IF;
END;
/

-- Row identifiers of the two tables.
DECLARE
    PROCEDURE create_sequence(p_name VARCHAR2) IS
        v_count NUMBER;
    BEGIN
        SELECT COUNT(*) INTO v_count FROM ALL_SEQUENCES
         WHERE SEQUENCE_OWNER = 'QUARV_VEN' AND SEQUENCE_NAME = p_name;
        IF v_count = 0 THEN
            EXECUTE IMMEDIATE 'CREATE SEQUENCE QUARV_VEN.' || p_name || ' START WITH 1 INCREMENT BY 1 NOCACHE';
            DBMS_OUTPUT.PUT_LINE('QUARV_VEN.' || p_name || ' created');
        ELSE
            DBMS_OUTPUT.PUT_LINE('QUARV_VEN.' || p_name || ' already there');
        END IF;
    END;
BEGIN
    create_sequence('SQ_PRODUTO_NEOGRID');
    create_sequence('SQ_HISTORICO_NEOGRID');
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
