-- NeoGrid/Virivovo integration: the module's own objects on the ERP's Oracle
-- database. Run once, in SQL*Plus or SQLcl, as a user allowed to alter the
-- ERP's tables in QUARV_FIS and create tables and sequences in QUARV_VEN
-- (the schema owners or a DBA):
--   sqlplus ADMIN_USER@SERVICE @sql/oracle/install.sql
-- Not idempotent: a second run stops at the first object that already exists.
-- Twin of sql/postgresql/install.sql.

WHENEVER SQLERROR EXIT SQL.SQLCODE ROLLBACK

-- Each company's integration settings live on the ERP's company row.
ALTER TABLE QUARV_FIS.EMPRESA ADD (
    UTILIZA_INTEGRACAO_NEOGRID NUMBER(1),       -- 1 active; 0 or null inactive
    INTEGRACAO_NEOGRID_CAMINHO VARCHAR2(255),   -- folder receiving the files
    INTEGRACAO_NEOGRID_FORNEC  NUMBER(10)       -- QUARV_MAT.FORNECEDOR.CODIGO_FORNECEDOR
);

-- Products taking part, per company. The detail screen names no key field,
-- so the data-access layer finds the rows by this primary key.
CREATE TABLE QUARV_VEN.PRODUTO_NEOGRID (
    ID_PRODUTO_NEOGRID NUMBER(10)          NOT NULL,
    CODIGO_EMPRESA     NUMBER(10)          NOT NULL,
    SEQUENCIAL_PRODUTO NUMBER(10)          NOT NULL,
    INTEGRACAO_ATIVA   NUMBER(1) DEFAULT 1 NOT NULL,
    CONSTRAINT PK_PRODUTO_NEOGRID PRIMARY KEY (ID_PRODUTO_NEOGRID),
    CONSTRAINT UK_PRODUTO_NEOGRID UNIQUE (CODIGO_EMPRESA, SEQUENCIAL_PRODUTO),
    CONSTRAINT CK_PRODUTO_NEOGRID_ATIVA CHECK (INTEGRACAO_ATIVA IN (0, 1))
);

-- One row per company and generation, written once.
CREATE TABLE QUARV_VEN.HISTORICO_NEOGRID (
    ID_HISTORICO_NEOGRID NUMBER(10)    NOT NULL,
    DATA_INTEGRACAO      DATE,
    CODIGO_EMPRESA       NUMBER(10),
    DATA_INICIAL         DATE,
    DATA_FINAL           DATE,
    AUTOMATICO           NUMBER(1),
    CAMINHO_ARQUIVOS     VARCHAR2(255),
    MENSAGEM_INTEGRACAO  CLOB,           -- null when every file was written
    CONSTRAINT PK_HISTORICO_NEOGRID PRIMARY KEY (ID_HISTORICO_NEOGRID)
);
CREATE INDEX QUARV_VEN.IX_HISTORICO_NEOGRID_EMPRESA
    ON QUARV_VEN.HISTORICO_NEOGRID (CODIGO_EMPRESA, DATA_INTEGRACAO);

CREATE SEQUENCE QUARV_VEN.SQ_PRODUTO_NEOGRID START WITH 1 INCREMENT BY 1 NOCACHE;
CREATE SEQUENCE QUARV_VEN.SQ_HISTORICO_NEOGRID START WITH 1 INCREMENT BY 1 NOCACHE;

-- The module works through the role enabled after each connect.
GRANT SELECT, INSERT, UPDATE, DELETE ON QUARV_VEN.PRODUTO_NEOGRID TO QUARV_USER;
GRANT SELECT, INSERT, UPDATE, DELETE ON QUARV_VEN.HISTORICO_NEOGRID TO QUARV_USER;
GRANT SELECT ON QUARV_VEN.SQ_PRODUTO_NEOGRID TO QUARV_USER;
GRANT SELECT ON QUARV_VEN.SQ_HISTORICO_NEOGRID TO QUARV_USER;
-- The console writes the company row's changed integration columns only; the
-- role may already update the whole table, in which case this adds nothing.
GRANT UPDATE (UTILIZA_INTEGRACAO_NEOGRID, INTEGRACAO_NEOGRID_CAMINHO, INTEGRACAO_NEOGRID_FORNEC)
    ON QUARV_FIS.EMPRESA TO QUARV_USER;

WHENEVER SQLERROR CONTINUE
