#!/usr/bin/env bash
# Builds the Debian package: the library, its header, its CMake and pkg-config files,
# gw_demo, gw_fonted, the examples, the fonts, the demonstration's pictures and the
# docs (the guide and the reference), from the Release build (the demo preset,
# build-demo/). It leaves build-demo/glimwave_VERSION_amd64.deb; install it with
#   sudo apt-get install ./build-demo/glimwave_*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
gw_need_packages $GW_BUILD_PACKAGES $GW_PACKAGE_PACKAGES
echo "Building the Release build (build-demo/) and its Debian package"
cmake --preset demo >/dev/null
cmake --build --preset demo
cmake --build --preset demo --target docs >/dev/null
cpack --preset deb >build-demo/cpack.log 2>&1 || { tail -n 25 build-demo/cpack.log >&2; echo "cpack failed: build-demo/cpack.log" >&2; exit 1; }
deb=$(ls -t build-demo/glimwave_*_amd64.deb | head -n 1)
echo "The package: $(pwd)/$deb"
echo "  install it with: sudo apt-get install ./$deb"
