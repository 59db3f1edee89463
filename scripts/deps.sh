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
# The console fonts that fonts/*.fnt are made from, and zlib for font2gw to read them
# compressed (scripts/make_fonts.sh); the tests check that they still give the
# committed files.
GW_FONT_PACKAGES="console-setup-linux zlib1g-dev"

gw_need_packages() {
  missing=""
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $p"
    fi
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing
  else
    echo "These Debian packages are missing:$missing"
    echo "Install them with:"
    echo "  sudo apt-get install -y$missing"
    exit 1
  fi
}
