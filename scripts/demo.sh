#!/usr/bin/env bash
# The module's main job on the demo database: starts a private PostgreSQL
# cluster, loads the test ERP with the demo data, checks the installation
# (neogrid-export --check), loads the module as the ERP host does, generates
# the export files of every company for March 2024 (with the sales summary),
# checks that no password of the cluster occurs in the demo's output, the
# server's log or the notification log, and stops the cluster again.
#
#   bash scripts/demo.sh [OUTPUT_FOLDER [CONSOLE_OPTIONS...]]   (default: ./demo-output)
#
# CONSOLE_OPTIONS, when given, open the console on the demo database after
# the export through the stand-in host: --console (modal; the script goes on
# when the window is closed) or --console-modeless [--quit-after SECONDS].
# Under a display it is a real window; without one it runs offscreen.
#
# It leaves the export files in OUTPUT_FOLDER and the commands' whole output
# in BUILD/demo.log (BUILD: NEOGRID_BUILD_DIR, default ./build); the cluster,
# its database and its history rows go with it.
set -euo pipefail
cd "$(dirname "$0")/.."

output=$(realpath -m "${1:-demo-output}")
shift || true
console_options=("$@")

if [ ${#console_options[@]} -gt 0 ]; then
  bash scripts/install-deps.sh demo console
else
  bash scripts/install-deps.sh demo
fi

build=${NEOGRID_BUILD_DIR:-build}
mkdir -p "$build"
build=$(realpath "$build")
echo "== Building the module and its two commands in $build (a few minutes the first time)"
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$build" -j"$(nproc)" --target neogrid_virivovo neogrid-host neogrid-export; } \
     >"$build/demo-build.log" 2>&1; then
  tail -n 40 "$build/demo-build.log" >&2
  echo "demo: the build failed; its whole output is in $build/demo-build.log" >&2
  exit 1
fi

mkdir -p "$output"
demo_log=$build/demo.log
: >"$demo_log"

settings=""
runtime=""
envfile=$(mktemp /tmp/neogrid-demo-env.XXXXXX)
trap 'bash testerp/pgcluster.sh stop "$envfile" >/dev/null 2>&1 || true; rm -f "$envfile" "$settings"; [ -z "$runtime" ] || rm -rf "$runtime"' EXIT
bash testerp/pgcluster.sh start "$envfile"
set -a; . "$envfile"; set +a

export PGHOST=$NEOGRID_PG_SOCKET PGPORT=$NEOGRID_PG_PORT PGUSER=$NEOGRID_PG_ADMIN_USER PGPASSWORD=$NEOGRID_PG_ADMIN_PASSWORD
psql -q -d postgres -c "CREATE DATABASE quarv TEMPLATE $NEOGRID_PG_TEMPLATE"
psql -q -v ON_ERROR_STOP=1 -v output_dir="$output" -v login_user="$NEOGRID_PG_USER" -d quarv -f testerp/demo.sql

settings=$(mktemp /tmp/neogrid-demo-settings.XXXXXX)
printf 'SERVER NAME=host=%s port=%s dbname=quarv\r\nUSER NAME=%s\r\nPASSWORD=%s\r\nDEFAULT COMPANY=1\r\n' \
  "$NEOGRID_PG_SOCKET" "$NEOGRID_PG_PORT" "$NEOGRID_PG_USER" "$NEOGRID_PG_PASSWORD" > "$settings"

# Qt wants a private runtime folder, which a root shell without a login
# session lacks (it would say so on every start).
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime=$(mktemp -d /tmp/neogrid-demo-runtime.XXXXXX)
  export XDG_RUNTIME_DIR=$runtime
fi

# The module's commands run as on the ERP's workstations, whose regional
# settings are Brazilian: a decimal comma, the same as the one the demo
# database's session writes (its QUARV.SET_NLS_PARAMETERS sets
# NLS_NUMERIC_CHARACTERS to ',.', as the ERP's does). On a workstation with a
# decimal point the check would rightly warn that the sales summary and the
# other files disagree.
module() {
  env LC_ALL=pt_BR.UTF-8 "$@"
}

# Runs a command with its output (both streams) kept in the demo's log for
# the password check, and shown, but for the lines that match FILTER (an
# extended regular expression; empty: none).
logged() {
  local filter=$1 rc=0
  shift
  "$@" 2>&1 | tee -a "$demo_log" | { if [ -n "$filter" ]; then grep -Ev -- "$filter" || true; else cat; fi; } ||
    rc=${PIPESTATUS[0]}
  return "$rc"
}

export NEOGRID_DB_DRIVER=postgresql NEOGRID_ROLE_PASSWORD
status=0
echo "== The check of the day of installation: every object the module uses, through the role"
logged '' module "$build/neogrid-export" --settings "$settings" --check || status=$?
echo
echo "== The host's road: load the module, connect, set a company, release"
logged '' module "$build/neogrid-host" "$build/libneogrid_virivovo.so" "$settings" --company 1 || status=$?
echo
echo "== The export: every company with a product list, March 2024, with the summary"
# The report at the end lists each file; the progress lines before it and
# the paths on standard output (for a scheduler) go to the log only.
logged '^(empresa [0-9]+: [^ ]+|/.*)$' \
  module "$build/neogrid-export" --settings "$settings" --company 0 --from 2024-03-01 --to 2024-03-31 --summary ||
  status=$?
if [ ${#console_options[@]} -gt 0 ]; then
  echo
  echo "== The console on the demo database"
  logged '' module "$build/neogrid-host" "$build/libneogrid_virivovo.so" "$settings" "${console_options[@]}" ||
    status=$?
fi
echo
bash scripts/check-secrets.sh "$envfile" "$demo_log" "$NEOGRID_PG_SOCKET/server.log" \
  "$NEOGRID_PG_SOCKET/initdb.log" "$build/LogPDV" "$output" || status=1
echo
echo "The export files are in $output; the commands' whole output is in $demo_log."
if [ -d "$build/LogPDV" ]; then
  echo "What the module noted on the way is in $build/LogPDV/."
fi
exit $status
