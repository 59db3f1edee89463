#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, moves it, and uses it as users do:
#   - projects in C only, in C++ only and in both, with the CMake package and with
#     pkg-config, built outside the tree; each program runs headless and says ok;
#   - the programs that come with the library (gw_demo, gw_fonted, the examples) run
#     from where they lie, found by names of their own, and find their files there;
#   - an install made with DESTDIR does the same.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build_dir="$1"; source_dir="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }
# quietly LOG COMMAND...: COMMAND's output into LOG, shown when it fails.
quietly() {
  local log="$1"
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "failed: $*"; }
}
# says TEXT PROGRAM ARGS...: the program, run headless, prints exactly TEXT.
says() {
  local want="$1" got
  shift
  got=$("$@" --headless) || fail "$* ended with status $?"
  [ "$got" = "$want" ] || fail "$* printed '$got', not '$want'"
}

quietly "$work/install.log" cmake --install "$build_dir" --prefix "$work/installed"
# Moved after installing: nothing in it may depend on where it was put first.
mv "$work/installed" "$work/prefix"
prefix="$work/prefix"
for h in glimwave.h glimwave_pc.h glimwave_dos.h; do
  test -f "$prefix/include/$h" || fail "no $h"
done

# ---------------------------------------------------------- the CMake package
for langs in C CXX "C;CXX"; do
  user="$work/cmake-${langs/;/-}"
  quietly "$user.log" cmake -S "$source_dir/tests/install" -B "$user" -G Ninja \
    -DCMAKE_PREFIX_PATH="$prefix" "-DUSER_LANGUAGES=$langs"
  quietly "$user.log" cmake --build "$user"
  case ";$langs;" in *";C;"*) says "c program ok" "$user/user_c" ;; esac
  case ";$langs;" in *";CXX;"*) says "c++ program ok" "$user/user_cxx" ;; esac
done

# The start-up's options come with the library.
"$work/cmake-C/user_c" --help | grep -q -- "--screenshot" || fail "--help names no --screenshot"
set +e; "$work/cmake-C/user_c" --no-such-option 2>/dev/null; status=$?; set -e
[ "$status" = 2 ] || fail "a bad option gave status $status, not 2"

# ---------------------------------------------------------------- pkg-config
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig:$prefix/lib64/pkgconfig"
data=$(pkg-config --variable=pkgdatadir glimwave)
[ -f "$data/fonts/mono24.fnt" ] || fail "pkg-config's pkgdatadir ($data) holds no fonts"
font="-DFONT_FILE=\"$data/fonts/mono24.fnt\""
read -r -a flags <<<"$(pkg-config --cflags --libs glimwave)"
cc -std=c99 -Wall "$font" -o "$work/pc_c" "$source_dir/tests/install/user.c" "${flags[@]}"
says "c program ok" "$work/pc_c"
c++ -std=c++20 -Wall "$font" -o "$work/pc_cxx" "$source_dir/tests/install/user.cpp" "${flags[@]}"
says "c++ program ok" "$work/pc_cxx"
# Both: the C part compiled by the C compiler, the whole linked by the C++ driver.
cc -std=c99 -Wall "$font" -c -o "$work/pc_mixed_c.o" "$source_dir/tests/install/user.c" \
  $(pkg-config --cflags glimwave)
c++ -o "$work/pc_mixed" "$work/pc_mixed_c.o" "${flags[@]}"
says "c program ok" "$work/pc_mixed"

# ------------------------------------------------- the programs installed with it
# bin/ is shared with every other package: only names of the library's own go there.
want="font2gw gw_apples gw_demo gw_fonted gw_fonts gw_hello gw_key_loop gw_mode_360 gw_mode_by_hand"
want="$want gw_mouse_paint gw_pcx_view gw_planes gw_plasma gw_split_scroll gw_sprites gw_starfield gw_text_screen"
got=$(ls "$prefix/bin" | LC_ALL=C sort | xargs)
[ "$got" = "$want" ] || fail "bin/ holds '$got', not '$want'"
mkdir "$work/elsewhere" "$work/empty"
cd "$work/elsewhere"
says "fonts: done" "$prefix/bin/gw_fonts"

# gw_demo run from another folder shows the pictures it was installed with: its whole
# run is the one the build tree's gives beside the pictures in the source tree, and
# not the one it gives without them.
(cd "$source_dir/demo" && "$build_dir/demo/gw_demo" --headless --dump "$work/demo-here" >/dev/null)
"$prefix/bin/gw_demo" --headless --dump "$work/demo-installed" >/dev/null
GLIMWAVE_DATA_DIR="$work/empty" "$prefix/bin/gw_demo" --headless --dump "$work/demo-none" >/dev/null
diff -rq "$work/demo-here" "$work/demo-installed" >/dev/null || fail "the installed gw_demo did not show its pictures"
! diff -rq "$work/demo-here" "$work/demo-none" >/dev/null || fail "gw_demo showed pictures GLIMWAVE_DATA_DIR does not hold"

# The font editor opens the fonts installed beside it.
"$prefix/bin/gw_fonted" --help | grep -q "usage: gw_fonted \[options\] \[FILE\]" || fail "gw_fonted --help"
cp "$prefix/share/glimwave/fonts/mono24.fnt" "$work/edit.fnt"
quietly "$work/fonted.log" "$prefix/bin/gw_fonted" --headless --key-at 1=F2 --key-at 2=Esc --dump "$work/edits" "$work/edit.fnt"
test -d "$work/edits/02-save" || fail "gw_fonted saved nothing"
cmp -s "$work/edit.fnt" "$prefix/share/glimwave/fonts/mono24.fnt" || fail "gw_fonted changed an unchanged font"

# ------------------------------------------------------------------- DESTDIR
quietly "$work/install.log" env DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /opt/glimwave
says "fonts: done" "$work/stage/opt/glimwave/bin/gw_fonts"
echo "the installed library builds and runs C, C++ and mixed programs; its own programs find their files"
