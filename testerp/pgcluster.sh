#!/usr/bin/env bash
# A private PostgreSQL 15 cluster holding the test ERP, for the tests and the demo.
#
#   testerp/pgcluster.sh start ENVFILE [tcp]
#                                        fresh cluster in /tmp/neogrid-pg.XXXXXX;
#                                        database quarv_template = erp.sql + install.sql
#   testerp/pgcluster.sh stop ENVFILE    stop it and remove its folder and ENVFILE
#
# ENVFILE receives KEY=VALUE lines (socket folder, port, users, passwords; see
# write_envfile). Clients connect through the Unix socket only:
#   PGHOST=$NEOGRID_PG_SOCKET PGPORT=$NEOGRID_PG_PORT PGUSER=... PGPASSWORD=...
# With "tcp" it listens on 127.0.0.1 as well (NEOGRID_PG_TCP_HOST), on a free
# port, with passwords: a Windows program under Wine reaches no Unix socket.
# The server refuses to run as root, so as root it runs as the postgres user;
# any other user runs it as itself.
set -euo pipefail

PGBIN=/usr/lib/postgresql/15/bin   # not /usr/local/bin: pg_ctl there is something else
PORT=54329                         # names the socket file; a TCP port only with "tcp"
ADMIN_USER=postgres
LOGIN_USER=neogrid
TEMPLATE_DB=quarv_template
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() {
    echo "usage: $0 start ENVFILE [tcp] | stop ENVFILE" >&2
    exit 2
}

is_root() { [[ $(id -u) -eq 0 ]]; }

