#!/usr/bin/env bash
# The module's main job on the demo database: starts a private PostgreSQL
# cluster, loads the test ERP with the demo data, checks the installation
# (neogrid-export --check), generates the export files of every company for
# March 2024 (with the sales summary) through the module, lists the files,
# checks that no password of the cluster occurs in the demo's output, the
# server's log or the notification log, and stops the cluster again.
#
#   bash scripts/demo.sh [OUTPUT_FOLDER [CONSOLE_OPTIONS...]]   (default: ./demo-output)
#
# CONSOLE_OPTIONS, when given, open the console on the demo database after
# the export through the stand-in host: --console (modal; the script goes on
# when the window is closed) or --console-modeless [--quit-after SECONDS].
# Under a display it is a real window; without one it runs offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${NEOGRID_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target neogrid_virivovo neogrid-host neogrid-export

output=$(realpath -m "${1:-demo-output}")
shift || true
console_options=("$@")
mkdir -p "$output"

settings=""
envfile=$(mktemp /tmp/neogrid-demo-env.XXXXXX)
demo_log=$(mktemp /tmp/neogrid-demo-log.XXXXXX)
trap 'bash testerp/pgcluster.sh stop "$envfile" >/dev/null 2>&1 || true; rm -f "$envfile" "$settings" "$demo_log"' EXIT
bash testerp/pgcluster.sh start "$envfile"
set -a; . "$envfile"; set +a

export PGHOST=$NEOGRID_PG_SOCKET PGPORT=$NEOGRID_PG_PORT PGUSER=$NEOGRID_PG_ADMIN_USER PGPASSWORD=$NEOGRID_PG_ADMIN_PASSWORD
psql -q -d postgres -c "CREATE DATABASE quarv TEMPLATE $NEOGRID_PG_TEMPLATE"
psql -q -v ON_ERROR_STOP=1 -v output_dir="$output" -v login_user="$NEOGRID_PG_USER" -d quarv -f testerp/demo.sql

settings=$(mktemp /tmp/neogrid-demo-settings.XXXXXX)
printf 'SERVER NAME=host=%s port=%s dbname=quarv\r\nUSER NAME=%s\r\nPASSWORD=%s\r\nDEFAULT COMPANY=1\r\n' \
  "$NEOGRID_PG_SOCKET" "$NEOGRID_PG_PORT" "$NEOGRID_PG_USER" "$NEOGRID_PG_PASSWORD" > "$settings"

# Runs a command with its output (both streams) shown and kept for the
# password check.
logged() {
  local rc=0
  "$@" 2>&1 | tee -a "$demo_log" || rc=${PIPESTATUS[0]}
  return "$rc"
}

export NEOGRID_DB_DRIVER=postgresql NEOGRID_ROLE_PASSWORD
status=0
# The day of installation: every object the module uses, through the role.
logged "$build/neogrid-export" --settings "$settings" --check || status=$?
# The host's road: load the module, connect, set a company, release.
logged "$build/neogrid-host" "$build/libneogrid_virivovo.so" "$settings" --company 1
# The main job: every company with a product list, March 2024, with summary.
logged "$build/neogrid-export" --settings "$settings" --company 0 --from 2024-03-01 --to 2024-03-31 --summary ||
  status=$?
echo
echo "Files in $output:"
ls -l "$output"
if [ ${#console_options[@]} -gt 0 ]; then
  logged "$build/neogrid-host" "$build/libneogrid_virivovo.so" "$settings" "${console_options[@]}" || status=$?
fi
echo
bash scripts/check-secrets.sh "$envfile" "$demo_log" "$NEOGRID_PG_SOCKET/server.log" \
  "$NEOGRID_PG_SOCKET/initdb.log" "$build/LogPDV" "$output" || status=1
exit $status
