#!/usr/bin/env bash
# Checks the Windows side of the module's entries as far as this machine
# allows (there is no Qt kit for Windows here): builds host/ModuleEntries.cpp
# with a stub of what it calls (tests/host/EntryCallsStub.cpp) into a 32-bit
# DLL with the module-definition file, and checks that the DLL exports
# exactly the host's names, undecorated, and that SetEmpresa removes its
# double from the stack (stdcall).
#
#   scripts/check-windows-entries.sh OUTDIR
#
# Two compilers: MinGW's (g++-mingw-w64-i686), and clang in MSVC's mode with
# lld-link, which takes the MSVC path of the entries (assembler thunks for
# the register convention); the second is skipped when clang or lld-link is
# missing.
#
# Then the Windows sources of platform/ (platform/*_win.cpp: paths, file
# identity, renames, flushing, the lock, the process, standard streams, the
# system's error texts) and those both systems share are compiled with
# MinGW against the headers of both Qt versions on this machine (Linux's
# Qt 6 and the i386 Qt 5.15), syntax only: no Qt library for Windows is here
# to link with.
set -euo pipefail
cd "$(dirname "$0")/.."

[[ $# -eq 1 ]] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
out=$1
mkdir -p "$out"
expected=$(printf '%s\n' DBSyncXE Ex_F_IntegracaoNeoGridVirivovo LibExit NeoGridLastError \
    NeoGridProcessEvents SetEmpresa)
failed=0

# check DLL NAME CODE: the DLL's export names, and SetEmpresa's return in
# the disassembly of CODE (the DLL, or an object file with symbols).
check() {
    local dll=$1 name=$2 code=$3 exports setempresa
    exports=$(i686-w64-mingw32-objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
    echo "$name: $dll exports:"
    printf '  %s\n' $exports
    if [[ $exports != "$expected" ]]; then
        echo "$name: FAILED: the exports are not exactly: $(echo $expected)" >&2
        failed=1
    fi
    # The last instruction of SetEmpresa's body: "ret $0x8" removes the double.
    i686-w64-mingw32-objdump -d --no-show-raw-insn "$code" >"$code.asm"
    setempresa=$(awk '/<_?SetEmpresa(@8)?>:$/ {on = 1; next} on && /^$/ {exit} on && $2 ~ /^ret/ {last = $2 " " $3}
        END {print last}' "$code.asm")
    if [[ $setempresa =~ ret[lw]?[[:space:]]+\$0x8 ]]; then
        echo "$name: SetEmpresa returns with: $setempresa"
    else
        echo "$name: FAILED: SetEmpresa does not remove its 8 bytes: '$setempresa'" >&2
        failed=1
    fi
}

i686-w64-mingw32-g++ -std=c++20 -O2 -Wall -Wextra -Werror -shared -I. -o "$out/neogrid_virivovo-mingw.dll" \
    host/ModuleEntries.cpp tests/host/EntryCallsStub.cpp host/neogrid_virivovo.def \
    -Wl,--enable-stdcall-fixup -static-libgcc -static-libstdc++
check "$out/neogrid_virivovo-mingw.dll" MinGW "$out/neogrid_virivovo-mingw.dll"

if command -v clang++ >/dev/null && command -v lld-link >/dev/null; then
    for src in ModuleEntries EntryCallsStub; do
        file=host/$src.cpp
        [[ -f $file ]] || file=tests/host/$src.cpp
        clang++ --target=i686-pc-windows-msvc -fms-extensions -fasm-blocks -std=c++20 -O2 -Wall -Werror -I. \
            -c "$file" -o "$out/$src.obj"
    done
    lld-link /nologo /dll /noentry /nodefaultlib /machine:x86 /def:host/neogrid_virivovo.def \
        /out:"$out/neogrid_virivovo-msvc.dll" "$out/ModuleEntries.obj" "$out/EntryCallsStub.obj"
    check "$out/neogrid_virivovo-msvc.dll" "MSVC mode (clang, lld-link)" "$out/ModuleEntries.obj"
    # The register thunks hand EAX, EDX, ECX on as stack arguments.
    thunk=$(awk '/<_?DBSyncXE>:$/ {on = 1; next} on && /^$/ {exit} on {printf "%s %s ", $2, $3}' \
        "$out/ModuleEntries.obj.asm")
    if [[ $thunk != "push %ecx push %edx push %eax call"* ]]; then
        echo "MSVC mode: FAILED: DBSyncXE does not pass ECX, EDX, EAX on: $thunk" >&2
        failed=1
    else
        echo "MSVC mode: DBSyncXE's thunk passes ECX, EDX, EAX on"
    fi
else
    echo "MSVC mode: skipped (clang++ or lld-link missing)"
fi

windows_sources=()
for src in platform/*.cpp; do
    [[ $src == *_posix.cpp ]] || windows_sources+=("$src")
done
for qt in /usr/include/x86_64-linux-gnu/qt6 /usr/include/i386-linux-gnu/qt5; do
    if [[ ! -d $qt/QtCore ]]; then
        echo "platform/ for Windows: skipped for $qt (not installed)"
        continue
    fi
    # Qt's headers of another platform redeclare a few exports: not ours to fix.
    if i686-w64-mingw32-g++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-attributes -Iplatform \
        -I"$qt" -I"$qt/QtCore" -I"$qt/QtSql" "${windows_sources[@]}"; then
        echo "platform/ for Windows: ${windows_sources[*]#platform/} compile against $qt"
    else
        echo "platform/ for Windows: FAILED against $qt" >&2
        failed=1
    fi
done

exit $failed
