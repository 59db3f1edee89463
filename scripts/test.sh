#!/usr/bin/env bash
# Builds everything and runs the tests. With "asan", the same under AddressSanitizer
# and UndefinedBehaviorSanitizer. The tests build the web pages too (the web preset,
# in build-web/) and run them in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
. scripts/deps.sh
gw_need_packages $GW_BUILD_PACKAGES $GW_TEST_PACKAGES $GW_WEB_PACKAGES $GW_BROWSER_PACKAGES
gw_need_node_modules
cmake --preset "$preset" -DGLIMWAVE_TESTS=ON -DGLIMWAVE_BENCH=ON >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
