#!/usr/bin/env bash
# The README's test command, and all that CI runs. Installs what is missing,
# then:
#   1. builds the module, its tools and its tests in ./build and runs every
#      test through CTest (the tests start a private PostgreSQL cluster, Unix
#      socket only, in a fresh folder under /tmp);
#   2. the same in ./build-asan with AddressSanitizer and
#      UndefinedBehaviorSanitizer: any finding fails the test it occurs in;
#   3. builds the fuzz targets with clang in ./build-fuzz and runs each for
#      NEOGRID_FUZZ_SECONDS (20) seconds from its seeds in fuzz/corpus/; a
#      crash fails the run and its input stays in fuzz/corpus/<target>/;
#   4. builds the module for 32-bit x86 against Qt 5.15 in ./build-i386 with
#      the stand-in host written in Free Pascal (scripts/build-host32.sh), and
#      runs the host's test on them (tests/test_pascal_host.cpp, of ./build):
#      the entries' calling conventions, the arguments, the release; then
#      builds the entries for 32-bit Windows with MinGW (and clang in MSVC's
#      mode) and checks their export names (scripts/check-windows-entries.sh);
#   5. builds the whole tree again (module, tools, every test program)
#      against Debian's Qt 5.15 for amd64 in ./build-qt5, the Qt of the
#      ERP host's kits, and runs every test there through CTest as well;
#   6. builds the module for Windows (x86_64) with MinGW against the Qt 5.15
#      kit of ../shared/windows-kit/ in ./build-win64 and runs it under
#      wine64 against its own cluster over TCP: the check, the export byte
#      for byte, the history, the report, the publication's and the lock's
#      faults, the stand-in host, the screens under Xvfb; links the 32-bit
#      DLL against the i686 kit when it is there (scripts/test-windows.sh);
#   7. after each test suite, before its cluster is stopped, checks that no
#      password of the cluster, nor one a test used on purpose, occurs in the
#      run's logs and messages, the server's log, the notification logs, the
#      suite's settings in its environment (kept in DIR/ctest-environment.log)
#      or a core dump a crashed test left.
# Every stage runs even after an earlier one failed, so that one run shows
# every problem; the exit status is 1 when any stage failed.
#
# The tests mostly wait for the server, so the next build runs beside them,
# at a lower priority: the sanitizer and 32-bit builds beside the first test
# suite, the 32-bit host test beside the rest of the sanitizer build, the
# fuzz build and runs, the Qt 5.15 build and the Windows stage beside the
# sanitizer suite.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# The test command compares with the expected files; it never rewrites them
# (scripts/update-expected.sh does, on purpose), whatever the shell exported.
unset NEOGRID_UPDATE_EXPECTED

bash scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${NEOGRID_FUZZ_SECONDS:-20}
fuzz_targets=(settings_text number_text date_text conn_info)
failed=()
timings=()

# The clusters are stopped here rather than by CTest's pg_stop, so that the
# password check can still read their env files and server logs; also when
# this script is interrupted.
stop_clusters() {
    for envfile in build/pgtest.env build-asan/pgtest.env build-i386/pgtest.env build-qt5/pgtest.env \
        build-win64/pgtest.env; do
        bash testerp/pgcluster.sh stop "$envfile" >/dev/null 2>&1 || true
    done
}
trap stop_clusters EXIT

env_value() {
    sed -n "s/^$2=//p" "$1" | head -n 1
}

# build DIR LOG CMAKE_OPTION...: configures and builds (the fuzz targets in
# build-fuzz, the module everywhere else); the output goes to LOG.
build() {
    local dir=$1 log=$2 source=.
    shift 2
    if [[ $dir == build-fuzz ]]; then
        source=fuzz
    fi
    mkdir -p "$dir"
    cmake -S "$source" -B "$dir" "$@" >"$log" 2>&1 && cmake --build "$dir" -j"$jobs" >>"$log" 2>&1
}