# Runs a command as the owner of the cluster's files.
as_owner() {
    if is_root; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# Prints N random characters of the tr(1) set SET.
random_text() {
    local n=$1 set=$2 out=""
    while ((${#out} < n)); do
        out+=$(head -c 1024 /dev/urandom | LC_ALL=C tr -dc "$set")
    done
    printf '%s' "${out:0:n}"
}

# Value of KEY in an env file, empty when absent. The file is read, never sourced.
env_value() {
    sed -n "s/^$2=//p" "$1" | head -n 1
}

# Guards every rm -rf: only folders this script makes.
is_cluster_folder() {
    [[ $1 =~ ^/tmp/neogrid-pg\.[A-Za-z0-9]{6}$ ]]
}

stop_cluster() {
    local envfile=$1 data folder
    if [[ ! -f $envfile ]]; then
        echo "pgcluster: $envfile does not exist; nothing to stop" >&2
        return 0
    fi
    data=$(env_value "$envfile" NEOGRID_PG_DATA)
    folder=$(env_value "$envfile" NEOGRID_PG_SOCKET)
    if [[ -n $data && -f $data/postmaster.pid ]]; then
        as_owner "$PGBIN/pg_ctl" -D "$data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
    fi
    if [[ -n $folder ]] && is_cluster_folder "$folder"; then
        rm -rf -- "$folder"
    fi
    rm -f -- "$envfile"
}

write_envfile() {
    local envfile=$1 tmp
    tmp=$(mktemp "$envfile.XXXXXX")
    chmod 600 "$tmp"
    cat >"$tmp" <<EOF
NEOGRID_PG_DATA=$folder/data
NEOGRID_PG_SOCKET=$folder
NEOGRID_PG_PORT=$PORT
NEOGRID_PG_ADMIN_USER=$ADMIN_USER
NEOGRID_PG_ADMIN_PASSWORD=$admin_password
NEOGRID_PG_USER=$LOGIN_USER
NEOGRID_PG_PASSWORD=$login_password
NEOGRID_ROLE_PASSWORD=$role_password
NEOGRID_PG_TEMPLATE=$TEMPLATE_DB
EOF
    if [[ $tcp == tcp ]]; then
        echo "NEOGRID_PG_TCP_HOST=127.0.0.1" >>"$tmp"
    fi
    mv -f "$tmp" "$envfile"
}

# psql as the cluster's superuser; passwords reach it through the environment
# (\getenv), never through the command line.
admin_psql() {
    PGHOST=$folder PGPORT=$PORT PGUSER=$ADMIN_USER PGPASSWORD=$admin_password \
        "$PGBIN/psql" -X -q -v ON_ERROR_STOP=1 "$@"
}

# Undoes a half-made start: stops the server if it runs, removes the folder.
abandon_start() {
    if [[ -n ${folder:-} ]] && is_cluster_folder "$folder"; then
        if [[ -f $folder/data/postmaster.pid ]]; then
            as_owner "$PGBIN/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
        fi
        [[ -f $folder/server.log ]] && tail -n 20 "$folder/server.log" >&2
        rm -rf -- "$folder"
    fi
}

# A TCP port nothing listens on, from 54330 up.
free_port() {
    local port
    for ((port = 54330; port < 54430; port++)); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    echo "pgcluster: no free TCP port in 54330-54429" >&2
    return 1
}

start_cluster() {
    local envfile=$1 tcp=$2 auth_host=reject listen=""
    if [[ ! -d $(dirname "$envfile") ]]; then
        echo "pgcluster: folder of $envfile does not exist" >&2
        exit 1
    fi
    if [[ -f $envfile ]]; then
        stop_cluster "$envfile"
    fi

    folder=$(mktemp -d /tmp/neogrid-pg.XXXXXX)
    trap 'abandon_start' EXIT
    # Others may reach the socket (password still required); the data folder
    # inside stays private (initdb makes it 0700).
    chmod 755 "$folder"
    if is_root; then
        chown postgres:postgres "$folder"
    fi

    if [[ $tcp == tcp ]]; then
        PORT=$(free_port)
        auth_host=scram-sha-256
        listen=127.0.0.1
    fi

    admin_password=$(random_text 24 'A-Za-z0-9')
    login_password=$(random_text 24 'A-Za-z0-9')
    role_password=$(random_text 29 'A-Z0-9')

    (umask 077 && printf '%s\n' "$admin_password" >"$folder/pwfile")
    if is_root; then
        chown postgres:postgres "$folder/pwfile"
    fi
    as_owner "$PGBIN/initdb" -D "$folder/data" -U "$ADMIN_USER" --pwfile="$folder/pwfile" \
        --locale=C --encoding=UTF8 --auth-local=scram-sha-256 --auth-host=$auth_host \
        --no-sync --no-instructions >"$folder/initdb.log" 2>&1 ||
        { cat "$folder/initdb.log" >&2; exit 1; }
    rm -f "$folder/pwfile"

    # Unix socket only, unless asked for TCP on the loopback. A throw-away cluster: no fsync. Failing statements
    # are logged with their text (the server's default), as on a real
    # server: no password may travel in a statement's text.
    cat >>"$folder/data/postgresql.conf" <<EOF

# pgcluster.sh
listen_addresses = '$listen'
unix_socket_directories = '$folder'
port = $PORT
fsync = off
synchronous_commit = off
full_page_writes = off
EOF

    as_owner "$PGBIN/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 start >/dev/null

    NEOGRID_LOGIN_PASSWORD=$login_password admin_psql -d postgres <<EOF
\getenv login_password NEOGRID_LOGIN_PASSWORD
CREATE ROLE $LOGIN_USER LOGIN PASSWORD :'login_password';
CREATE DATABASE $TEMPLATE_DB;
EOF
    NEOGRID_ROLE_PASSWORD=$role_password admin_psql -d "$TEMPLATE_DB" -v login_user="$LOGIN_USER" <<EOF
\getenv role_password NEOGRID_ROLE_PASSWORD
\i '$SOURCE_DIR/testerp/erp.sql'
\i '$SOURCE_DIR/sql/postgresql/install.sql'
EOF

    write_envfile "$envfile"
    trap - EXIT
}

[[ $# -eq 2 || ($# -eq 3 && $1 == start && $3 == tcp) ]] || usage
case $1 in
start)
    # The server and the tools run as postgres, which may not enter the caller's folder.
    envfile=$(realpath -m -- "$2")
    cd /
    start_cluster "$envfile" "${3:-}"
    ;;
stop)
    envfile=$(realpath -m -- "$2")
    cd /
    stop_cluster "$envfile"
    ;;
*)
    usage
    ;;
esac
