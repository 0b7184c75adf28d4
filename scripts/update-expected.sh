#!/usr/bin/env bash
# Brings the expected export files (tests/expected/export/) up to date after
# a layout, a statement or the export fixture changed, instead of editing
# them by hand: runs tests/test_export.cpp with NEOGRID_UPDATE_EXPECTED=1,
# under which each comparison writes the bytes the run wrote over an
# expected file that differs, then names the files that changed and runs the
# other tests that read those files, comparing only.
#
#   bash scripts/update-expected.sh [BUILD_DIR]      (default: build, configured)
#
# The update takes whatever the code writes now, a fault included: read the
# change (git diff tests/expected/export) before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
folder=tests/expected/export
readers='^(test_neogrid_export|test_export_publication|test_faults)$'

cmake --build "$build" -j"$(nproc)" --target test_export test_neogrid_export test_export_publication test_faults \
    >/dev/null
before=$(cd "$folder" && sha256sum -- *.txt)

status=0
NEOGRID_UPDATE_EXPECTED=1 ctest --test-dir "$build" -R '^test_export$' --output-on-failure || status=$?

after=$(cd "$folder" && sha256sum -- *.txt)
changed=$(diff <(echo "$before") <(echo "$after") | sed -n 's/^> [0-9a-f]*  //p' || true)
if [[ -n $changed ]]; then
    echo "== written anew in $folder:"
    printf '  %s\n' $changed
else
    echo "== $folder: no file changed"
fi
if [[ $status -ne 0 ]]; then
    echo "update-expected: test_export failed for another reason than the files' bytes (above)" >&2
    exit 1
fi

echo "== the other tests that compare with them"
ctest --test-dir "$build" -R "$readers" --output-on-failure -j3
