#!/usr/bin/env bash
# Installs, from Debian's packages, what a set of the project's commands
# needs. Run as root on Debian 12; packages already present are left alone.
#
#   scripts/install-deps.sh [SET...]      (no SET: all)
#
#   demo     scripts/demo.sh: building the module and its two commands, the
#            private PostgreSQL cluster and psql
#   console  the demo's console (--console...): Qt's Portuguese texts and a
#            font for drawing without a display
#   all      every stage of scripts/test.sh and the benchmarks: the above,
#            clang and lld, the Qt 5.15 builds (amd64 and i386), the cross
#            compilers and Wine
#
# The 32-bit host check needs Qt 5.15 and libpq for i386, which install
# beside the 64-bit Qt 6 (libpq-dev:i386 does not: the build takes the
# common headers), the i686 cross compiler, and MinGW's for the Windows
# entries. The Windows stage builds against the Windows kit with MinGW's
# posix-thread compilers and runs the 64-bit programs under wine64, the
# screens on an Xvfb display. Installing libpq5:i386 brings the 64-bit
# PostgreSQL packages to the same version, so this runs before any test
# cluster starts: a server started before such an upgrade fails to load its
# own libraries afterwards.
# Free Pascal's i386 compiler conflicts with the 64-bit build tools as a
# package; scripts/build-host32.sh fetches it without installing it.
set -euo pipefail

demo=(
  cmake g++ make
  qt6-base-dev libqt6sql6-psql libpq-dev
  postgresql-15 postgresql-client-15
)
console=(qt6-translations-l10n fonts-dejavu-core)
rest=(
  pkg-config clang libclang-rt-14-dev lld libgl-dev
  qtbase5-dev:i386 libqt5sql5-psql:i386 libpq5:i386 qttranslations5-l10n
  qtbase5-dev libqt5sql5-psql
  g++-i686-linux-gnu g++-mingw-w64-i686
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools wine64 xvfb
)

packages=()
for set in "${@:-all}"; do
  case $set in
    demo) packages+=("${demo[@]}") ;;
    console) packages+=("${console[@]}") ;;
    all) packages+=("${demo[@]}" "${console[@]}" "${rest[@]}") ;;
    *) echo "usage: $0 [demo|console|all]..." >&2; exit 2 ;;
  esac
done

update=0
if [[ " ${packages[*]} " == *:i386\ * ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture" >&2
  dpkg --add-architecture i386
  update=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  update=1
fi
if [ $update -eq 1 ]; then
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
