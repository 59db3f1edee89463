#!/usr/bin/env bash
# The Debian package as a user installs it on a brand-new Debian 12, as root, in a
# folder holding glimwave_*_amd64.deb beside this script's user programs:
#   - apt-get installs the package with what it depends on, beside the tools a C user
#     installs (gcc, make, cmake, pkg-config; no C++ compiler);
#   - a user's C program builds with pkg-config and with CMake, and runs headless;
#   - gw_demo runs headless from another folder and shows its installed pictures.
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)
fail() { echo "package test: $*" >&2; exit 1; }
# says TEXT PROGRAM ARGS...: the program, run headless, prints exactly TEXT.
says() {
  local want="$1" got
  shift
  got=$("$@" --headless) || fail "$* ended with status $?"
  [ "$got" = "$want" ] || fail "$* printed '$got', not '$want'"
}

debs=(glimwave_*_amd64.deb)
[ -f "${debs[0]}" ] || fail "no glimwave_*_amd64.deb in $here"
echo "Installing ${debs[0]} with apt-get, and gcc, make, cmake and pkg-config (log: $here/apt.log)"
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update && apt-get install -y --no-install-recommends "./${debs[0]}" gcc make cmake pkg-config; } \
    >apt.log 2>&1; then
  tail -n 25 apt.log >&2
  fail "apt-get could not install the package: $here/apt.log"
fi
! command -v g++ >/dev/null || fail "g++ came with the package: a C user need not have it"

data=$(readlink -f "$(pkg-config --variable=pkgdatadir glimwave)")
[ "$data" = /usr/share/glimwave ] || fail "pkg-config's pkgdatadir is $data"
font="-DFONT_FILE=\"$data/fonts/mono24.fnt\""
read -r -a flags <<<"$(pkg-config --cflags --libs glimwave)"
cc -std=c99 -Wall "$font" -o user_pc user.c "${flags[@]}"
says "c program ok" ./user_pc

cmake -S . -B build-c -DUSER_LANGUAGES=C >cmake.log 2>&1 || { cat cmake.log >&2; fail "cmake"; }
cmake --build build-c >>cmake.log 2>&1 || { cat cmake.log >&2; fail "cmake --build"; }
says "c program ok" build-c/user_c

mkdir -p elsewhere empty
cd elsewhere
gw_demo --headless --dump ../demo >../demo.out
grep -q "Thank you for watching" ../demo.out || fail "gw_demo said no farewell"
GLIMWAVE_DATA_DIR="$here/empty" gw_demo --headless --dump ../demo-none >/dev/null
! diff -rq ../demo ../demo-none >/dev/null || fail "gw_demo found no pictures of its own"
gw_fonted --help | grep -q "usage: gw_fonted" || fail "gw_fonted --help"
[ -f /usr/share/doc/glimwave/copyright ] || fail "no /usr/share/doc/glimwave/copyright"
echo "the package installs with apt-get; a C user's program builds with pkg-config and CMake and runs"
