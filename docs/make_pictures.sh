#!/usr/bin/env bash
# Makes the guide's pictures again: runs each example headless, takes the page it shows
# at one of its checkpoints (or a screenshot), and writes it at twice the size to
# docs/images/ (with ImageMagick's convert). Run it after a build:
#     bash docs/make_pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bin="$build/examples"
out=docs/images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# The page shown at checkpoint NAME of a dump: pageN.png of folder NN-NAME.
shown() {
  local folder
  folder=$(ls -d "$1"/*-"$2" | head -1)
  local page
  page=$(sed -n 's/.*"display": {"page": \([0-9]\).*/\1/p' "$folder/state.json")
  echo "$folder/page$page.png"
}
# Twice the size, pixels kept square and sharp.
twice() { convert "$1" -filter point -resize 200% "$out/$2.png"; echo "$out/$2.png"; }

"$bin/hello" --headless --dump "$work/hello" >/dev/null
twice "$(shown "$work/hello" hello)" hello
(cd . && "$bin/fonts" --headless --dump "$work/fonts" >/dev/null)
twice "$(shown "$work/fonts" fonts)" fonts
"$bin/sprites" --headless --key-at 100 --dump "$work/sprites" >/dev/null
twice "$(shown "$work/sprites" moving)" sprites
"$bin/starfield" --headless --key-at 100 --dump "$work/starfield" >/dev/null
twice "$(shown "$work/starfield" flying)" starfield
"$bin/plasma" --headless --key-at 100 --dump "$work/plasma" >/dev/null
twice "$(shown "$work/plasma" start)" plasma-start
twice "$(shown "$work/plasma" cycled)" plasma-cycled
"$bin/pcx_view" --headless --dump "$work/pcx_view" demo/GW_DEMO.PCX >/dev/null
twice "$(shown "$work/pcx_view" picture)" pcx_view
cat > "$work/strokes.txt" <<'SCRIPT'
# a white wave, a red one, then a green ring; a right double click ends it
0.5 40 100 0
0.6 40 100 1
0.8 100 70 1
1.0 160 100 1
1.2 220 130 1
1.4 280 100 1
1.5 280 100 0
1.6 280 100 2
1.7 280 100 0
1.8 40 130 1
2.0 100 100 1
2.2 160 130 1
2.4 220 160 1
2.6 280 130 1
2.7 280 130 0
2.8 280 130 2
2.9 280 130 0
3.0 160 190 1
3.1 190 200 1
3.2 200 215 1
3.3 190 230 1
3.4 160 235 1
3.5 130 230 1
3.6 120 215 1
3.7 130 200 1
3.8 160 190 1
3.9 160 190 0
4.0 200 60 0
SCRIPT
"$bin/mouse_paint" --headless --mouse "$work/strokes.txt" --screenshot "4.5=$work/mouse_paint.png" \
  --key-at 6 >/dev/null
twice "$work/mouse_paint.png" mouse_paint
"$bin/apples" --headless --key-at 1.0=Left --key-at 1.1=Right --screenshot "2.9=$work/apples.png" \
  --key-at 3.2=Esc >/dev/null
twice "$work/apples.png" apples
# The programs that drive the adapter themselves: the frame shown, as a screenshot.
"$bin/gw_mode_by_hand" --headless --screenshot "0.5=$work/gw_mode_by_hand.png" >/dev/null
twice "$work/gw_mode_by_hand.png" gw_mode_by_hand
"$bin/gw_planes" --headless --screenshot "1=$work/gw_planes.png" >/dev/null
twice "$work/gw_planes.png" gw_planes
"$bin/gw_split_scroll" --headless --screenshot "3=$work/gw_split_scroll.png" >/dev/null
twice "$work/gw_split_scroll.png" gw_split_scroll
"$bin/gw_mode_360" --headless --screenshot "1=$work/gw_mode_360.png" >/dev/null
twice "$work/gw_mode_360.png" gw_mode_360
"$bin/gw_key_loop" --headless --key-at 0.5=Right --key-at 0.55=Up --screenshot "1.02=$work/gw_key_loop.png" \
  --key-at 2=Esc >/dev/null
twice "$work/gw_key_loop.png" gw_key_loop
