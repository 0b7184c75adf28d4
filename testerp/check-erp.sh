#!/usr/bin/env bash
# Smoke check of the test ERP's server contract, against a cluster started by
#   testerp/pgcluster.sh start ENVFILE
# Usage: testerp/check-erp.sh ENVFILE
# Works in a scratch copy of the template database, dropped at the end.
# Prints one line per check and exits non-zero when any check fails.
set -euo pipefail

[[ $# -eq 1 && -f $1 ]] || { echo "usage: $0 ENVFILE" >&2; exit 2; }

PGBIN=/usr/lib/postgresql/15/bin
env_value() { sed -n "s/^$2=//p" "$1" | head -n 1; }

export PGHOST PGPORT
PGHOST=$(env_value "$1" NEOGRID_PG_SOCKET)
PGPORT=$(env_value "$1" NEOGRID_PG_PORT)
ADMIN_USER=$(env_value "$1" NEOGRID_PG_ADMIN_USER)
ADMIN_PASSWORD=$(env_value "$1" NEOGRID_PG_ADMIN_PASSWORD)
LOGIN_USER=$(env_value "$1" NEOGRID_PG_USER)
LOGIN_PASSWORD=$(env_value "$1" NEOGRID_PG_PASSWORD)
ROLE_PASSWORD=$(env_value "$1" NEOGRID_ROLE_PASSWORD)
TEMPLATE_DB=$(env_value "$1" NEOGRID_PG_TEMPLATE)
DB=neogrid_check_$$
WRONG_PASSWORD=WRONG0ROLE0PASSWORD0123456789
SERVER_LOG=$PGHOST/server.log

# The wrong password is a secret of the run too: the password check of
# scripts/check-secrets.sh reads every *PASSWORD* key of the env file.
grep -qxF "NEOGRID_TEST_WRONG_PASSWORD=$WRONG_PASSWORD" "$1" ||
    printf 'NEOGRID_TEST_WRONG_PASSWORD=%s\n' "$WRONG_PASSWORD" >>"$1"

failures=0
checks=0

# Runs SQL from stdin as the superuser in the scratch database (or in $2).
as_admin() {
    PGUSER=$ADMIN_USER PGPASSWORD=$ADMIN_PASSWORD \
        "$PGBIN/psql" -X -q -At -v ON_ERROR_STOP=1 -d "${1:-$DB}"
}

# Runs SQL from stdin in a new session of the login user; prints results and
# errors; nulls print as <null>. The session settings neogrid_check.rp and
# neogrid_check.wp hold the role password and a wrong one: they reach the
# server with the connection's options, never in a statement's text, which
# the server logs when the statement fails.
as_user() {
    { printf '%s\n' "\\pset null '<null>'"; cat; } |
        PGUSER=$LOGIN_USER PGPASSWORD=$LOGIN_PASSWORD \
        PGOPTIONS="-c neogrid_check.rp=$ROLE_PASSWORD -c neogrid_check.wp=$WRONG_PASSWORD" \
        "$PGBIN/psql" -X -q -At -d "$DB" 2>&1
}

# As as_user, after the session preparation the module does: role, NLS.
as_module() {
    { printf '%s\n' "SELECT quarv.set_role('quarv_user', current_setting('neogrid_check.rp')) \\g /dev/null" \
                    'CALL quarv.set_nls_parameters();'; cat; } | as_user
}

report() { # name ok detail
    checks=$((checks + 1))
    if [[ $2 == yes ]]; then
        echo "ok - $1"
    else
        failures=$((failures + 1))
        echo "FAIL - $1"
        printf '%s\n' "$3" | sed 's/^/    /'
    fi
}

expect_equal() { # name expected actual
    if [[ $2 == "$3" ]]; then report "$1" yes; else
        report "$1" no "expected: $(printf '%q' "$2")"$'\n'"got:      $(printf '%q' "$3")"; fi
}

expect_match() { # name extended-regex actual
    if grep -Eq -- "$2" <<<"$3"; then report "$1" yes; else
        report "$1" no "expected to match: $2"$'\n'"got: $3"; fi
}

expect_no_match() { # name extended-regex actual
    if grep -Eq -- "$2" <<<"$3"; then report "$1" no "must not match: $2"$'\n'"got: $3"; else
        report "$1" yes; fi
}

cleanup() {
    echo "DROP DATABASE IF EXISTS $DB;" | as_admin postgres >/dev/null 2>&1 || true
}
trap cleanup EXIT

echo "CREATE DATABASE $DB TEMPLATE $TEMPLATE_DB;" | as_admin postgres

# The ERP keeps user names in upper case (Oracle's); the match ignores case.
as_admin <<SQL
INSERT INTO quarv_fis.empresa (codigo_empresa, cgc, razao_social) VALUES
    (5, '12.345.678/0001-99', 'EMPRESA CINCO'), (6, '98.765.432/0001-10', 'EMPRESA SEIS');
INSERT INTO quarv.usuario_empresa (usuario, codigo_empresa) VALUES (upper('$LOGIN_USER'), 5);
INSERT INTO quarv_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data_movimento, quantidade) VALUES
    (10, 1, '2024-01-01 00:00:00', 10),
    (10, 1, '2024-01-31 23:59:59', 2.5),
    (10, 1, '2024-02-01 00:00:00', -20),
    (10, 2, '2024-01-15 12:00:00', 100),
    (11, 1, '2024-01-15 12:00:00', 7);
SQL

# --- The role and its password ---------------------------------------------

out=$(as_user <<'SQL'
SELECT count(*) FROM quarv_fis.empresa;
SQL
)
expect_match "no rights without the role" 'permission denied' "$out"

out=$(as_user <<'SQL'
SELECT quarv.set_role('quarv_user', current_setting('neogrid_check.wp'));
SELECT 'current_user=' || current_user;
SELECT count(*) FROM quarv_fis.empresa;
SQL
)
expect_match "wrong password is refused" 'ERROR: +ORA-01979' "$out"
expect_no_match "refusal does not show the password" "$WRONG_PASSWORD" "$out"
expect_match "wrong password leaves the login user" '^current_user='"$LOGIN_USER"'$' "$out"
expect_match "wrong password leaves no rights" 'permission denied' "$out"

out=$(as_user <<'SQL'
SELECT quarv.set_role('quarv_user', NULL);
SELECT quarv.set_role('other_role', current_setting('neogrid_check.rp'));
SQL
)
expect_match "null password is refused" 'ORA-01979' "$out"
expect_match "unknown role is refused" 'ORA-01924' "$out"
expect_no_match "unknown role refusal does not show the password" "$ROLE_PASSWORD" "$out"

out=$(as_module <<'SQL'
SELECT current_user || ' ' || session_user;
SELECT count(*) FROM quarv_fis.empresa;
SELECT pg_has_role(session_user, 'quarv_user', 'MEMBER');
UPDATE quarv_fis.empresa SET utiliza_integracao_neogrid = 1 WHERE codigo_empresa = 5;
SELECT nextval('quarv_ven.sq_produto_neogrid') > 0;
INSERT INTO quarv_ven.produto_neogrid VALUES (nextval('quarv_ven.sq_produto_neogrid'), 5, 1, 1);
DELETE FROM quarv_ven.produto_neogrid;
SELECT count(*) FROM quarv.config_quarv;
SELECT count(*) FROM dual;
SQL
)
expect_equal "right password gives the role's rights, membership gone after the call" \
"quarv_user $LOGIN_USER
2
f
t
1
1" "$out"

out=$(as_module <<'SQL'
SELECT count(*) FROM quarv_priv.role_password;
SQL
)
expect_match "password hashes stay unreadable with the role" 'permission denied' "$out"

out=$(as_user <<'SQL'
BEGIN;
SELECT quarv.set_role('quarv_user', current_setting('neogrid_check.rp')) \g /dev/null
SELECT count(*) FROM quarv_fis.empresa;
COMMIT;
SELECT count(*) FROM quarv_fis.empresa;
SELECT quarv.set_role_grant('quarv_user', current_setting('neogrid_check.rp')) \g /dev/null
SQL
)
expect_equal "role enabled inside an explicit transaction survives its commit" "2
2" "$out"
out=$(echo "SELECT count(*) FROM pg_auth_members WHERE roleid = 'quarv_user'::regrole;" | as_admin)
expect_equal "no session leaves a lasting membership of quarv_user" "0" "$out"
out=$(as_user <<'SQL'
SELECT count(*) FROM quarv_fis.empresa;
SQL
)
expect_match "a later session without the call has no rights" 'permission denied' "$out"

# --- Session settings -------------------------------------------------------

out=$(as_module <<'SQL'
SELECT quarv.pkg_quarv_get_empresa();
SELECT quarv.pkg_quarv_set_empresa(12);
SELECT quarv.pkg_quarv_get_empresa();
SELECT quarv.pkg_quarv_set_empresa(5);
SELECT quarv.pkg_quarv_get_empresa();
SQL
)
expect_equal "company: 0 when unset, then the one set" "0
<null>
12
<null>
5" "$out"

# --- TO_CHAR without a format model ------------------------------------------

out=$(as_module <<'SQL'
SELECT quarv.ora_to_char(v) FROM (VALUES
    (1, 12.5), (2, 0.5), (3, 100), (4, -0.25), (5, 12.500), (6, 0), (7, -3), (8, 1000000.000), (9, NULL)
) t(i, v) ORDER BY i;
SQL
)
expect_equal "ora_to_char after set_nls_parameters" "12,5
,5
100
-,25
12,5
0
-3
1000000
<null>" "$out"

out=$(as_user <<'SQL'
SELECT quarv.set_role('quarv_user', current_setting('neogrid_check.rp')) \g /dev/null
SELECT quarv.ora_to_char(12.5) || ' ' || quarv.ora_to_char(-0.5);
SQL
)
expect_equal "ora_to_char before set_nls_parameters uses a point" "12.5 -.5" "$out"

# --- TO_CHAR with a digit format ---------------------------------------------
# Oracle fills the whole width (the format plus the sign's place) with '#'
# when the number does not fit: to_char(123, '09') is '###'.

out=$(as_module <<'SQL'
SELECT '[' || coalesce(quarv.ora_to_char(v, f), '<null>') || ']' FROM (VALUES
    (1, 1, '09'), (2, 99, '09'), (3, 100, '09'), (4, 123, '09'), (5, NULL, '09'), (6, 0, '09'),
    (7, -5, '09'), (8, -100, '09'), (9, 9.5, '09'), (10, 5, '999'), (11, 1000, '999'), (12, 12345, '9999')
) t(i, v, f) ORDER BY i;
SQL
)
expect_equal "ora_to_char with a digit format" "[ 01]
[ 99]
[###]
[###]
[<null>]
[ 00]
[-05]
[###]
[ 10]
[   5]
[####]
[#####]" "$out"

out=$(as_module <<'SQL'
SELECT quarv.ora_to_char(5, 'FM09');
SQL
)
expect_match "ora_to_char refuses a format it does not know" 'formato .FM09. não suportado' "$out"

out=$(as_module <<'SQL'
SELECT '[' || concat('(', quarv.ora_to_char(v, '09'), ') ', n) || ']' FROM (VALUES
    (1, 1, 'UM'), (2, 123, 'CENTO'), (3, 7, NULL)
) t(i, v, n) ORDER BY i;
SQL
)
expect_equal "company caption as Oracle's '('||to_char(n,'09')||') '||name" "[( 01) UM]
[(###) CENTO]
[( 07) ]" "$out"

# --- Digits only ---------------------------------------------------------------

out=$(as_module <<'SQL'
SELECT quarv.so_numero('12.345/0001-99');
SELECT quarv.so_numero('abc');
SELECT quarv.so_numero('');
SELECT quarv.so_numero(NULL);
SELECT quarv.so_numero('01310-100');
SQL
)
expect_equal "so_numero" "12345000199
<null>
<null>
<null>
01310100" "$out"

# --- Stock -------------------------------------------------------------------------

out=$(as_module <<'SQL'
SELECT quarv_mat.estoque_atual_almoxarifado(10, 1, '2024-01-31');
SELECT quarv_mat.estoque_atual_almoxarifado(10, 1, '2024-01-31 08:30:00');
SELECT quarv_mat.estoque_atual_almoxarifado(10, 1, '2024-02-01');
SELECT quarv_mat.estoque_atual_almoxarifado(10, 1, '2023-12-31');
SELECT quarv_mat.estoque_atual_almoxarifado(10, 2, '2024-12-31');
SELECT quarv_mat.estoque_atual_almoxarifado(99, 1, '2024-12-31');
SELECT quarv_mat.estoque_atual_almoxarifado(11, 1, DATE '2024-01-15');
SQL
)
expect_equal "estoque_atual_almoxarifado sums up to the end of the day" "12.5
12.5
-7.5
0
100
0
7" "$out"

# --- Company permission and rights -------------------------------------------------

out=$(as_module <<'SQL'
SELECT quarv.permissao_empresa(5);
SELECT quarv.permissao_empresa(6);
SELECT quarv.permissao_empresa(NULL);
SELECT codigo_empresa FROM quarv_fis.empresa WHERE quarv.permissao_empresa(codigo_empresa) = 1;
SQL
)
expect_equal "permissao_empresa" "1
0
0
5" "$out"

rights_query="SELECT quarv.pkg_quarv_get_no_insert(), quarv.pkg_quarv_get_no_update(), quarv.pkg_quarv_get_no_delete();"
out=$(as_module <<<"$rights_query")
expect_equal "rights are null without a row" "<null>|<null>|<null>" "$out"
echo "INSERT INTO quarv.usuario_direito VALUES (upper('$LOGIN_USER'), 1, NULL, 2);" | as_admin
out=$(as_module <<<"$rights_query")
expect_equal "rights come from the user's row" "1|<null>|2" "$out"

# --- Server clock -------------------------------------------------------------------

out=$(as_module <<'SQL'
SELECT pg_typeof(quarv.sysdate());
SELECT quarv.sysdate() = date_trunc('second', localtimestamp);
SET quarv.clock_offset = '3 hours';
SELECT extract(epoch FROM quarv.sysdate() - date_trunc('second', localtimestamp));
SET quarv.clock_offset = '-03:00:01';
SELECT extract(epoch FROM quarv.sysdate() - date_trunc('second', localtimestamp));
SET quarv.clock_offset = '';
SELECT quarv.sysdate() = date_trunc('second', localtimestamp);
SQL
)
expect_equal "sysdate follows quarv.clock_offset" "timestamp without time zone
t
10800.000000
-10801.000000
t" "$out"

# --- Passwords and the server's log ---------------------------------------------
# The failing calls above are logged with their statements (the server's
# default log_min_error_statement), and no password with them.

log=$(cat "$SERVER_LOG" 2>/dev/null || true)
expect_match "failing role calls are logged with their statement" \
    "STATEMENT: +SELECT quarv.set_role\\('quarv_user', current_setting\\('neogrid_check.wp'\\)\\)" "$log"
if grep -qF -e "$ROLE_PASSWORD" -e "$WRONG_PASSWORD" <<<"$log"; then
    report "no password in the server's log" no "a password occurs in $SERVER_LOG"
else
    report "no password in the server's log" yes
fi

echo "$checks checks, $failures failed"
[[ $failures -eq 0 ]]
