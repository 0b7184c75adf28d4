#!/usr/bin/env bash
# Builds the module for Windows with MinGW-w64 against the Windows kit
# (Qt 5.15 and libpq built for Windows, ../shared/windows-kit/ or
# NEOGRID_WINDOWS_KIT_DIR), warnings as errors:
#
#   scripts/build-windows.sh OUTDIR [x86_64|i686] [CMAKE_OPTION...]
#
# x86_64 (the default): the module's DLL, neogrid-export, neogrid-host and
# render-screens, with every DLL a Windows program needs gathered beside
# them in OUTDIR/bin (Qt's, its platforms/ and sqldrivers/ plug-ins, libpq
# and MinGW's runtime), ready to run under Wine; and the test stage's
# hold-file.exe (tests/windows/hold-file.cpp).
# i686: the module's DLL only, the one the 32-bit ERP host loads; this
# machine links and inspects it but cannot run it.
#
# The kit is unpacked into OUTDIR/kit once (again when the archive changes).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

[[ $# -ge 1 ]] || { echo "usage: $0 OUTDIR [x86_64|i686] [CMAKE_OPTION...]" >&2; exit 2; }
out=$1
arch=${2:-x86_64}
shift $(($# >= 2 ? 2 : 1))
case $arch in
    x86_64) runtime_gcc=libgcc_s_seh-1.dll ;;
    i686) runtime_gcc=libgcc_s_dw2-1.dll ;;
    *) echo "$0: the architecture is x86_64 or i686, not $arch" >&2; exit 2 ;;
esac
triplet=$arch-w64-mingw32
kit_dir=${NEOGRID_WINDOWS_KIT_DIR:-$root/../shared/windows-kit}
archive=$kit_dir/qt5.15.8-mingw-w64-$arch-kit.tar.xz
if [[ ! -f $archive ]]; then
    echo "$0: no Windows kit for $arch: $archive" >&2
    exit 3
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
if [[ ! -f $out/kit/.unpacked || $archive -nt $out/kit/.unpacked ]]; then
    echo "unpacking $archive into $out/kit"
    rm -rf "$out/kit"
    tar -xJf "$archive" -C "$out"
    touch "$out/kit/.unpacked"
fi

if [[ $arch == x86_64 ]]; then
    targets=(neogrid_virivovo neogrid-export neogrid-host render-screens)
else
    targets=(neogrid_virivovo)
fi

cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" \
    -DNEOGRID_WINDOWS_ARCH="$arch" -DNEOGRID_WINDOWS_KIT="$out" -DNEOGRID_QT_MAJOR=5 \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-Werror -DBUILD_TESTING=OFF "$@"
cmake --build "$out" -j"${NEOGRID_JOBS:-$(nproc)}" --target "${targets[@]}"

# What a Windows program loads beside it.
bin=$out/bin
mkdir -p "$bin/platforms" "$bin/sqldrivers"
for t in "${targets[@]}"; do
    cp -u "$out/$t"*.{dll,exe} "$bin/" 2>/dev/null || true
done
if [[ $arch == x86_64 ]]; then
    qt=$out/kit/qt5
    cp -u "$qt"/bin/Qt5{Core,Gui,Sql,Widgets}.dll "$out/kit/pgsql/bin/libpq.dll" "$bin/"
    cp -u "$qt"/plugins/platforms/{qwindows,qoffscreen}.dll "$bin/platforms/"
    cp -u "$qt"/plugins/sqldrivers/qsqlpsql.dll "$bin/sqldrivers/"
    cp -u "/usr/lib/gcc/$triplet/12-posix/$runtime_gcc" "/usr/lib/gcc/$triplet/12-posix/libstdc++-6.dll" \
        "/usr/$triplet/lib/libwinpthread-1.dll" "$bin/"
    # The test stage's reader that holds a file open without sharing its
    # deletion.
    "$triplet-g++-posix" -std=c++20 -O2 -s -Wall -Wextra -Werror -static -municode -o "$bin/hold-file.exe" \
        tests/windows/hold-file.cpp
fi
echo "built for Windows $arch in $bin"
