#!/usr/bin/env bash
# Builds the demonstration and runs it. Options go to the program's host, for
# example: scripts/demo.sh --headless --screenshot 10=shot.png
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
gw_need_packages $GW_BUILD_PACKAGES
cmake --preset default -DGLIMWAVE_TESTS=OFF -DGLIMWAVE_BENCH=OFF >/dev/null
cmake --build --preset default --target gw_demo
cd demo
exec ../build/demo/gw_demo "$@"
