#!/usr/bin/env bash
# Installs what is missing, builds the module, its tools and its tests, and
# runs every test through CTest. The tests start a private PostgreSQL
# cluster (Unix socket only, in a fresh folder under /tmp) and stop it again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${NEOGRID_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
