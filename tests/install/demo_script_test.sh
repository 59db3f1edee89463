#!/usr/bin/env bash
# scripts/demo.sh runs the demonstration from demo-output/: what it writes there by a
# bare name (F12's screenshots, --screenshot's files) lands in demo-output/, never in
# the source tree, and it still finds its pictures.
#   demo_script_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
cd "$source_dir"
fail() { echo "demo.sh test: $*" >&2; exit 1; }
name="demo-script-test-$$.png"
trap 'rm -f "demo-output/$name"' EXIT
before=$(git status --porcelain --untracked-files=all 2>/dev/null || true)
log=$(mktemp)
env -u DISPLAY -u WAYLAND_DISPLAY bash scripts/demo.sh --headless --screenshot "91=$name" >"$log" 2>&1 ||
  { cat "$log" >&2; rm -f "$log"; fail "demo.sh failed"; }
rm -f "$log"
test -s "demo-output/$name" || fail "no demo-output/$name"
after=$(git status --porcelain --untracked-files=all 2>/dev/null || true)
[ "$before" = "$after" ] || fail "the run left files in the source tree: $(diff <(echo "$before") <(echo "$after") | grep '^>' || true)"
# At 91 s the PCX screen shows the demonstration's picture (some 200 colours), not the
# blank of a missing file (3).
colours=$(convert "demo-output/$name" -format %k info:)
[ "$colours" -gt 100 ] || fail "the screenshot has $colours colours: were the pictures found?"
echo "demo.sh writes into demo-output/ and finds its pictures"
