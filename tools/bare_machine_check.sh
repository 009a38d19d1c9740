#!/usr/bin/env bash
# Runs the two set-ups on a bare Debian 12 as a new user gets it: a
# `debootstrap --variant=minbase bookworm` root, as root, with no terminal and
# no standard input, the source copied in as a release archive (git archive,
# the default) or as a clone. Each set-up gets a fresh root:
#   install  the README's install block, taken from the README itself, then
#            `glimrax --version`: at most 80 packages more, none of wine,
#            mingw, clang or GoogleTest;
#   develop  the developer's two commands, `sh make.sh demo` and then
#            `sh make.sh test`.
#
#   tools/bare_machine_check.sh [install|develop] [archive|clone] [revision]
#       (default: both set-ups, on an archive of HEAD)
#
# Needs root, debootstrap, unshare and the network to a Debian mirror, and
# takes several minutes; it is not part of `make test`. The bare root is made
# once and kept as a tarball in GLIMRAX_BARE_CACHE (default
# ~/.cache/glimrax); the mirror is GLIMRAX_MIRROR, or else the one that this
# machine's apt sources name for bookworm. JOBS=n is handed to both commands
# as make's JOBS=n. Each check unpacks a fresh root in a folder of its own
# under TMPDIR (default /var/tmp) and runs in a private mount namespace, so no
# mount outlives it; the log of the two commands stays beside it.
set -euo pipefail

setups="install develop"
case "${1:-}" in
  install | develop)
    setups=$1
    shift
    ;;
esac
source_kind=${1:-archive}
revision=${2:-HEAD}
case "$source_kind" in
  archive | clone) ;;
  *)
    echo "usage: $0 [install|develop] [archive|clone] [revision]" >&2
    exit 2
    ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: run it as root (it makes and enters a Debian root)" >&2
  exit 1
fi
for tool in debootstrap unshare git; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done

repository=$(cd "$(dirname "$0")/.." && git rev-parse --show-toplevel)
commit=$(git -C "$repository" rev-parse --verify "$revision^{commit}")
cache=${GLIMRAX_BARE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/glimrax}
bare_root_tarball=$cache/bookworm-minbase.tar.gz

if [ ! -f "$bare_root_tarball" ]; then
  mirror=$("$(dirname "$0")/debian_mirror.sh") || mirror=
  if [ -z "$mirror" ]; then
    echo "$0: no bookworm mirror in /etc/apt/sources*; give one in GLIMRAX_MIRROR" >&2
    exit 1
  fi
  mkdir -p "$cache"
  making=$(mktemp -d "${TMPDIR:-/var/tmp}/glimrax-minbase.XXXXXX")
  echo "Making the bare root once from $mirror (debootstrap, a few minutes)"
  debootstrap --variant=minbase bookworm "$making/root" "$mirror" > "$making/debootstrap.log" 2>&1 ||
    { echo "$0: debootstrap failed, see $making/debootstrap.log" >&2; exit 1; }
  tar -C "$making/root" --numeric-owner -czf "$bare_root_tarball.partial" .
  mv "$bare_root_tarball.partial" "$bare_root_tarball"
  rm -rf "$making"
fi

