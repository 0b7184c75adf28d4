#!/usr/bin/env bash
# The 32-bit host check's build: the module for 32-bit x86 Linux against
# Qt 5.15, and the stand-in host written in Free Pascal, in their own build
# folder. Its CTest then runs tests/test_pascal_host (of a native build) on
# them against a private cluster.
#
#   scripts/build-host32.sh BUILD_DIR DRIVER [CMAKE_OPTION...]
#
# DRIVER is tests/test_pascal_host of a native build of this source.
# Everything comes from Debian's packages (scripts/install-deps.sh installs
# the i386 Qt 5 and libpq and the cross compiler). Free Pascal's i386
# compiler conflicts with the 64-bit build tools as a package, so it is
# fetched with apt-get download and unpacked into BUILD_DIR/tools; where the
# kernel runs no 32-bit programs (ia32 emulation switched off), QEMU's user
# mode emulator is unpacked there the same way and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

[[ $# -ge 2 ]] || { echo "usage: $0 BUILD_DIR DRIVER [CMAKE_OPTION...]" >&2; exit 2; }
build=$1 driver=$(realpath -m -- "$2")
shift 2
tools=$build/tools
mkdir -p "$tools"
tools=$(realpath -- "$tools")
fpc=$tools/usr/lib/i386-linux-gnu/fpc/3.2.2

# unpack PACKAGE[:ARCH]... [-- MEMBER...]: downloads the packages and unpacks
# them (or only the given members, e.g. ./usr/bin/x) into the tools folder;
# nothing is installed.
unpack() {
    local dir packages=() members=()
    while [[ $# -gt 0 && $1 != -- ]]; do
        packages+=("$1")
        shift
    done
    [[ $# -gt 0 ]] && shift
    members=("$@")
    dir=$(mktemp -d)
    # apt's download user must be able to write there.
    chmod 777 "$dir"
    if ! (cd "$dir" && apt-get download -q "${packages[@]}" >/dev/null 2>&1); then
        apt-get update -qq
        (cd "$dir" && apt-get download -q "${packages[@]}" >/dev/null)
    fi
    for deb in "$dir"/*.deb; do
        dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$tools" "${members[@]}"
    done
    rm -rf -- "$dir"
}

if [[ ! -x $fpc/ppc386 ]]; then
    unpack fp-compiler-3.2.2:i386 fp-units-rtl-3.2.2:i386
fi

emulator=()
if ! "$fpc/ppc386" -iV >/dev/null 2>&1; then
    if [[ ! -x $tools/usr/bin/qemu-i386-static ]]; then
        unpack qemu-user-static -- ./usr/bin/qemu-i386-static
    fi
    emulator=("$tools/usr/bin/qemu-i386-static")
    "${emulator[@]}" "$fpc/ppc386" -iV >/dev/null
    echo "this kernel runs no 32-bit programs: they run in ${emulator[0]}"
fi

# libpq-dev:i386 cannot be installed beside the 64-bit one; its headers are
# the same for both, and the library is the i386 runtime's.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake \
    -DNEOGRID_QT_MAJOR=5 -DNEOGRID_PASCAL_HOST=ON \
    -DPostgreSQL_LIBRARY=/usr/lib/i386-linux-gnu/libpq.so.5 -DPostgreSQL_INCLUDE_DIR=/usr/include/postgresql \
    -DNEOGRID_PPC386="$fpc/ppc386" -DNEOGRID_FPC_UNITS="$fpc/units/i386-linux" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="${emulator[*]}" \
    -DNEOGRID_PASCAL_HOST_DRIVER="$driver" "$@"
# The module, the Pascal host and the host aid; not the layer checks of the
# normal build.
cmake --build "$build" -j"$(nproc)" --target neogrid_virivovo neogrid-host-pascal neogrid_host_aid
