#!/usr/bin/env bash
# How the integration detail behaves at scale: builds what it needs, starts a
# private PostgreSQL cluster, fills company 1 of a fresh test ERP with
# PRODUCTS products, all in its product list (testerp/gen-scale.sql), and
# HISTORY history rows (one in a thousand a failure of sixty lines), and a
# company 2 without a product list, then runs bench-screens, which takes the
# steps a user takes in company 1's detail (opening it from the console, the
# product search, sorting the product list, scrolling the history to its
# end, Ctrl+End there, a generation, closing it) and then company 2's product
# search, which offers every product, printing for each step its time, the
# longest hold of the interface thread and the peak memory, and per round the
# memory before and after (see tools/bench-screens.cpp). Stops the cluster
# again. A measurement, not a test: it fails only when a step fails.
#
#   bash scripts/bench-screens.sh [PRODUCTS [HISTORY]]   (default 200000 100000)
#
# Environment: NEOGRID_BUILD_DIR (default build); BENCH_ROUNDS (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."

products=${1:-200000}
history=${2:-100000}
rounds=${BENCH_ROUNDS:-3}
for n in "$products" "$history" "$rounds"; do
  [[ $n =~ ^[0-9]+$ ]] || { echo "usage: $0 [PRODUCTS [HISTORY]]" >&2; exit 2; }
done

bash scripts/install-deps.sh

build=${NEOGRID_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench-screens >/dev/null
build=$(realpath "$build")

work=$(mktemp -d /tmp/neogrid-bench-screens.XXXXXX)
envfile=$work/pg.env
cleanup() {
  bash testerp/pgcluster.sh stop "$envfile" >/dev/null 2>&1 || true
  rm -rf -- "$work"
}
trap cleanup EXIT
mkdir "$work/export"

bash testerp/pgcluster.sh start "$envfile"
set -a; . "$envfile"; set +a
export PGHOST=$NEOGRID_PG_SOCKET PGPORT=$NEOGRID_PG_PORT PGUSER=$NEOGRID_PG_ADMIN_USER PGPASSWORD=$NEOGRID_PG_ADMIN_PASSWORD
psql -X -q -d postgres -c "CREATE DATABASE quarv TEMPLATE $NEOGRID_PG_TEMPLATE"

echo "loading $products products and $history history rows into company 1..."
TIMEFORMAT='loaded in %1R s'
time {
  psql -X -q -v ON_ERROR_STOP=1 -v output_dir="$work/export" -v login_user="$NEOGRID_PG_USER" \
    -v items=1000 -v customers=100 -v products="$products" -d quarv -f testerp/gen-scale.sql >/dev/null
  psql -X -q -v ON_ERROR_STOP=1 -v history="$history" -v output_dir="$work/export" -d quarv <<'SQL'
INSERT INTO quarv_ven.historico_neogrid (id_historico_neogrid, data_integracao, codigo_empresa, data_inicial,
                                         data_final, automatico, caminho_arquivos, mensagem_integracao)
SELECT nextval('quarv_ven.sq_historico_neogrid'), timestamp '2020-01-01' + n * interval '17 minutes', 1,
       date '2019-12-01' + (n / 100), date '2019-12-31' + (n / 100), n % 2, :'output_dir',
       CASE WHEN n % 1000 = 0
            THEN 'Erro: ' || (SELECT string_agg('linha ' || k || ' da mensagem da geração ' || n, E'\n')
                                FROM generate_series(1, 60) k)
            WHEN n % 10 = 0 THEN 'Erro: Não foi possível criar o arquivo 01_ACC_CADPROD_' || n || '.txt'
       END
  FROM generate_series(1, :history) n;
-- Company 2: no product list, so that its product search offers every product.
INSERT INTO quarv_fis.empresa (codigo_empresa, cgc, razao_social, nome_fantasia, uf, cidade, bairro, cep,
                               utiliza_integracao_neogrid, integracao_neogrid_caminho, integracao_neogrid_fornec)
SELECT 2, cgc, razao_social || ' - FILIAL', nome_fantasia, uf, cidade, bairro, cep, 1, :'output_dir', 900
  FROM quarv_fis.empresa WHERE codigo_empresa = 1;
INSERT INTO quarv.usuario_empresa (usuario, codigo_empresa)
SELECT usuario, 2 FROM quarv.usuario_empresa WHERE codigo_empresa = 1;
ANALYZE quarv_ven.historico_neogrid;
SQL
}
echo

(umask 077 && printf 'SERVER NAME=host=%s port=%s dbname=quarv\r\nUSER NAME=%s\r\nPASSWORD=%s\r\nDEFAULT COMPANY=1\r\n' \
  "$NEOGRID_PG_SOCKET" "$NEOGRID_PG_PORT" "$NEOGRID_PG_USER" "$NEOGRID_PG_PASSWORD" > "$work/settings")
export NEOGRID_DB_DRIVER=postgresql NEOGRID_ROLE_PASSWORD QT_QPA_PLATFORM=offscreen

"$build/bench-screens" --settings "$work/settings" --company 1 --search-company 2 --rounds "$rounds"
