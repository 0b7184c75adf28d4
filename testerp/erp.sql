-- The ERP side of the test database: the ERP schemas, tables and stored code
-- that the NeoGrid/Virivovo module reads and calls, as PostgreSQL twins of the
-- ERP's Oracle objects. No data: demo data and test fixtures are loaded apart.
--
-- Run as the superuser on a fresh database:
--   psql -v ON_ERROR_STOP=1 -v role_password=SECRET -v login_user=neogrid -f testerp/erp.sql
-- The integration's own objects follow from sql/postgresql/install.sql.
--
-- Rights, as on the ERP's Oracle server: the login user owns nothing and has no
-- right on any ERP table; every right sits on the role quarv_user, which a
-- session enables with the role password (quarv.set_role). Oracle types map
-- as NUMBER(p,s) -> numeric(p,s), VARCHAR2(n) -> varchar(n), CLOB -> text,
-- DATE -> timestamp(0). No foreign keys: the ERP data the export reads may
-- well be incomplete, and fixtures load tables in any order.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;

-- psql variables are not expanded inside dollar-quoted bodies, so the script's
-- arguments travel to the DO blocks below as transaction-local settings.
BEGIN;
SELECT set_config('erp_setup.login_user', :'login_user', true) AS login_user \gset erp_setup_

-- Roles are cluster-wide: a second ERP database in the same cluster finds
-- them already there.
DO $$
DECLARE
    v_login text := current_setting('erp_setup.login_user');
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'quarv_user') THEN
        CREATE ROLE quarv_user NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = v_login) THEN
        EXECUTE format('CREATE ROLE %I LOGIN', v_login);
    END IF;
    EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM PUBLIC', current_database());
    EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), v_login);
END
$$;

CREATE SCHEMA quarv;
CREATE SCHEMA quarv_fis;
CREATE SCHEMA quarv_mat;
CREATE SCHEMA quarv_ven;
CREATE SCHEMA quarv_nfe;
CREATE SCHEMA quarv_fin;

-- Oracle's one-row table. Statements name it unqualified, and public is on
-- every role's search path.
CREATE VIEW public.dual AS SELECT 'X'::varchar(1) AS dummy;
GRANT SELECT ON public.dual TO PUBLIC;

------------------------------------------------------------------------------
-- Tables
------------------------------------------------------------------------------

-- The ERP's configuration: exactly one row, guaranteed by key and check.
CREATE TABLE quarv.config_quarv (
    id_config       numeric(1)   NOT NULL DEFAULT 1,
    CONSTRAINT pk_config_quarv PRIMARY KEY (id_config),
    CONSTRAINT ck_config_quarv_unica CHECK (id_config = 1)
);
INSERT INTO quarv.config_quarv (id_config) VALUES (1);

-- Companies each user may see (quarv.permissao_empresa).
CREATE TABLE quarv.usuario_empresa (
    usuario         varchar(30)  NOT NULL,
    codigo_empresa  numeric(8)   NOT NULL,
    CONSTRAINT pk_usuario_empresa PRIMARY KEY (usuario, codigo_empresa)
);

-- Per-user denials read by the record forms; 1 denies, a missing row grants.
CREATE TABLE quarv.usuario_direito (
    usuario         varchar(30)  NOT NULL,
    no_insert       numeric(1),
    no_update       numeric(1),
    no_delete       numeric(1),
    CONSTRAINT pk_usuario_direito PRIMARY KEY (usuario)
);

CREATE TABLE quarv_fis.empresa (
    codigo_empresa  numeric(8)   NOT NULL,
    cgc             varchar(20),
    razao_social    varchar(100),
    nome_fantasia   varchar(100),
    uf              varchar(2),
    cidade          varchar(100),
    bairro          varchar(100),
    cep             varchar(10),
    CONSTRAINT pk_empresa PRIMARY KEY (codigo_empresa)
);

CREATE TABLE quarv_ven.entidade (
    id_entidade     numeric(10)  NOT NULL,
    ativa           numeric(1),
    CONSTRAINT pk_entidade PRIMARY KEY (id_entidade)
);

CREATE TABLE quarv_mat.fornecedor (
    codigo_fornecedor numeric(10) NOT NULL,
    cgc             varchar(20),
    razao_social    varchar(100),
    id_entidade     numeric(10),
    CONSTRAINT pk_fornecedor PRIMARY KEY (codigo_fornecedor)
);

