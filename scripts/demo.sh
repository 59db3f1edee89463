#!/usr/bin/env bash
# Builds the Release build (build-demo/: the library, the demonstration, the font editor
# and the examples) and runs the demonstration from demo-output/, where what it writes
# lands (F12's screenshots, --screenshot's and --record's files given without a folder);
# it finds its pictures beside its own folder. With a display it opens the window.
# Without one (and without options) it records the whole run instead: a video with its
# sound, demo-output/gw_demo.mp4, and beside it a contact sheet of its screens,
# demo-output/contact-sheet.png. Options go to the program's host, for example:
#   scripts/demo.sh --headless --screenshot 10=shot.png
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/deps.sh
gw_need_packages $GW_BUILD_PACKAGES
echo "Building the Release build (build-demo/)"
cmake --preset demo >/dev/null
cmake --build --preset demo
out="$root/demo-output"
mkdir -p "$out"
cd "$out"
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  gw_need_packages $GW_RECORD_PACKAGES
  "$root/build-demo/demo/gw_demo" --headless --record gw_demo.mp4 --contact-sheet contact-sheet.png
  echo
  echo "There is no display here, so the demonstration was recorded:"
  echo "  the video:         $out/gw_demo.mp4"
  echo "  the contact sheet: $out/contact-sheet.png"
  exit 0
fi
exec "$root/build-demo/demo/gw_demo" "$@"
