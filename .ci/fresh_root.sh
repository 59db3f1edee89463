# Sourced by .ci/run: brand-new Debian 12 roots, as a new user's machine would be.
#
# A base root is made once with `debootstrap --variant=minbase bookworm` from the
# mirror that this machine's apt sources name, and kept as a tarball between runs
# (remove it to make it again). Each run unpacks a fresh copy of it, and each command
# runs there as root in a mount and process namespace of its own: /proc, /sys, /dev,
# /dev/pts and /dev/shm are mounted only inside that namespace, so they go with it
# however the run ends (the trap below unmounts them first on an ordinary end), and no
# process started in the root outlives it.
#
# Two caches are shared between runs, for speed only: the .deb files apt downloads
# and npm's cache. Every install step still runs in every fresh root (apt-get install
# unpacks and configures each package, npm ci installs each module), so a missing one
# still fails.

gw_ci_cache="${GLIMWAVE_CI_CACHE:-}"
if [ -z "$gw_ci_cache" ]; then
  if [ "$(id -u)" = 0 ]; then gw_ci_cache=/var/cache/glimwave-ci
  else gw_ci_cache="${XDG_CACHE_HOME:-$HOME/.cache}/glimwave-ci"; fi
fi

# The host's apt sources: the mirror (deb822 or one-line format) and, where named,
# the security archive.
gw_ci_mirror() {
  local suite="${1:-bookworm}" url=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    url=$(awk -v s="$suite" '
      /^URIs:/ { u = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s) { print u; exit } }
      /^$/ { u = "" }' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$url" ] && [ -f /etc/apt/sources.list ]; then
    url=$(awk -v s="$suite" '$1 == "deb" && $3 == s { print $2; exit }' /etc/apt/sources.list)
  fi
  echo "${url%/}"
}

# Prints the path of the base root's tarball, making it first if there is none.
gw_ci_base_root() {
  local mirror security tarball work
  mirror=$(gw_ci_mirror bookworm)
  mirror="${mirror:-http://deb.debian.org/debian}"
  security=$(gw_ci_mirror bookworm-security)
  tarball="$gw_ci_cache/bookworm-minbase-$(printf '%s %s' "$mirror" "$security" | md5sum | cut -c1-12).tar"
  mkdir -p "$gw_ci_cache"
  (
    # One run makes it while any other waits; the tarball appears whole or not at all.
    flock 9
    [ -s "$tarball" ] && exit 0
    work=$(mktemp -d "$gw_ci_cache/base.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    echo "Making the base Debian 12 root (debootstrap minbase from $mirror; log in $gw_ci_cache/debootstrap.log)" >&2
    # debootstrap mounts /proc and /sys in the root it makes: in a namespace of its own.
    if ! unshare --mount --propagation private \
        debootstrap --variant=minbase bookworm "$work/root" "$mirror" >"$gw_ci_cache/debootstrap.log" 2>&1; then
      tail -n 30 "$gw_ci_cache/debootstrap.log" >&2
      echo "debootstrap failed: $gw_ci_cache/debootstrap.log" >&2
      exit 1
    fi
    {
      echo "deb $mirror bookworm main"
      echo "deb $mirror bookworm-updates main"
      [ -n "$security" ] && echo "deb $security bookworm-security main"
    } >"$work/root/etc/apt/sources.list"
    rm -rf "$work/root/var/cache/apt/archives/"*.deb "$work/root/var/lib/apt/lists/"*
    tar -C "$work/root" -cf "$work/base.tar" .
    mv "$work/base.tar" "$tarball"
  ) 9>"$gw_ci_cache/lock" >&2 || return 1
  echo "$tarball"
}

# gw_ci_fresh_root TARBALL: unpacks a new root and prints its folder.
gw_ci_fresh_root() {
  local root
  root=$(mktemp -d "${TMPDIR:-/var/tmp}/glimwave-root.XXXXXX")
  tar -C "$root" -xpf "$1"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  # No service starts in the root (a chroot has no init to own it).
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  echo "$root"
}

# gw_ci_remove_root ROOT: the root's mounts live only in the namespace that ran in it,
# which has ended by now, so removing the folder never reaches into the host's /dev.
gw_ci_remove_root() {
  case "$1" in "${TMPDIR:-/var/tmp}"/glimwave-root.*) ;; *) echo "not a fresh root: $1" >&2; return 1 ;; esac
  if grep -qF " $1/" /proc/self/mounts; then
    echo "left in place, still mounted: $1" >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}

# gw_ci_in_root ROOT COMMAND: runs the shell command as root in ROOT, from /root, with
# CI=true, the host's proxy settings and its certificate settings where they are set.
gw_ci_in_root() {
  local root="$1" command="$2" var
  local env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 CI=true)
  # CMAKE_BUILD_PARALLEL_LEVEL: how many jobs each build may run, where the machine is shared.
  for var in http_proxy https_proxy no_proxy all_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY ALL_PROXY \
      CMAKE_BUILD_PARALLEL_LEVEL; do
    [ -n "${!var:-}" ] && env+=("$var=${!var}")
  done
  # Certificate files (a proxy with its own authority) are copied in under their own
  # names: Debian's ca-certificates, once installed there, rewrites its own bundle.
  mkdir -p "$root/etc/glimwave-ci"
  for var in NODE_EXTRA_CA_CERTS SSL_CERT_FILE; do
    if [ -n "${!var:-}" ] && [ -f "${!var}" ]; then
      cp -L "${!var}" "$root/etc/glimwave-ci/$var.pem"
      env+=("$var=/etc/glimwave-ci/$var.pem")
    fi
  done
  mkdir -p "$gw_ci_cache/apt-archives/partial" "$gw_ci_cache/npm"
  unshare --mount --pid --fork --propagation private \
    bash "$gw_ci_dir/enter_root.sh" "$root" "$gw_ci_cache" "$command" "${env[@]}"
}

gw_ci_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