# The README's install block: the first `sh machine` block after its heading
# "## Install".
install_block() {
  git -C "$repository" show "$commit:README.md" |
    awk '/^## Install/ { section = 1 } section && /^```sh machine$/ { inside = 1; next }
         inside && /^```$/ { exit } inside { print }'
}
if [ -z "$(install_block)" ]; then
  echo "$0: the README at $commit has no install block" >&2
  exit 1
fi

# The packages that a set-up may not bring onto an operator's machine.
developer_only='wine|mingw|clang|llvm|gtest|googletest'
most_installed=80

make_arguments=${JOBS:+ JOBS=$JOBS}
# The commands of each set-up inside the root: the packages there before and
# after, what apt fetched, and each step's time in seconds, as lines the
# summary reads back.
setup_commands() {
  cat << EOF
count_packages() { dpkg-query -W -f '\${db:Status-Status}\n' | grep -c '^installed\$'; }
fetched_megabytes() { du -cm /var/cache/apt/archives/*.deb 2> /dev/null | tail -n 1 | cut -f 1; }
dpkg-query -W -f '\${Package}\n' | sort > /root/packages-before
echo "check: packages before \$(count_packages)"
cd /root/glimrax
EOF
  if [ "$1" = install ]; then
    cat << EOF
started=\$(date +%s)
echo "check: running the README's install block"
sh -ex /root/install-block.sh || { echo "check: the install block failed after \$((\$(date +%s) - started)) s"; exit 1; }
echo "check: the install block passed in \$((\$(date +%s) - started)) s: \$(glimrax --version | head -n 1)"
dpkg-query -W -f '\${Package}\n' | sort > /root/packages-after
new=\$(comm -13 /root/packages-before /root/packages-after | wc -l)
echo "check: packages after \$(count_packages): \$new new, \$(fetched_megabytes) MB fetched by apt"
forbidden=\$(comm -13 /root/packages-before /root/packages-after | grep -E '$developer_only' | tr '\n' ' ')
[ -z "\$forbidden" ] || { echo "check: developer packages installed: \$forbidden"; exit 1; }
[ "\$new" -le $most_installed ] || { echo "check: more than $most_installed packages installed"; exit 1; }
EOF
  else
    cat << EOF
for target in demo test; do
  started=\$(date +%s)
  echo "check: running sh make.sh \$target$make_arguments"
  sh make.sh \$target$make_arguments || { echo "check: \$target failed after \$((\$(date +%s) - started)) s"; exit 1; }
  echo "check: \$target passed in \$((\$(date +%s) - started)) s"
done
echo "check: packages after \$(count_packages), \$(fetched_megabytes) MB fetched by apt"
EOF
  fi
}

# The mounts the commands need, all made in a private mount namespace that
# ends with them: the root bound onto itself, proc, sys, /dev bound with a new
# devpts instance on its pts and tmpfs on /dev/shm and /tmp. A new session and
# /dev/null as standard input, as in CI.
enter_and_run='
  set -e
  root=$1
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
  mount -t tmpfs tmpfs "$root/dev/shm"
  mount -t tmpfs tmpfs "$root/tmp"
  exec chroot "$root" /usr/bin/env -i HOME=/root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/sh /root/bare-machine-commands.sh
'

# One set-up in a fresh root of its own, under TMPDIR; the root is removed
# when it passes, kept with the log when it fails.
check_setup() {
  local setup=$1 work root log status=0
  work=$(mktemp -d "${TMPDIR:-/var/tmp}/glimrax-bare-$setup.XXXXXX")
  root=$work/root
  log=$work/commands.log
  mkdir "$root"
  tar -C "$root" --numeric-owner -xzf "$bare_root_tarball"

  # The source in /root/glimrax: a `git archive` unpacked by root keeps the
  # archive's modes (0664 files, 0775 programs); a clone is made outside the
  # root, which has no git.
  if [ "$source_kind" = archive ]; then
    mkdir "$root/root/glimrax"
    git -C "$repository" archive --format=tar "$commit" | tar -C "$root/root/glimrax" -x
  else
    git clone --quiet --no-checkout "$repository" "$root/root/glimrax"
    git -C "$root/root/glimrax" checkout --quiet --detach "$commit"
  fi
  install_block > "$root/root/install-block.sh"
  setup_commands "$setup" > "$root/root/bare-machine-commands.sh"

  echo "Checking the $setup set-up on $source_kind of $(git -C "$repository" log -1 --format='%h %s' "$commit")"
  echo "Log: $log"
  setsid --wait unshare --mount --propagation private sh -c "$enter_and_run" sh "$root" \
    < /dev/null > "$log" 2>&1 || status=$?

  sed -n 's/^check: //p' "$log"
  if [ "$status" -ne 0 ]; then
    echo "FAILED (status $status): the root is kept in $root, the log in $log"
    return 1
  fi
  if grep -q " $root/" /proc/self/mountinfo; then
    echo "$0: a mount under $root outlived the check; the root is kept" >&2
    return 1
  fi
  rm -rf "$root"
  echo "passed; the log is in $log"
}

failed=0
for setup in $setups; do
  check_setup "$setup" || failed=1
done
exit $failed
