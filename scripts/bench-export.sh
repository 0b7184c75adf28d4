#!/usr/bin/env bash
# How the export compares with independent dumps of the same data: builds what
# it needs, starts a private PostgreSQL cluster, fills company 1 of a fresh
# test ERP at the scale asked (testerp/gen-scale.sql), then times
# gerar_arquivos (through neogrid-export, with the summary) against
#  - scripts/bench-dump.sql: the same six files, byte for byte, dumped by psql
#    from SQL written by hand from the file layouts (the yardstick: it shares
#    no statement with the export; its files are checked equal to the
#    export's), and
#  - psql dumping the export's own six statements with \copy (isolates the
#    client's cost),
# and prints the wall times, peak memories and ratios, with the time per
# file. Stops the cluster again. A measurement, not a test: it fails only
# when a side fails or the yardstick's files differ from the export's.
#
#   bash scripts/bench-export.sh [ITEMS [CUSTOMERS [PRODUCTS]]]   (default 100000 20000 5000)
#
# Environment: NEOGRID_BUILD_DIR (default build); BENCH_ROUNDS (default 3:
# the figures are the medians, beside the fastest round); BENCH_KEEP=1 keeps
# the generated files in the work folder it names. PGOPTIONS reaches every
# side's session.
set -euo pipefail
cd "$(dirname "$0")/.."

items=${1:-100000}
customers=${2:-20000}
products=${3:-5000}
rounds=${BENCH_ROUNDS:-3}
for n in "$items" "$customers" "$products" "$rounds"; do
  [[ $n =~ ^[0-9]+$ ]] || { echo "usage: $0 [ITEMS [CUSTOMERS [PRODUCTS]]]" >&2; exit 2; }
done

bash scripts/install-deps.sh

build=${NEOGRID_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target neogrid-export bench-export >/dev/null
build=$(realpath "$build")

work=$(mktemp -d /tmp/neogrid-bench.XXXXXX)
envfile=$work/pg.env
cleanup() {
  bash testerp/pgcluster.sh stop "$envfile" >/dev/null 2>&1 || true
  if [[ ${BENCH_KEEP:-0} == 1 ]]; then
    rm -f "$work/settings"
    echo "files kept in $work" >&2
  else
    rm -rf -- "$work"
  fi
}
trap cleanup EXIT
mkdir "$work/export" "$work/copy" "$work/dump"

bash testerp/pgcluster.sh start "$envfile"
set -a; . "$envfile"; set +a
export PGHOST=$NEOGRID_PG_SOCKET PGPORT=$NEOGRID_PG_PORT PGUSER=$NEOGRID_PG_ADMIN_USER PGPASSWORD=$NEOGRID_PG_ADMIN_PASSWORD
psql -X -q -d postgres -c "CREATE DATABASE quarv TEMPLATE $NEOGRID_PG_TEMPLATE"

echo "loading $items invoice items, $customers customers, $products products into company 1..."
TIMEFORMAT='loaded in %1R s'
time psql -X -q -v ON_ERROR_STOP=1 -v output_dir="$work/export" -v login_user="$NEOGRID_PG_USER" \
  -v items="$items" -v customers="$customers" -v products="$products" -d quarv -f testerp/gen-scale.sql
echo

(umask 077 && printf 'SERVER NAME=host=%s port=%s dbname=quarv\r\nUSER NAME=%s\r\nPASSWORD=%s\r\nDEFAULT COMPANY=1\r\n' \
  "$NEOGRID_PG_SOCKET" "$NEOGRID_PG_PORT" "$NEOGRID_PG_USER" "$NEOGRID_PG_PASSWORD" > "$work/settings")
export NEOGRID_DB_DRIVER=postgresql NEOGRID_ROLE_PASSWORD QT_QPA_PLATFORM=offscreen

"$build/bench-export" --settings "$work/settings" --neogrid-export "$build/neogrid-export" --database quarv \
  --copy-dir "$work/copy" --dump-script scripts/bench-dump.sql --dump-dir "$work/dump" --company 1 --from 2024-03-01 --to 2024-03-31 --rounds "$rounds"
