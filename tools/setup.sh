#!/usr/bin/env bash
# Makes sure the machine has the Debian packages that Glimrax needs:
#
#   tools/setup.sh build    what building and installing the program needs
#   tools/setup.sh [test]   that, and what every test and check of `make test`
#                           needs (the default: the developer's set-up)
#
# Packages named in GLIMRAX_SETUP_EXTRA (blank-separated) are wanted too. Each
# package is looked up in dpkg's own database, so the check holds on every
# architecture. As root it installs the missing ones; otherwise it prints the
# exact command to run and stops.
set -euo pipefail

build_packages=(g++ cmake make)
test_packages=(
  # the unit and program tests, and GoogleTest's source for the Windows tests
  libgtest-dev googletest python3
  # the console on a terminal, and the font of the console picture
  tmux console-data
  # the clock test follows a summer time change in Europe/Berlin
  tzdata
  # setpriv, for the cases that run as an unprivileged user
  util-linux
  # the fuzz targets and the static checks
  clang libclang-rt-14-dev clang-tidy clang-format cppcheck
  # the manual page's checks, and its web page for the Windows download
  groff-base mandoc
  # the Debian package
  dpkg-dev file binutils lintian
  # the systemd units: systemd-analyze verify and security, systemd-escape;
  # verify looks up the units' Documentation=man: page with man
  systemd man-db
  # the Windows build: the cross compiler, wine for its tests, zip to pack
  # the download
  g++-mingw-w64-x86-64-posix wine wine64 zip
)

case "${1:-test}" in
  build) wanted=("${build_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [build|test]" >&2
    exit 2
    ;;
esac
wanted+=(${GLIMRAX_SETUP_EXTRA:-})

# dpkg-query names every package it knows with its state; one it does not
# know is missing as well.
installed=$(dpkg-query --show --showformat '${Package} ${db:Status-Status}\n' "${wanted[@]}" \
  2> /dev/null || true)
missing=()
for package in "${wanted[@]}"; do
  grep -qxF "$package installed" <<< "$installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

command="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Glimrax needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with:  sudo sh -c '$command'" >&2
  exit 1
fi
echo "Installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
