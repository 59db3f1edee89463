# Run by .ci/fresh_root.sh in a mount and process namespace of its own:
#   enter_root.sh ROOT CACHE COMMAND ENV...
# mounts what a running Debian has (/proc, /sys, a /dev of its own with /dev/pts and
# /dev/shm) and the download caches, runs COMMAND in ROOT as root with only the ENV
# given, and unmounts everything again however COMMAND ends. The mounts exist only in
# this namespace, and every process started in the root ends with it.
set -euo pipefail
root="$1" cache="$2" command="$3"
shift 3

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
}
trap unmount_all EXIT
trap 'exit 130' INT TERM HUP

# mount_at TARGET MOUNT-ARGS...
mount_at() {
  local target="$1"
  shift
  mount "$@" "$target"
  mounted+=("$target")
}

mount_at "$root/proc" -t proc proc
mount_at "$root/sys" -t sysfs -o ro,nosuid,nodev,noexec sysfs
# A /dev of the root's own: the usual nodes bound from the host's, a new instance of
# devpts for terminals, and a fresh /dev/shm (Chromium needs it).
mount_at "$root/dev" -t tmpfs -o mode=755,nosuid tmpfs
for node in null zero full random urandom tty; do
  : >"$root/dev/$node"
  mount_at "$root/dev/$node" --bind "/dev/$node"
done
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount_at "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts
ln -s pts/ptmx "$root/dev/ptmx"
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
mount_at "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev tmpfs

# The download caches (see fresh_root.sh).
mount_at "$root/var/cache/apt/archives" --bind "$cache/apt-archives"
mkdir -p "$root/root/.npm"
mount_at "$root/root/.npm" --bind "$cache/npm"

status=0
chroot "$root" /usr/bin/env -i "$@" /bin/bash -c "cd /root && $command" </dev/null || status=$?
exit "$status"
