#!/usr/bin/env bash
# Runs COMMAND in a Debian 12 root of its own that has 32-bit wine, for the
# tests of the 32-bit Windows build: wine32_root.sh COMMAND [ARGUMENT]...
#
# 32-bit wine (wine32) is a package of the i386 architecture, which this
# machine's dpkg must not be given: the root has it instead. It is made once,
# with debootstrap from the mirror of tools/debian_mirror.sh (a minute or two
# and about 1.3 GB), and kept in GLIMRAX_WINE32_ROOT (default
# ~/.cache/glimrax/bookworm-wine32); a root that lacks a package of the list
# below gets it at the next start. COMMAND runs there as root in the current
# folder, which is bound into the root at the same path, as is the source
# tree above this script, in a private mount namespace with its own /proc,
# /dev/pts, /dev/shm and /tmp, so no mount outlives it. Needs root,
# debootstrap and unshare.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT]..." >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: run it as root (it makes and enters a Debian root)" >&2
  exit 1
fi
for tool in debootstrap unshare; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done

here=$(cd "$(dirname "$0")" && pwd)
source_tree=$(dirname "$here")
cache=${XDG_CACHE_HOME:-$HOME/.cache}/glimrax
root=${GLIMRAX_WINE32_ROOT:-$cache/bookworm-wine32}
# What the Windows tests use in the root: 32-bit wine alone (so that every
# prefix is a 32-bit one), ctest, python3 for the comparison with the Linux
# build, and script (bsdutils) for the console's pseudo-terminal.
packages=(wine wine32:i386 cmake python3 bsdutils)

# The mounts that the root needs, made in the private mount namespace of
# the shell that runs this: the root bound onto itself, proc, /dev with a
# new devpts instance and tmpfs on /dev/shm and /tmp, and each of the extra
# folders at its own path.
mounts='
  root=$1
  shift
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
  mount -t tmpfs tmpfs "$root/dev/shm"
  mount -t tmpfs tmpfs "$root/tmp"
  while [ "$1" != -- ]; do
    mkdir -p "$root$1"
    mount --bind "$1" "$root$1"
    shift
  done
  shift
'
in_root() {
  local folders=("$@")
  unshare --mount --propagation private sh -c "$mounts"'
    exec chroot "$root" /usr/bin/env -i HOME=/root LC_ALL=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"' sh "$root" \
    "${folders[@]}"
}

if [ ! -f "$root/etc/debian_version" ]; then
  mirror=$("$here/debian_mirror.sh") || {
    echo "$0: no bookworm mirror in /etc/apt/sources*; give one in GLIMRAX_MIRROR" >&2
    exit 1
  }
  mkdir -p "$(dirname "$root")"
  rm -rf "$root.partial"
  echo "Making the 32-bit wine root once from $mirror (debootstrap) in $root" >&2
  debootstrap --variant=minbase bookworm "$root.partial" "$mirror" > "$root.log" 2>&1 ||
    { echo "$0: debootstrap failed, see $root.log" >&2; exit 1; }
  mv "$root.partial" "$root"
fi
if ! in_root -- dpkg-query -W "${packages[@]}" > /dev/null 2>&1; then
  echo "Installing ${packages[*]} in $root" >&2
  in_root -- sh -c "dpkg --add-architecture i386 && apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      ${packages[*]}" >> "$root.log" 2>&1 ||
    { echo "$0: the packages did not install in $root, see $root.log" >&2; exit 1; }
fi

in_root "$source_tree" "$PWD" -- sh -c 'cd "$0" && exec "$@"' "$PWD" "$@"
