#!/usr/bin/env bash
# Builds the Debian package: the library, its header, its CMake and pkg-config files,
# gw_demo, gw_fonted, the examples, the fonts, the demonstration's pictures and the
# docs, from the Release build (the demo preset, build-demo/). It leaves
# build-demo/glimwave_VERSION_amd64.deb; install it with
#   sudo apt-get install ./build-demo/glimwave_*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
gw_need_packages $GW_BUILD_PACKAGES $GW_PACKAGE_PACKAGES
echo "Building the Release build (build-demo/) and its Debian package"
cmake --preset demo >/dev/null
cmake --build --preset demo
cpack --preset deb >/dev/null
deb=$(ls -t build-demo/glimwave_*_amd64.deb | head -n 1)
echo "The package: $(pwd)/$deb"
echo "  install it with: sudo apt-get install ./$deb"