CREATE TABLE quarv_mat.familia (
    codigo_familia  numeric(6)   NOT NULL,
    nome            varchar(60),
    CONSTRAINT pk_familia PRIMARY KEY (codigo_familia)
);

CREATE TABLE quarv_mat.unidade_medida (
    codigo_unidade_medida varchar(6) NOT NULL,
    descricao       varchar(60),
    CONSTRAINT pk_unidade_medida PRIMARY KEY (codigo_unidade_medida)
);

-- situacao 'B' marks a blocked material, which the product search leaves out.
CREATE TABLE quarv_mat.material (
    codigo_material numeric(10)  NOT NULL,
    codigo_familia  numeric(6),
    data_alteracao  timestamp(0),
    situacao        varchar(1),
    CONSTRAINT pk_material PRIMARY KEY (codigo_material)
);

-- Stock movements, signed; quarv_mat.estoque_atual_almoxarifado sums them.
CREATE TABLE quarv_mat.movimento_estoque (
    codigo_material     numeric(10)   NOT NULL,
    codigo_almoxarifado numeric(6)    NOT NULL,
    data_movimento      timestamp(0)  NOT NULL,
    quantidade          numeric(15,4) NOT NULL
);
CREATE INDEX ix_movimento_estoque ON quarv_mat.movimento_estoque
    (codigo_material, codigo_almoxarifado, data_movimento);

CREATE TABLE quarv_ven.produto (
    sequencial_produto    numeric(10)  NOT NULL,
    codigo_produto        varchar(20),
    descricao             varchar(120),
    codigo_material       numeric(10),
    codigo_unidade_medida varchar(6),
    CONSTRAINT pk_produto PRIMARY KEY (sequencial_produto)
);
-- Invoice items reach their product by code.
CREATE INDEX ix_produto_codigo ON quarv_ven.produto (codigo_produto);

-- Bar codes per product and company; padrao is the standard as text ('13', '14', ...).
CREATE TABLE quarv_ven.produto_ean (
    sequencial_produto numeric(10) NOT NULL,
    codigo_empresa     numeric(8)  NOT NULL,
    padrao             varchar(2),
    codigo_ean         varchar(14) NOT NULL,
    CONSTRAINT pk_produto_ean PRIMARY KEY (sequencial_produto, codigo_empresa, codigo_ean)
);

CREATE TABLE quarv_ven.parametros (
    codigo_empresa      numeric(8) NOT NULL,
    almoxarifado_padrao numeric(6),
    CONSTRAINT pk_parametros PRIMARY KEY (codigo_empresa)
);

-- operacao: 'V' sale, 'B' bonus, 'O' transfer, others not exported.
CREATE TABLE quarv_ven.categoria_pedido (
    sequencial_categoria_pedido numeric(6) NOT NULL,
    operacao        varchar(1),
    CONSTRAINT pk_categoria_pedido PRIMARY KEY (sequencial_categoria_pedido)
);

CREATE TABLE quarv_ven.pedido (
    sequencial_pedido    numeric(12)  NOT NULL,
    codigo_representante numeric(8),
    data_faturamento     timestamp(0),
    CONSTRAINT pk_pedido PRIMARY KEY (sequencial_pedido)
);

-- A note may be reached through several return reports, even for one order,
-- so the reports have no natural key here.
CREATE TABLE quarv_ven.boletim_ocorrencia_dev (
    sequencial_nota_entrada numeric(12) NOT NULL,
    sequencial_pedido       numeric(12)
);
CREATE INDEX ix_boletim_ocorrencia_dev ON quarv_ven.boletim_ocorrencia_dev (sequencial_nota_entrada);

-- situacao: 'A' issued, 'C' cancelled (others are not exported).
CREATE TABLE quarv_nfe.nota_fiscal (
    id_nota_fiscal   numeric(12)  NOT NULL,
    codigo_empresa   numeric(8),
    numero_documento numeric(10),
    data_emissao     timestamp(0),
    situacao         varchar(1),
    cep_dest         varchar(10),
    CONSTRAINT pk_nota_fiscal PRIMARY KEY (id_nota_fiscal)
);
CREATE INDEX ix_nota_fiscal_empresa ON quarv_nfe.nota_fiscal (codigo_empresa, data_emissao);

