#!/usr/bin/env bash
# Makes sure the machine has what building and testing Glimrax needs: the
# Debian packages below. As root it installs the missing ones; otherwise it
# prints the exact command to run and stops.
set -euo pipefail

# package -> a file that the package puts on the machine
declare -A wanted=(
  [g++]=/usr/bin/g++
  [cmake]=/usr/bin/cmake
  [make]=/usr/bin/make
  [libgtest-dev]=/usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake
  [tmux]=/usr/bin/tmux
  [python3]=/usr/bin/python3
  # the clock test follows a summer time change in Europe/Berlin
  [tzdata]=/usr/share/zoneinfo/Europe/Berlin
  [util-linux]=/usr/bin/setpriv
  [console-data]=/usr/share/consolefonts/default8x16.psf.gz
  # the fuzz targets and the static checks
  [clang]=/usr/bin/clang++
  [libclang-rt-14-dev]=/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a
  [clang-tidy]=/usr/bin/run-clang-tidy
  [clang-format]=/usr/bin/clang-format
  [cppcheck]=/usr/bin/cppcheck
  # the man page checks and the Debian package
  [groff-base]=/usr/bin/groff
  [mandoc]=/usr/bin/mandoc
  [dpkg-dev]=/usr/bin/dpkg-shlibdeps
  [file]=/usr/bin/file
  [binutils]=/usr/bin/readelf
  [lintian]=/usr/bin/lintian
  # the systemd units: systemd-analyze verify and security, systemd-escape;
  # verify looks up the units' Documentation=man: page with man
  [systemd]=/usr/bin/systemd-analyze
  [man-db]=/usr/bin/man
  # the Windows build: the cross compiler, GoogleTest's source to build it
  # with, wine to run its tests, zip to pack the download
  [googletest]=/usr/src/googletest/CMakeLists.txt
  [g++-mingw-w64-x86-64-posix]=/usr/bin/x86_64-w64-mingw32-g++-posix
  [wine]=/usr/bin/wine
  [wine64]=/usr/lib/wine/wine64
  [zip]=/usr/bin/zip
)
if [ "${GLIMRAX_SETUP_EXTRA:-}" != "" ]; then
  for entry in $GLIMRAX_SETUP_EXTRA; do wanted[${entry%%=*}]=${entry#*=}; done
fi

missing=()
for package in "${!wanted[@]}"; do
  [ -e "${wanted[$package]}" ] || missing+=("$package")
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