# tests NAME DIR: every test of a build through CTest, then the password
# check over what the run left, then the cluster is stopped.
tests() {
    local name=$1 dir=$2 start=$SECONDS envfile=$2/pgtest.env
    echo "== $name: tests"
    # The suite's own part of its environment (database, Qt, sanitizer and
    # module settings), kept with its output; the rest of CI's environment
    # is not written down.
    env | grep -E '^(NEOGRID_|PG|QT_|ASAN_|UBSAN_|LSAN_|CTEST_)' | LC_ALL=C sort >"$dir/ctest-environment.log" || true
    if ! (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" -E '^pg_stop$' -FC '^pg$') \
        2>&1 | tee "$dir/ctest-output.log"; then
        failed+=("$name: tests")
    fi
    timings+=("$name tests: $((SECONDS - start)) s")

    echo "== $name: passwords in logs and messages"
    if [[ -f $envfile ]]; then
        local socket logs=() dumps=()
        socket=$(env_value "$envfile" NEOGRID_PG_SOCKET)
        mapfile -t logs < <(find "$dir" -type d -name LogPDV)
        mapfile -t dumps < <(find "$dir" -type f \( -name core -o -name 'core.[0-9]*' \))
        bash scripts/check-secrets.sh "$envfile" "$dir/Testing/Temporary" "$dir/ctest-output.log" \
            "$dir/ctest-environment.log" "$socket/server.log" "$socket/initdb.log" "${logs[@]}" "${dumps[@]}" ||
            failed+=("$name: password in a log")
    else
        echo "no cluster env file: the cluster did not start" >&2
        failed+=("$name: password check")
    fi
    bash testerp/pgcluster.sh stop "$envfile"
}

# await_build NAME PID START LOG: waits for a build run in the background and
# records its time; a failed one has the end of its log shown and is a
# failure of the run. Its status is the build's.
await_build() {
    local status=0
    wait "$2" || status=$?
    timings+=("$1 (its end): $((SECONDS - $3)) s")
    if [[ $status -ne 0 ]]; then
        tail -n 50 "$4" >&2
        failed+=("$1")
    fi
    return $status
}

# Builds the fuzz targets and runs each at once for a bounded time. New
# inputs go to build-fuzz/corpus/<target>; crash, leak and timeout inputs to
# fuzz/corpus/<target>/, where every later run reads them again.
fuzz() {
    rm -f build-fuzz/fuzz_*.log
    build build-fuzz build-fuzz/build.log -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo ||
        return 1
    for t in "${fuzz_targets[@]}"; do
        mkdir -p "build-fuzz/corpus/$t"
        build-fuzz/fuzz_"$t" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$root/fuzz/corpus/$t/" "build-fuzz/corpus/$t" "fuzz/corpus/$t" \
            >"build-fuzz/fuzz_$t.log" 2>&1 &
    done
    local status=0
    wait || status=$?
    for t in "${fuzz_targets[@]}"; do
        grep -q '^Done [0-9]* runs' "build-fuzz/fuzz_$t.log" || status=1
    done
    return $status
}

# Line tables only (-g1): a backtrace and a sanitizer report still name file
# and line, and the compiles and links take a fifth less. LLVM's linker
# links the forty-odd programs of each build in a third of the time.
fast_flags=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
            -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)

# 1. The normal build; the sanitizer build starts beside its tests.
start=$SECONDS
echo "== normal build in build"
if build build build/build.log -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "${fast_flags[@]}"; then
    timings+=("normal build: $((SECONDS - start)) s")
    normal_built=1
else
    tail -n 50 build/build.log >&2
    failed+=("normal build")
    normal_built=0
fi

start=$SECONDS
echo "== sanitizer build in build-asan (beside the tests; output in build-asan/build.log)"
nice -n 10 bash -c "$(declare -f build); jobs=$jobs; build build-asan build-asan/build.log \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DNEOGRID_SANITIZE=ON ${fast_flags[*]}" &
asan_build=$!

# The 32-bit build needs the host test's driver from the normal build.
host32_start=$SECONDS
if [[ $normal_built -eq 1 ]]; then
    echo "== 32-bit build in build-i386 (beside the tests; output in build-i386/build.log)"
    mkdir -p build-i386
    nice -n 10 bash scripts/build-host32.sh build-i386 build/tests/test_pascal_host \
        -DCMAKE_BUILD_TYPE=Release >build-i386/build.log 2>&1 &
    host32_build=$!
    tests "normal build" build
    if await_build "32-bit build" $host32_build $host32_start build-i386/build.log; then
        tests "32-bit host" build-i386
    fi
