# Sourced by the other scripts: makes sure the Debian packages named are installed.
# As root they are installed with apt-get; otherwise the exact command is printed.

# Building the library, the PC and the demonstration.
GW_BUILD_PACKAGES="cmake ninja-build g++ pkg-config libpng-dev libsdl2-dev"
# Recording a video of a run (--record).
GW_RECORD_PACKAGES="ffmpeg"
# The API reference (the docs target); the tests build it and fail on any warning.
GW_DOCS_PACKAGES="doxygen"
# Building and running the tests and benchmarks (the window's tests run under Xvfb).
GW_TEST_PACKAGES="$GW_DOCS_PACKAGES googletest libgtest-dev libgmock-dev libbenchmark-dev clang $GW_RECORD_PACKAGES xvfb xdotool imagemagick libx11-dev netpbm console-setup-linux zlib1g-dev"
# The web page: Emscripten (with its optimiser's acorn, binaryen, clang and lld), Python
# to serve the page, and Chromium for the browser tests (driven through npm's
# playwright-core, installed by gw_need_node_modules; no browser is downloaded).
GW_WEB_PACKAGES="emscripten binaryen clang-14 lld-14 node-acorn python3"
GW_BROWSER_PACKAGES="chromium"
# Fuzzing (scripts/fuzz.sh, the fuzz preset): clang with its libFuzzer and sanitizer runtimes.
GW_FUZZ_PACKAGES="clang libclang-rt-14-dev"
# The console fonts that fonts/*.fnt are made from, and zlib for font2gw to read them
# compressed (scripts/make_fonts.sh); the tests check that they still give the
# committed files.
GW_FONT_PACKAGES="console-setup-linux zlib1g-dev"
# The Debian package (scripts/package.sh): CPack finds the programs' shared libraries
# with dpkg-shlibdeps, which needs file; the reference it carries is made by Doxygen.
GW_PACKAGE_PACKAGES="dpkg-dev file $GW_DOCS_PACKAGES"
# CI (.ci/run): brand-new Debian roots to run the README's commands in.
GW_CI_PACKAGES="debootstrap"

# What apt-get and dpkg say goes into this log, not onto the terminal; on a failure its
# end is shown with its path.
GW_SETUP_LOG="${GW_SETUP_LOG:-$(pwd)/build-logs/setup.log}"

# gw_setup_step WHAT COMMAND...: runs COMMAND with its output in the set-up log.
gw_setup_step() {
  local what="$1"
  shift
  mkdir -p "$(dirname "$GW_SETUP_LOG")"
  echo "== $what ($(date '+%F %T'))" >>"$GW_SETUP_LOG"
  if ! "$@" >>"$GW_SETUP_LOG" 2>&1; then
    echo "Failed: $what. The end of its log:" >&2
    tail -n 25 "$GW_SETUP_LOG" | sed 's/^/  | /' >&2
    echo "The whole log: $GW_SETUP_LOG" >&2
    exit 1
  fi
}

gw_apt_install() {
  export DEBIAN_FRONTEND=noninteractive
  apt-get update && apt-get install -y --no-install-recommends "$@"
}

gw_need_packages() {
  local missing="" count=0 p
  for p in "$@"; do
    case " $missing " in *" $p "*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $p"
      count=$((count + 1))
    fi
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing $count Debian package$([ $count = 1 ] || echo s):$missing (log: $GW_SETUP_LOG)"
    # shellcheck disable=SC2086  # the names are words
    gw_setup_step "apt-get install$missing" gw_apt_install $missing
  else
    echo "These Debian packages are missing:$missing"
    echo "Install them with:"
    echo "  sudo apt-get install -y$missing"
    exit 1
  fi
}

# Node.js and npm, for the browser tests: Debian's, unless the machine has its own
# (a Node.js of another origin brings npm with it, and Debian's npm would not fit it).
gw_need_node() {
  if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then return 0; fi
  gw_need_packages nodejs npm
}

# The npm packages the browser tests use, as tests/web/package-lock.json pins them.
gw_need_node_modules() {
  gw_need_node
  if ! (cd tests/web && node -e '
      const lock = require("./package-lock.json").packages;
      for (const [at, p] of Object.entries(lock))
        if (at && require("./" + at + "/package.json").version !== p.version) process.exit(1);' 2>/dev/null); then
    echo "Installing the browser tests' npm modules (tests/web/package-lock.json; log: $GW_SETUP_LOG)"
    gw_setup_step "npm ci in tests/web" sh -c 'cd tests/web && npm ci --no-audit --no-fund'
  fi
}

# Run rather than sourced, it installs (or names) the packages of the groups given:
#   bash scripts/deps.sh build test web browser record docs fuzz fonts package ci
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ $# -gt 0 ] || { echo "usage: bash scripts/deps.sh GROUP... (build test web browser record docs fuzz fonts package ci)" >&2; exit 2; }
  gw_groups=""
  for gw_group in "$@"; do
    gw_var="GW_$(echo "$gw_group" | tr '[:lower:]' '[:upper:]')_PACKAGES"
    [ -n "${!gw_var+set}" ] || { echo "deps.sh: no group '$gw_group'" >&2; exit 2; }
    gw_groups="$gw_groups ${!gw_var}"
  done
  # shellcheck disable=SC2086  # the names are words
  gw_need_packages $gw_groups
  echo "The packages of: $* are installed."
fi
