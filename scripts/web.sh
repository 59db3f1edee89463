#!/usr/bin/env bash
# Builds the web pages of the demonstration and the font editor and serves them on
# this machine:
#   bash scripts/web.sh [PORT]      (default 8000, or the next free one)
# then open an address it prints in a browser. Ctrl+C stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/deps.sh
gw_need_packages $GW_BUILD_PACKAGES $GW_WEB_PACKAGES
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake --preset web >/dev/null
cmake --build --preset web --target gw_demo gw_fonted

# The demonstration's page at the server's root, the font editor's beside it.
site="$root/build-web/site"
rm -rf "$site"
mkdir -p "$site"
for f in gw_demo.html gw_demo.js gw_demo.wasm gw_demo.jspi.js gw_demo.jspi.wasm; do ln -s "$root/build-web/demo/$f" "$site/$f"; done
for f in gw_fonted.html gw_fonted.js gw_fonted.wasm gw_fonted.jspi.js gw_fonted.jspi.wasm; do ln -s "$root/build-web/fonted/$f" "$site/$f"; done
ln -s gw_demo.html "$site/index.html"

port="${1:-8000}"
free_port() {
  python3 - "$1" <<'PY'
import socket, sys
port = int(sys.argv[1])
for p in range(port, port + 100):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", p))
        except OSError:
            continue
        print(p)
        break
PY
}
port=$(free_port "$port")
echo
echo "The demonstration is served at http://127.0.0.1:$port/"
echo "  options go in the address, e.g. http://127.0.0.1:$port/?speed=pentium&mouse=0"
echo "The font editor is at http://127.0.0.1:$port/gw_fonted.html?arg=mono24.fnt"
echo "  arg= names the font, one packed in ($(cd fonts && echo *.fnt)) or a new one"
echo "  Ctrl+C stops the server."
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
