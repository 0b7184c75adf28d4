#!/usr/bin/env bash
# The Windows stage of the test command: builds the module for 64-bit Windows
# against the Windows kit (scripts/build-windows.sh) and runs it under wine64
# against the test ERP, on a private cluster that listens on TCP 127.0.0.1 as
# well (a Windows program reaches no Unix socket):
#
#   scripts/test-windows.sh OUTDIR
#
#   1. neogrid-export --check;
#   2. the export of every company, twice over the same folders and report
#      (a folder and a report with accents in their names, a folder given
#      with forward slashes and a final backslash): the files byte for byte
#      as tests/expected/export/, every history row recorded, the report
#      read back; standard output on a full disk said in Portuguese;
#   3. the publication's faults that Windows shows: a reader holding a final
#      file open without sharing its deletion (nothing replaced, then the
#      next run publishes), a reader holding the report, a run killed in the
#      middle of its files, a run past its time limit, two runs at once on
#      the folder's lock;
#   4. the stand-in host loading the module's DLL and calling its entries
#      (the console shown and closed, with the windows plug-in although
#      DISPLAY is cleared), and the screens rendered by render-screens
#      offscreen and with the windows plug-in under Xvfb (PNG files in
#      OUTDIR/screens-offscreen and OUTDIR/screens-windows);
#   5. the module's 32-bit DLL linked against the 32-bit kit, when it is
#      there, and its export table and SetEmpresa's stdcall return checked.
#
# Each check prints "ok" or "FAILED" with its name; the summary names every
# failure, and the status is 1 when there is one. The Wine prefix stays in
# OUTDIR/wineprefix between runs (a cold one takes about 10 s more).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

