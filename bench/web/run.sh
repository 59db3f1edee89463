#!/usr/bin/env bash
# The page's benchmark: builds the native demonstration and the pages, then prints
# the figures of web_bench.mjs. Best on an otherwise quiet machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
. scripts/deps.sh
gw_need_packages $GW_BUILD_PACKAGES $GW_WEB_PACKAGES $GW_BROWSER_PACKAGES
gw_need_node_modules
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake --preset demo >/dev/null
cmake --build --preset demo --target gw_demo >/dev/null
emcmake cmake --preset web >/dev/null
cmake --build --preset web --target gw_demo pause_page >/dev/null
node bench/web/web_bench.mjs "$root/build-web" "$root/build-demo/demo/gw_demo" "$root/demo"
