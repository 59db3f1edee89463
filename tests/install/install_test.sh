#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and builds programs against it, once with
# the CMake package and once with pkg-config; each must run headless and report ok.
set -euo pipefail
build_dir="$1"; source_dir="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/include/glimwave.h"
test -f "$work/prefix/include/glimwave_pc.h"
test -f "$work/prefix/include/glimwave_dos.h"

cmake -S "$source_dir/tests/install" -B "$work/user" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/user" >/dev/null
"$work/user/user_c" --headless | grep -qx "c program ok"
"$work/user/user_cxx" --headless | grep -qx "c++ program ok"
# The start-up's options come with the library.
"$work/user/user_c" --help | grep -q -- "--screenshot"
set +e; "$work/user/user_c" --no-such-option 2>/dev/null; status=$?; set -e
test "$status" = 2

# The font editor comes with it and opens the fonts installed beside it.
"$work/prefix/bin/gw_fonted" --help | grep -q "usage: gw_fonted \[options\] \[FILE\]"
cp "$work/prefix/share/glimwave/fonts/mono24.fnt" "$work/edit.fnt"
"$work/prefix/bin/gw_fonted" --headless --key-at 1=F2 --key-at 2=Esc --dump "$work/edits" "$work/edit.fnt"
test -d "$work/edits/02-save"
cmp -s "$work/edit.fnt" "$work/prefix/share/glimwave/fonts/mono24.fnt"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig:$work/prefix/lib64/pkgconfig"
cc -std=c99 -Wall -o "$work/user_pc" "$source_dir/tests/install/user.c" $(pkg-config --cflags --libs glimwave)
"$work/user_pc" --headless | grep -qx "c program ok"
echo "installed library builds and runs user programs"