[[ $# -eq 1 ]] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
bin=$out/bin
envfile=$out/pgtest.env
failures=()
stage_start=$SECONDS

ok() { echo "ok: $*"; }
fail() {
    echo "FAILED: $*" >&2
    failures+=("$*")
}
# check NAME COMMAND...: ok or FAILED by the command's status.
check() {
    local name=$1
    shift
    if "$@"; then ok "$name"; else fail "$name"; return 1; fi
}

env_value() { sed -n "s/^$2=//p" "$1" | head -n 1; }
# A Linux path as Windows programs under Wine name it.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

echo "== Windows build in $out (output in $out/build.log)"
if ! NEOGRID_JOBS=${NEOGRID_JOBS:-$(nproc)} bash scripts/build-windows.sh "$out" >"$out/build.log" 2>&1; then
    tail -n 50 "$out/build.log" >&2
    echo "== FAILED: Windows build" >&2
    exit 1
fi
echo "built in $((SECONDS - stage_start)) s"

# The 32-bit DLL builds beside the runs, which mostly wait for Wine and the
# server.
kit_i686=${NEOGRID_WINDOWS_KIT_DIR:-$root/../shared/windows-kit}/qt5.15.8-mingw-w64-i686-kit.tar.xz
build_i686=
i686_start=$SECONDS
if [[ -f $kit_i686 ]]; then
    NEOGRID_JOBS=${NEOGRID_JOBS:-$(nproc)} nice -n 5 bash scripts/build-windows.sh "$out-i686" i686 \
        >"$out/build-i686.log" 2>&1 &
    build_i686=$!
fi

wine=/usr/lib/wine/wine64
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all
# Wine takes its locale from the environment: a Brazilian workstation, whose
# decimal comma the expected files carry. The C library must know the locale
# too, or Wine hands the programs their non-ASCII arguments mangled: it is
# compiled into OUTDIR/locale when the system has not got it.
wine_env=(env LC_ALL=pt_BR.UTF-8 LANG=pt_BR.UTF-8 NEOGRID_DB_DRIVER=postgresql)
if ! locale -a 2>/dev/null | grep -qix 'pt_BR.utf-\?8'; then
    if [[ ! -d $out/locale/pt_BR.UTF-8 ]]; then
        mkdir -p "$out/locale"
        localedef -i pt_BR -f UTF-8 "$out/locale/pt_BR.UTF-8" || echo "pt_BR.UTF-8 could not be compiled" >&2
    fi
    wine_env+=(LOCPATH="$out/locale")
fi

work=$(mktemp -d /tmp/neogrid-win.XXXXXX)
cleanup() {
    [[ -n ${lock_holder:-} ]] && kill "$lock_holder" 2>/dev/null
    [[ -n ${build_i686:-} ]] && kill "$build_i686" 2>/dev/null
    /usr/lib/wine/wineserver -k 2>/dev/null
    bash testerp/pgcluster.sh stop "$envfile" >/dev/null 2>&1
    [[ $work == /tmp/neogrid-win.* ]] && rm -rf -- "$work"
}
trap cleanup EXIT

echo "== test cluster on TCP 127.0.0.1"
if ! bash testerp/pgcluster.sh start "$envfile" tcp; then
    echo "== FAILED: the test cluster did not start" >&2
    exit 1
fi
export PGHOST=$(env_value "$envfile" NEOGRID_PG_SOCKET) PGPORT=$(env_value "$envfile" NEOGRID_PG_PORT)
export PGUSER=$(env_value "$envfile" NEOGRID_PG_ADMIN_USER)
export PGPASSWORD=$(env_value "$envfile" NEOGRID_PG_ADMIN_PASSWORD)
wine_env+=(NEOGRID_ROLE_PASSWORD="$(env_value "$envfile" NEOGRID_ROLE_PASSWORD)")
psql_db() { psql -X -q -At -v ON_ERROR_STOP=1 -d "$@"; }

# new_database NAME FIXTURE: a copy of the test ERP with the fixture's rows,
# and a settings file for it over TCP (readable by its owner only).
new_database() {
    local name=$1 fixture=$2
    psql_db postgres -c "CREATE DATABASE $name TEMPLATE $(env_value "$envfile" NEOGRID_PG_TEMPLATE)" &&
        psql_db "$name" -f "$fixture" >/dev/null || return 1
    (umask 077 && printf 'SERVER NAME=host=127.0.0.1 port=%s dbname=%s\r\nUSER NAME=%s\r\nPASSWORD=%s\r\n' \
        "$PGPORT" "$name" "$(env_value "$envfile" NEOGRID_PG_USER)" "$(env_value "$envfile" NEOGRID_PG_PASSWORD)" \
        >"$work/$name.settings")
}

# Starts the Wine server and makes the prefix, so that the first timed run
# does not pay for it. Wine brings no Windows fonts here: DejaVu Sans plays
# them in the Windows folder's Fonts.
"$wine" cmd /c exit >/dev/null 2>&1
cp -u /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
    "$WINEPREFIX/drive_c/windows/Fonts/"

# run_export LOG ARGUMENT...: neogrid-export under Wine, standard output to
# LOG.out, standard error to LOG.err; the status is the command's.
run_export() {
    local log=$1
    shift
    (cd "$bin" && timeout 180 "${wine_env[@]}" "$wine" neogrid-export.exe "$@" >"$log.out" 2>"$log.err")
}
# start_export LOG ARGS...: the same in the background, $! its own process
# (the program itself, for a kill -9).
start_export() {
    local log=$1
    shift
    (cd "$bin" && exec "${wine_env[@]}" "$wine" neogrid-export.exe "$@" >"$log.out" 2>"$log.err") &
}

if ! new_database win_export tests/fixtures/export_fixture.sql; then
    echo "== FAILED: the export's database" >&2
    exit 1
fi
settings=$(winpath "$work/win_export.settings")
mkdir -p "$work/exportação" "$work/cento"
psql_db win_export -c "UPDATE quarv_fis.empresa SET integracao_neogrid_caminho = CASE codigo_empresa
    WHEN 5 THEN '$(winpath "$work/exportação")' ELSE 'Z:$work/cento/' END WHERE codigo_empresa IN (5, 123)"
period=(--from 2024-01-01 --to 2024-01-31 --summary)
types=(CADPROD CADSITE POSESTQ SELLOUT PDVS SELLOUTALL)

# same_as_expected DIR PREFIX: the folder holds the six expected files of
# the company and nothing else (the lock file goes with its holder).
same_as_expected() {
    local dir=$1 prefix=$2 t name names
    for t in "${types[@]}"; do
        name=${prefix}_ACC_${t}_20240131.txt
        cmp -s "$dir/$name" "tests/expected/export/$name" || { echo "$dir/$name differs" >&2; return 1; }
    done
    names=$(ls -A "$dir" | sort | tr '\n' ' ')
    [[ $names == "$(printf '%s\n' "${types[@]/#/${prefix}_ACC_}" | sed 's/$/_20240131.txt/' | sort | tr '\n' ' ')" ]] ||
        { echo "$dir holds: $names" >&2; return 1; }
}
# A folder's state: every name with its content's digest, but the lock
# file's (it describes its last holder).
state_of() { (cd "$1" && find . -mindepth 1 ! -name .neogrid-virivovo.lock | sort | while read -r f; do
    if [[ -d $f ]]; then echo "$f/"; else echo "$f $(md5sum <"$f")"; fi
done); }
history() { psql_db win_export -c "SELECT codigo_empresa || '|' || automatico || '|' || coalesce(mensagem_integracao, '')
    FROM quarv_ven.historico_neogrid ORDER BY id_historico_neogrid"; }
history_count() { history | wc -l; }

echo "== --check"
start=$SECONDS
(cd "$bin" && timeout 120 "${wine_env[@]}" "$wine" neogrid-export.exe --settings "$settings" --check \
    >"$work/check.out" 2>&1)
status=$?
if [[ $status -eq 0 ]] && ! grep -vqE '^(OK|NLS) ' "$work/check.out"; then
    ok "--check: $(grep -c '^OK' "$work/check.out") objects OK ($((SECONDS - start)) s)"
else
    cat "$work/check.out" >&2
    fail "--check (status $status)"
fi

echo "== the export of every company, twice"
report=$work/relatório.csv
for round in 1 2; do
    start=$SECONDS
    run_export "$work/all$round" --settings "$settings" --company 0 "${period[@]}" --report "$(winpath "$report")"
    status=$?
    if [[ $status -ne 0 ]]; then
        tail -n 20 "$work/all$round.err" >&2
        fail "export $round: status $status"
        continue
    fi
    ok "export $round: status 0 ($((SECONDS - start)) s)"
    check "export $round: company 5's files byte for byte" same_as_expected "$work/exportação" 05
    check "export $round: company 123's files byte for byte" same_as_expected "$work/cento" 12
    printed=$(tr -d '\r' <"$work/all$round.out" | grep -c '^Z:.*_ACC_.*_20240131\.txt$')
    check "export $round: 12 paths printed ($printed)" test "$printed" -eq 12
    recorded=$(history | grep -c '^[0-9]*|1|$')
    check "export $round: every history row recorded ($recorded of $((2 * round)))" test "$recorded" -eq $((2 * round))
    # The report (CSV, CR LF lines): a header and one line per company and
    # file, each with the file's Windows path, OK and its history row OK.
    lines=$(tail -n +2 "$report" | tr -d '\r' | grep -c ',OK,OK,.*,2024-01-01,2024-01-31$')
    if ! check "export $round: the report read back ($lines lines of 12 OK)" test "$lines" -eq 12 -a \
        "$(wc -l <"$report")" -eq 13; then
        head -n 3 "$report" | cat -A >&2
    fi
    check "export $round: the report names the files by their Windows paths" \
        grep -qF "5,$(winpath "$work/exportação")\\05_ACC_CADPROD_20240131.txt," "$report"
done

# Standard output on a full disk: the run fails and says why in the
# module's words, as the system reports it (the C runtime's own text is
# English).
full_disk_said() {
    (cd "$bin" && timeout 60 "${wine_env[@]}" "$wine" neogrid-export.exe --help >/dev/full 2>"$work/full.err")
    local status=$?
    [[ $status -eq 1 ]] && tr -d '\r' <"$work/full.err" |
        grep -qxF 'neogrid-export: não foi possível escrever na saída padrão: não há espaço livre no disco' ||
        { echo "status $status: $(cat "$work/full.err")" >&2; return 1; }
}
check "standard output on a full disk: status 1, the reason in Portuguese" full_disk_said

# hold FILE: a reader holds FILE open (read access, reads shared only) until
# release; the holder's process id in $holder.
hold() {
    rm -f "$work/release" "$work/held"
    (cd "$bin" && timeout 180 "${wine_env[@]}" "$wine" hold-file.exe "$(winpath "$1")" "$(winpath "$work/release")" >"$work/held") &
    holder=$!
    for _ in $(seq 300); do
        grep -q held "$work/held" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
release() {
    touch "$work/release"
    wait "$holder"
}

echo "== a reader holds a final file open"
before=$(state_of "$work/exportação")
rows=$(history_count)
if hold "$work/exportação/05_ACC_SELLOUT_20240131.txt"; then
    run_export "$work/held" --settings "$settings" --company 5 "${period[@]}"
    status=$?
    check "held file: status 1 ($status)" test "$status" -eq 1
    check "held file: the message says the file is open in another program" \
        grep -q 'aberto em outro programa, que não deixa substituí-lo. Nenhum arquivo foi substituído' "$work/held.err"
    check "held file: nothing replaced, nothing left beside" test "$(state_of "$work/exportação")" == "$before"
    check "held file: the history row tells the error" \
        test "$(history | tail -n 1 | cut -c1-10)" == "5|1|Erro: " -a "$(history_count)" -eq $((rows + 1))
    release
    run_export "$work/after-held" --settings "$settings" --company 5 "${period[@]}"
    check "held file closed: the next run publishes (status $?)" same_as_expected "$work/exportação" 05
else
    release
    fail "held file: the reader could not open the file"
fi

echo "== a reader holds the report open"
before=$(md5sum <"$report")
if hold "$report"; then
    run_export "$work/held-report" --settings "$settings" --company 5 "${period[@]}" --report "$(winpath "$report")"
    status=$?
    check "held report: refused before the run (status $status)" test "$status" -eq 2
    check "held report: the message names the report" grep -qF "$(winpath "$report")" "$work/held-report.err"
    check "held report: the report as it was" test "$(md5sum <"$report")" == "$before"
    check "held report: no file beside it" test "$(ls -A "$work" | grep -c '^relat')" -eq 1
    release
else
    release
    fail "held report: the reader could not open the report"
fi

# A second session holds the invoices locked: a run waits in its sales file
# until it goes.
lock_invoices() {
    PGAPPNAME=neogrid-win-lock psql -X -q -d win_export \
        -c "BEGIN; LOCK TABLE quarv_nfe.nota_fiscal IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(600);" \
        >/dev/null 2>&1 &
    lock_holder=$!
    for _ in $(seq 100); do
        [[ $(psql_db win_export -c "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a USING (pid)
            WHERE a.application_name = 'neogrid-win-lock' AND l.mode = 'AccessExclusiveLock' AND l.granted") -gt 0 ]] &&
            return 0
        sleep 0.1
    done
    return 1
}
unlock_invoices() {
    psql_db win_export -c "SELECT pg_terminate_backend(pid) FROM pg_stat_activity
        WHERE application_name = 'neogrid-win-lock'" >/dev/null
    wait "$lock_holder" 2>/dev/null
    lock_holder=
}
# Waits until N sessions of the module wait for a lock.
waiting_sessions() {
    local n=$1
    for _ in $(seq 600); do
        [[ $(psql_db win_export -c "SELECT count(*) FROM pg_stat_activity WHERE datname = 'win_export'
            AND usename = 'neogrid' AND wait_event_type = 'Lock'") -eq $n ]] && return 0
        sleep 0.1
    done
    return 1
}

echo "== a run killed in the middle of its files"
before=$(state_of "$work/exportação")
rows=$(history_count)
lock_invoices || fail "killed run: the invoices could not be locked"
start_export "$work/killed" --settings "$settings" --company 5 "${period[@]}"
killed=$!
if waiting_sessions 1; then
    kill -KILL "$killed"
    wait "$killed" 2>/dev/null
    unlock_invoices
    after=$(state_of "$work/exportação" | grep -v '^\./\.neogrid-virivovo-[A-Za-z0-9]*/')
    check "killed run: nothing published, its work folder left" test "$after" == "$before" -a \
        "$(ls -A "$work/exportação" | grep -c '^\.neogrid-virivovo-')" -eq 1
    check "killed run: no history row" test "$(history_count)" -eq "$rows"
    run_export "$work/after-kill" --settings "$settings" --company 5 "${period[@]}"
    status=$?
    check "killed run: the next run is not held by its lock (status $status)" test "$status" -eq 0
    check "killed run: the next run removes its work folder and publishes" same_as_expected "$work/exportação" 05
    # The notification log, in the workstation's ANSI code page, says so.
    check "killed run: the notification log names the removed work folder" grep -qF \
        "Pasta de trabalho de uma geração interrompida removida: $(winpath "$work/exportação")\.neogrid-virivovo-" \
        <(iconv -f CP1252 -t UTF-8 "$bin"/LogPDV/Notificacoes_*.txt)
else
    kill -KILL "$killed" 2>/dev/null
    unlock_invoices
    fail "killed run: the run never waited in its sales file"
fi

echo "== a run past its time limit"
before=$(state_of "$work/exportação")
rows=$(history_count)
lock_invoices || fail "time limit: the invoices could not be locked"
start=$SECONDS
run_export "$work/timeout" --settings "$settings" --company 5 "${period[@]}" --timeout 3
status=$?
unlock_invoices
check "time limit: stopped with status 4 ($status, $((SECONDS - start)) s)" test "$status" -eq 4
check "time limit: nothing published, nothing left beside" test "$(state_of "$work/exportação")" == "$before"
check "time limit: the history row tells it" \
    test "$(history | tail -n 1 | cut -c1-20)" == "5|1|Erro: Tempo esgo" -a "$(history_count)" -eq $((rows + 1))

echo "== two runs at once on the folder's lock"
rows=$(history_count)
lock_invoices || fail "two runs: the invoices could not be locked"
start_export "$work/first" --settings "$settings" --company 5 "${period[@]}"
first=$!
if waiting_sessions 1; then
    run_export "$work/second" --settings "$settings" --company 5 "${period[@]}"
    status=$?
    check "two runs: the second fails at once (status $status)" test "$status" -eq 1
    check "two runs: the second names the lock's holder" grep -q 'está em uso por outra geração' "$work/second.err"
    start_export "$work/third" --settings "$settings" --company 5 "${period[@]}" --wait 60
    third=$!
    sleep 2
    check "two runs: with --wait a third waits for the lock" kill -0 "$third"
    unlock_invoices
    wait "$first"
    status=$?
    check "two runs: the first ends well (status $status)" test "$status" -eq 0
    wait "$third"
    status=$?
    check "two runs: the waiting one runs after it (status $status)" test "$status" -eq 0
    check "two runs: one run's six files, whole" same_as_expected "$work/exportação" 05
    check "two runs: each run's history row" test "$(history | tail -n 3 | cut -c1-10 | tr '\n' ' ')" == \
        "5|1|Erro:  5|1| 5|1| "
else
    kill -KILL "$first" 2>/dev/null
    unlock_invoices
    fail "two runs: the first never waited in its sales file"
fi
check "every history row of the stage ($(history_count))" test "$(history_count)" -eq $((rows + 3))

# The folder column takes 255 characters: the work folder's files inside
# such a folder pass Windows' 260.
echo "== files past MAX_PATH"
deep=$work/cento
for level in 1 2 3; do
    deep+=/pasta-de-exportacao-com-um-nome-bem-comprido-para-passar-do-limite-$level
done
mkdir -p "$deep"
psql_db win_export -c "UPDATE quarv_fis.empresa SET integracao_neogrid_caminho = '$(winpath "$deep")'
    WHERE codigo_empresa = 123"
run_export "$work/deep" --settings "$settings" --company 123 "${period[@]}"
status=$?
check "long folder (${#deep} characters, its work files over 260): status $status" test "$status" -eq 0
check "long folder: company 123's files byte for byte" same_as_expected "$deep" 12

echo "== the stand-in host and the screens"
if new_database win_screens tests/fixtures/screens_fixture.sql; then
    screens_settings=$(winpath "$work/win_screens.settings")
    # A Windows session has no DISPLAY variable (Wine passes the Linux one
    # on): cleared, the module must still choose the windows plug-in, or its
    # console would be drawn nowhere.
    (cd "$bin" && timeout 120 xvfb-run -a "${wine_env[@]}" "$wine" cmd /c \
        "set DISPLAY=&& neogrid-host.exe neogrid_virivovo.dll $screens_settings --company 2 --console-modeless --quit-after 2" \
        >"$work/host.out" 2>&1)
    status=$?
    tr -d '\r' <"$work/host.out" >"$work/host.txt"
    check "neogrid-host: DBSyncXE, SetEmpresa, the console and LibExit of the DLL (status $status)" \
        test "$(grep -c ' ok$' "$work/host.txt")" -eq 4 || cat "$work/host.txt" >&2
    check "neogrid-host: the module shows its windows through the windows plug-in without DISPLAY" \
        grep -qx 'neogrid-host: Qt platform windows' "$work/host.txt" || cat "$work/host.txt" >&2
    # Without a display, as on Linux (offscreen, with the Windows fonts), and
    # through the windows plug-in on an Xvfb display.
    for platform in offscreen windows; do
        rm -rf "$out/screens-$platform"
        mkdir -p "$out/screens-$platform"
        start=$SECONDS
        if [[ $platform == offscreen ]]; then
            display=()
            option=()
        else
            display=(xvfb-run -a -s "-screen 0 1280x1024x24")
            option=(-platform windows)
        fi
        (cd "$bin" && timeout 180 "${display[@]}" "${wine_env[@]}" "$wine" render-screens.exe \
            "$(winpath "$out/screens-$platform")" --settings "$screens_settings" --company 1 "${option[@]}" \
            >"$work/screens-$platform.out" 2>&1)
        status=$?
        pngs=$(find "$out/screens-$platform" -name '*.png' -size +1k | wc -l)
        check "render-screens, $platform: $pngs screens in $out/screens-$platform (status $status, $((SECONDS - start)) s)" \
            test "$status" -eq 0 -a "$pngs" -ge 7
    done
else
    fail "the screens' database"
fi
/usr/lib/wine/wineserver -k 2>/dev/null

# As after every suite: no password of the cluster in what the programs
# wrote (their output, the notification log) or in the server's log.
check "no password in the programs' output, the notification log or the server's log" \
    bash scripts/check-secrets.sh "$envfile" "$work"/*.out "$work"/*.err "$work"/*.csv "$work/exportação" \
    "$work/cento" \
    "$bin/LogPDV" "$PGHOST/server.log"

echo "== the 32-bit DLL"
i686_status=1
if [[ -n $build_i686 ]]; then
    wait "$build_i686"
    i686_status=$?
    build_i686=
fi
if [[ ! -f $kit_i686 ]]; then
    echo "skipped: no 32-bit kit ($kit_i686)"
elif [[ $i686_status -eq 0 ]]; then
    dll=$out-i686/neogrid_virivovo.dll
    exports=$(i686-w64-mingw32-objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
    check "32-bit DLL exports exactly the host's six names: $exports" test "$exports" == \
        "DBSyncXE Ex_F_IntegracaoNeoGridVirivovo LibExit NeoGridLastError NeoGridProcessEvents SetEmpresa "
    setempresa=$(i686-w64-mingw32-objdump -d --no-show-raw-insn "$dll" | awk '/<_?SetEmpresa(@8)?>:$/ {on = 1; next}
        on && /^$/ {exit} on && $2 ~ /^ret/ {last = $2 " " $3} END {print last}')
    check "32-bit DLL: SetEmpresa removes its 8 bytes ($setempresa; the build ready after $((SECONDS - i686_start)) s)" \
        grep -qE 'ret[lw]?[[:space:]]+\$0x8' <<<"$setempresa"
else
    tail -n 30 "$out/build-i686.log" >&2
    fail "32-bit DLL: build"
fi

echo "== Windows stage: $((SECONDS - stage_start)) s"
if [[ ${#failures[@]} -gt 0 ]]; then
    echo "== Windows stage FAILED:" >&2
    printf '  %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "== Windows stage: all passed"