-- Two items of one invoice may agree in every column, so no key. total_item
-- keeps more than centavos: the export truncates it to two decimals.
-- The fiscal operation code keeps a fraction; the export writes its integer part.
CREATE TABLE quarv_nfe.item_nota (
    id_nota_fiscal  numeric(12)   NOT NULL,
    codigo_produto  varchar(20),
    quantidade      numeric(15,4),
    total_item      numeric(15,4),
    cfop            numeric(6,2)
);
CREATE INDEX ix_item_nota ON quarv_nfe.item_nota (id_nota_fiscal);

CREATE TABLE quarv_mat.nota_saida (
    id_nota_fiscal              numeric(12) NOT NULL,
    codigo_cliente              numeric(10),
    sequencial_categoria_pedido numeric(6),
    sequencial_pedido           numeric(12),
    CONSTRAINT pk_nota_saida PRIMARY KEY (id_nota_fiscal)
);

CREATE TABLE quarv_mat.categoria_nota_entrada (
    sequencial_categoria_entrada numeric(6) NOT NULL,
    CONSTRAINT pk_categoria_nota_entrada PRIMARY KEY (sequencial_categoria_entrada)
);

CREATE TABLE quarv_mat.nota_entrada (
    sequencial_nota_entrada      numeric(12) NOT NULL,
    id_nota_fiscal               numeric(12),
    codigo_cliente               numeric(10),
    sequencial_categoria_entrada numeric(6),
    CONSTRAINT pk_nota_entrada PRIMARY KEY (sequencial_nota_entrada)
);
CREATE INDEX ix_nota_entrada_nota ON quarv_mat.nota_entrada (id_nota_fiscal);

-- tipo_pessoa 'F' marks a natural person. The trade name column is spelt
-- nome_fantazia in the ERP; numero is text ('S/N' is common).
CREATE TABLE quarv_fin.cliente (
    codigo_cliente  numeric(10)  NOT NULL,
    tipo_pessoa     varchar(1),
    cgc             varchar(20),
    razao_social    varchar(100),
    nome_fantazia   varchar(100),
    uf              varchar(2),
    cidade          varchar(100),
    bairro          varchar(100),
    endereco        varchar(150),
    numero          varchar(10),
    data_cadastro   timestamp(0),
    contato         varchar(100),
    CONSTRAINT pk_cliente PRIMARY KEY (codigo_cliente)
);

CREATE TABLE quarv_fin.representante (
    codigo_representante numeric(8) NOT NULL,
    razao_social    varchar(100),
    CONSTRAINT pk_representante PRIMARY KEY (codigo_representante)
);

