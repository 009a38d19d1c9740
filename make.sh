#!/bin/sh
# The README's two commands, `sh make.sh demo` and `sh make.sh test`, on a
# machine that may not have make yet, such as a bare Debian: when make is
# missing, tools/setup.sh installs what building and testing need, make among
# it; then make runs with the arguments given. Once make is there, `make demo`
# and `make test` do the same.
set -e
cd "$(dirname "$0")"
command -v make > /dev/null 2>&1 || bash tools/setup.sh
exec make "$@"
