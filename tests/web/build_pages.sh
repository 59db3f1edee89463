#!/usr/bin/env bash
# Builds the pages with the web preset (Emscripten), for the browser tests: the
# demonstration's, the example's, and an install of them for a user's program.
set -euo pipefail
cd "$1"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake --preset web >/dev/null
cmake --build --preset web
rm -rf build-web/install
cmake --install build-web --prefix build-web/install >/dev/null
