#!/usr/bin/env bash
# Makes what an operator downloads, into DIST, from the commit checked out:
#   make_release.sh BUILDS DIST MAINTAINER JOBS
# the source archive (git archive of HEAD), the Debian packages for amd64
# (this machine), arm64 and armhf, the Windows zips for x86_64 and x86, and
# SHA256SUMS over them; then checks them (tools/check_release.py). Each
# machine is built afresh in BUILDS/MACHINE with the options in
# GLIMRAX_CONFIGURE; MAINTAINER ("Name <address>") becomes each package's
# Maintainer and signs its changelog.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 BUILDS DIST MAINTAINER JOBS" >&2
  exit 2
fi
builds=$1
dist=$2
maintainer=$3
jobs=$4
if ! [[ "$maintainer" =~ ^[^\<]*[^\<\ ]\ \<[^\>@]+@[^\>@]+\>$ ]]; then
  echo "$0: the packages need a maintainer as \"Name <address>\", not \"$maintainer\":" \
       "give MAINTAINER=, or git's user.name and user.email" >&2
  exit 1
fi
cd "$(dirname "$0")/.."
read -r -a configure <<< "${GLIMRAX_CONFIGURE:-}"
version=$(sed -n 's/^project(glimrax VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)

# machine, toolchain file (none: this machine's own compiler), what to build
linux_machines=(amd64: arm64:cmake/linux-arm64.cmake armhf:cmake/linux-armhf.cmake)
windows_machines=(x86_64:cmake/mingw-w64-x86_64.cmake x86:cmake/mingw-w64-i686.cmake)

rm -rf "$builds" "$dist"
mkdir -p "$builds" "$dist"
# Each build makes the targets named, and nothing else: packing installs
# what they made, without building every target first.
build() {
  local folder=$1 toolchain=$2
  shift 2
  cmake -S . -B "$folder" "${configure[@]}" ${toolchain:+-DCMAKE_TOOLCHAIN_FILE=$toolchain} \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON > "$folder.log"
  cmake --build "$folder" -j "$jobs" --target "$@" >> "$folder.log"
}
for entry in "${linux_machines[@]}"; do
  machine=${entry%%:*}
  echo "Building the Debian package for $machine"
  # The clock library goes into no package: the check runs each program on
  # a clock past 2038 with it.
  build "$builds/$machine" "${entry#*:}" glimrax man_page glimrax_preloaded_clock
  (cd "$builds/$machine" && cpack -G DEB -D CPACK_DEBIAN_PACKAGE_MAINTAINER="$maintainer") \
    >> "$builds/$machine.log"
  cp "$builds/$machine/glimrax_$version-1_$machine.deb" "$dist/"
done
for entry in "${windows_machines[@]}"; do
  machine=${entry%%:*}
  echo "Building the Windows zip for $machine"
  build "$builds/windows-$machine" "${entry#*:}" windows_zip
  cp "$builds/windows-$machine/glimrax-$version-windows-$machine.zip" "$dist/"
done
echo "Packing the source of $(git log -1 --format='%h %s')"
git archive --format=tar.gz --prefix="glimrax-$version/" -o "$dist/glimrax-$version.tar.gz" HEAD
(cd "$dist" && sha256sum -- * > SHA256SUMS)

tools/check_release.py "$dist" "$builds"