------------------------------------------------------------------------------
-- Enabling the role with its password (Oracle: SET ROLE QUARV_USER IDENTIFIED BY ...)
--
-- PostgreSQL has no password-protected roles, and SET ROLE is refused inside
-- SECURITY DEFINER functions. So:
--   1. quarv.set_role, an ordinary (invoker) function, asks the definer
--      function quarv.set_role_grant to check the password against a salted
--      hash kept in quarv_priv, a schema no other role may use;
--   2. on success set_role_grant makes the session user a member of
--      quarv_user and queues the membership's removal in a deferred
--      constraint trigger;
--   3. set_role switches the session to quarv_user with set_config('role'),
--      which needs the membership only at that moment;
--   4. at commit (the call's own transaction in auto-commit) the trigger
--      revokes the membership again. The session goes on as quarv_user, and
--      no other session ever sees the membership. As the revocation is tied
--      to the transaction, calling set_role_grant directly cannot leave a
--      lasting membership behind either.
------------------------------------------------------------------------------

CREATE SCHEMA quarv_priv;
REVOKE ALL ON SCHEMA quarv_priv FROM PUBLIC;

CREATE TABLE quarv_priv.role_password (
    role_name   name  NOT NULL,
    salt        text  NOT NULL,
    hash        bytea NOT NULL,
    CONSTRAINT pk_role_password PRIMARY KEY (role_name)
);

INSERT INTO quarv_priv.role_password (role_name, salt, hash)
SELECT 'quarv_user', s.salt, sha256(convert_to(s.salt || :'role_password', 'UTF8'))
  FROM (SELECT gen_random_uuid()::text AS salt) s;

-- Memberships to take back at the end of the granting transaction.
CREATE TABLE quarv_priv.pending_membership (
    member_name name NOT NULL
);

CREATE FUNCTION quarv_priv.revoke_pending_membership() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    DELETE FROM quarv_priv.pending_membership WHERE member_name = NEW.member_name;
    IF pg_has_role(NEW.member_name, 'quarv_user', 'MEMBER') THEN
        EXECUTE format('REVOKE quarv_user FROM %I', NEW.member_name);
    END IF;
    RETURN NULL;
END
$$;

CREATE CONSTRAINT TRIGGER tg_revoke_pending_membership
    AFTER INSERT ON quarv_priv.pending_membership
    DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW EXECUTE FUNCTION quarv_priv.revoke_pending_membership();

CREATE FUNCTION quarv.set_role_grant(p_role text, p_password text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    v_salt text;
    v_hash bytea;
BEGIN
    -- Oracle's messages; neither repeats the password.
    IF lower(p_role) IS DISTINCT FROM 'quarv_user' THEN
        RAISE EXCEPTION 'ORA-01924: role ''%'' not granted or does not exist', upper(p_role)
              USING ERRCODE = 'invalid_authorization_specification';
    END IF;
    SELECT salt, hash INTO v_salt, v_hash
      FROM quarv_priv.role_password WHERE role_name = 'quarv_user';
    IF p_password IS NULL OR v_hash IS NULL
       OR sha256(convert_to(v_salt || p_password, 'UTF8')) <> v_hash THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''QUARV_USER'''
              USING ERRCODE = 'invalid_password';
    END IF;
    IF NOT pg_has_role(session_user, 'quarv_user', 'MEMBER') THEN
        EXECUTE format('GRANT quarv_user TO %I', session_user);
        INSERT INTO quarv_priv.pending_membership (member_name) VALUES (session_user);
    END IF;
END
$$;

CREATE FUNCTION quarv.set_role(p_role text, p_password text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM quarv.set_role_grant(p_role, p_password);
    PERFORM pg_catalog.set_config('role', 'quarv_user', false);
END
$$;

------------------------------------------------------------------------------
-- Session settings (Oracle: QUARV.SET_NLS_PARAMETERS, QUARV.PKG_QUARV)
------------------------------------------------------------------------------

-- Brazilian number format: decimal comma, point for groups. quarv.ora_to_char
-- takes its decimal character from here, as Oracle's TO_CHAR does from
-- NLS_NUMERIC_CHARACTERS.
CREATE PROCEDURE quarv.set_nls_parameters()
LANGUAGE sql AS $$
    SELECT pg_catalog.set_config('quarv.nls_numeric_characters', ',.', false);
$$;

-- A function, not a procedure: the module binds the company code, and a
-- bound call goes through PREPARE, which does not take CALL.
CREATE FUNCTION quarv.pkg_quarv_set_empresa(empresa numeric) RETURNS void
LANGUAGE sql AS $$
    SELECT pg_catalog.set_config('quarv.empresa', empresa::text, false);
$$;

CREATE FUNCTION quarv.pkg_quarv_get_empresa() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(current_setting('quarv.empresa', true), '')::numeric, 0);
$$;

-- The user's denials. Oracle user names are upper case and PostgreSQL's lower
-- case, so the match ignores case, preferring an exact one.
CREATE FUNCTION quarv.pkg_quarv_get_no_insert() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT d.no_insert FROM quarv.usuario_direito d
     WHERE upper(d.usuario) = upper(session_user)
     ORDER BY (d.usuario = session_user) DESC LIMIT 1;
$$;

CREATE FUNCTION quarv.pkg_quarv_get_no_update() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT d.no_update FROM quarv.usuario_direito d
     WHERE upper(d.usuario) = upper(session_user)
     ORDER BY (d.usuario = session_user) DESC LIMIT 1;
$$;

CREATE FUNCTION quarv.pkg_quarv_get_no_delete() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT d.no_delete FROM quarv.usuario_direito d
     WHERE upper(d.usuario) = upper(session_user)
     ORDER BY (d.usuario = session_user) DESC LIMIT 1;
$$;

CREATE FUNCTION quarv.permissao_empresa(codigo numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM quarv.usuario_empresa u
                              WHERE upper(u.usuario) = upper(session_user)
                                AND u.codigo_empresa = permissao_empresa.codigo)
                THEN 1 ELSE 0 END::numeric;
$$;

------------------------------------------------------------------------------
-- Oracle built-in behaviour the module's statements rely on
------------------------------------------------------------------------------

-- TO_CHAR(n) without a format model: no trailing fractional zeros, no decimal
-- character for whole numbers, and no zero before the decimal character of a
-- value between -1 and 1 ('.5', '-.5'). The decimal character is the first of
-- the session's numeric characters, '.' until set_nls_parameters ran.
CREATE FUNCTION quarv.ora_to_char(n numeric) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT replace(regexp_replace(trim_scale(n)::text, '^(-?)0\.', '\1.'),
                   '.',
                   coalesce(nullif(left(current_setting('quarv.nls_numeric_characters', true), 1), ''), '.'));
$$;

-- TO_CHAR(n, fmt) for the plain digit formats ('09', '999', ...), the only
-- ones the module's statements use. Both servers write the digits and a
-- place for the sign alike, but a number too wide for the format is
-- written by Oracle as '#' over the whole width (the format's length plus
-- one for the sign: to_char(123, '09') is '###'), while PostgreSQL keeps
-- the sign's place (' ##'). Other formats are refused, not guessed.
CREATE FUNCTION quarv.ora_to_char(n numeric, fmt text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_text text;
BEGIN
    IF fmt IS NULL OR fmt !~ '^[09]+$' THEN
        RAISE EXCEPTION 'quarv.ora_to_char: formato % não suportado', coalesce(quote_literal(fmt), 'NULL');
    END IF;
    v_text := pg_catalog.to_char(n, fmt);
    IF strpos(v_text, '#') > 0 THEN
        RETURN repeat('#', length(fmt) + 1);
    END IF;
    RETURN v_text;
END
$$;

-- Digits only. As in Oracle, an empty text is null.
CREATE FUNCTION quarv.so_numero(texto text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT nullif(regexp_replace(texto, '[^0-9]', '', 'g'), '');
$$;

-- Stock of a material in a warehouse at the end of the given day. Like an
-- Oracle NUMBER result it carries no trailing fractional zeros.
CREATE FUNCTION quarv_mat.estoque_atual_almoxarifado(material numeric, almoxarifado numeric, data timestamp)
RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT trim_scale(coalesce(sum(m.quantidade), 0))
      FROM quarv_mat.movimento_estoque m
     WHERE m.codigo_material = estoque_atual_almoxarifado.material
       AND m.codigo_almoxarifado = estoque_atual_almoxarifado.almoxarifado
       AND m.data_movimento < date_trunc('day', estoque_atual_almoxarifado.data) + interval '1 day';
$$;

-- Oracle's SYSDATE: whole seconds, without fraction. The session setting
-- quarv.clock_offset (an interval text) moves this server's clock for tests.
CREATE FUNCTION quarv.sysdate() RETURNS timestamp(0)
LANGUAGE sql STABLE AS $$
    SELECT date_trunc('second',
                      date_trunc('second', localtimestamp)
                      + coalesce(nullif(current_setting('quarv.clock_offset', true), '')::interval,
                                 interval '0'))::timestamp(0);
$$;

------------------------------------------------------------------------------
-- Rights
------------------------------------------------------------------------------

-- Routines are executable by PUBLIC by default; here only the role may run them.
REVOKE ALL ON ALL ROUTINES IN SCHEMA quarv, quarv_fis, quarv_mat, quarv_ven, quarv_nfe, quarv_fin, quarv_priv
    FROM PUBLIC;

GRANT USAGE ON SCHEMA quarv, quarv_fis, quarv_mat, quarv_ven, quarv_nfe, quarv_fin TO quarv_user;
GRANT SELECT ON ALL TABLES IN SCHEMA quarv, quarv_fis, quarv_mat, quarv_ven, quarv_nfe, quarv_fin TO quarv_user;
GRANT UPDATE ON quarv_fis.empresa TO quarv_user;
GRANT EXECUTE ON ALL ROUTINES IN SCHEMA quarv, quarv_mat TO quarv_user;

-- The login user may only enable the role.
DO $$
DECLARE
    v_login text := current_setting('erp_setup.login_user');
BEGIN
    EXECUTE format('GRANT USAGE ON SCHEMA quarv TO %I', v_login);
    EXECUTE format('GRANT EXECUTE ON FUNCTION quarv.set_role(text, text) TO %I', v_login);
    EXECUTE format('GRANT EXECUTE ON FUNCTION quarv.set_role_grant(text, text) TO %I', v_login);
END
$$;

COMMIT;
