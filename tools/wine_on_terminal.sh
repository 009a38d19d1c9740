#!/bin/sh
# Runs a Windows program under wine on a pseudo-terminal of its own, where
# wine gives it a console: wine_on_terminal.sh PREFIX PROGRAM [ARGUMENT]...
# With its standard streams on pipes alone a program has none. The
# program's standard output goes to a file and is shown after, since wine's
# console on a terminal garbles what it writes; the status is the program's.
set -eu
here=$(dirname "$(realpath "$0")")
output=$(mktemp)
trap 'rm -f "$output"' EXIT
command="$here/wine_run.sh"
for word in "$@"; do command="$command '$word'"; done
status=0
script -qec "$command >'$output'" /dev/null </dev/null >/dev/null 2>&1 || status=$?
cat "$output"
exit $status