else
    failed+=("32-bit build: no normal build")
fi

echo "== Windows entries (MinGW and MSVC mode; output in build-i386/windows-entries.log)"
mkdir -p build-i386
if bash scripts/check-windows-entries.sh build-i386/windows-entries >build-i386/windows-entries.log 2>&1; then
    grep -E 'exports:|returns with|thunk|skipped|for Windows' build-i386/windows-entries.log
else
    cat build-i386/windows-entries.log >&2
    failed+=("Windows entries")
fi

asan_built=0
await_build "sanitizer build" $asan_build $start build-asan/build.log && asan_built=1

# 2. The sanitizer suite; fuzzing, the Qt 5.15 build and the Windows stage
# run beside it. The Qt 5.15 build is unoptimized and without debug
# information: it compiles a third faster, and its suite mostly waits for
# the server (the normal build's optimizer already reports its warnings).
qt5_start=$SECONDS
echo "== Qt 5.15 build in build-qt5 (beside the tests; output in build-qt5/build.log)"
nice -n 10 bash -c "$(declare -f build); jobs=$jobs; build build-qt5 build-qt5/build.log \
    -DNEOGRID_QT_MAJOR=5 -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g0 \
    ${fast_flags[*]}" &
qt5_build=$!

echo "== fuzzing in build-fuzz (beside the tests; output in build-fuzz/build.log)"
fuzz_start=$SECONDS
nice -n 10 bash -c "$(declare -f build fuzz); jobs=$jobs; root=$root; fuzz_seconds=$fuzz_seconds; \
    fuzz_targets=(${fuzz_targets[*]}); fuzz" &
fuzzing=$!

echo "== Windows stage in build-win64 (beside the tests; output in build-win64/stage.log)"
windows_start=$SECONDS
mkdir -p build-win64
nice -n 10 bash scripts/test-windows.sh build-win64 >build-win64/stage.log 2>&1 &
windows_stage=$!

if [[ $asan_built -eq 1 ]]; then
    # Any finding ends the program with an error, so the test fails. Leaks
    # that are not the module's would be listed in the suppression file.
    ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
        tests "sanitizers" build-asan
fi

# 3. The whole suite on Qt 5.15.
if await_build "Qt 5.15 build" $qt5_build $qt5_start build-qt5/build.log; then
    tests "Qt 5.15" build-qt5
fi

# 4. The Windows stage's results.
windows_ok=1
wait $windows_stage || windows_ok=0
timings+=("Windows stage (its end): $((SECONDS - windows_start)) s")
echo "== Windows stage"
grep -aE '^(ok|FAILED|skipped|built in|== Windows stage)' build-win64/stage.log || true
if [[ $windows_ok -eq 0 ]]; then
    tail -n 30 build-win64/stage.log >&2
    failed+=("Windows stage")
fi

# 5. The fuzzing results.
fuzz_ok=1
wait $fuzzing || fuzz_ok=0
timings+=("fuzz build and runs (their end): $((SECONDS - fuzz_start)) s")
echo "== fuzzing"
total=0
for t in "${fuzz_targets[@]}"; do
    log=build-fuzz/fuzz_$t.log
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" 2>/dev/null | tail -n 1)
    if [[ -n $runs ]]; then
        echo "fuzz_$t: $runs executions in $fuzz_seconds s, no crash"
        total=$((total + runs))
    elif [[ -f $log ]]; then
        echo "fuzz_$t: FAILED; the input is kept in fuzz/corpus/$t/:" >&2
        grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$log" >&2 || true
        tail -n 30 "$log" >&2
        failed+=("fuzz_$t")
    fi
done
if [[ $fuzz_ok -eq 0 && $total -eq 0 ]]; then
    tail -n 50 build-fuzz/build.log >&2
    failed+=("fuzz build")
fi
echo "fuzzing: $total executions in all"

echo "== time taken"
printf '  %s\n' "${timings[@]}" "total: $SECONDS s"
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "== FAILED:" >&2
    printf '  %s\n' "${failed[@]}" >&2
    exit 1
fi
echo "== all passed"
