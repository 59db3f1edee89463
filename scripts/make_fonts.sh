#!/usr/bin/env bash
# Makes the font files of fonts/ again from Debian's console fonts, as fonts/sources.txt
# lists them, with the font2gw of the default build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
gw_need_packages $GW_FONT_PACKAGES
tool=build/tools/font2gw
if [ ! -x "$tool" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target font2gw
fi
while read -r file source options; do
  case "$file" in ''|'#'*) continue ;; esac
  # shellcheck disable=SC2086  # the options are words
  "$tool" $options "/usr/share/consolefonts/$source" "fonts/$file"
  echo "fonts/$file from $source"
done < fonts/sources.txt
