#!/bin/sh
# Runs COMMAND with a wine server of its own in the wine prefix PREFIX:
# wine_session.sh PREFIX COMMAND [ARGUMENT]... The prefix is made on first
# use (a few seconds). The server and wine's services start here, before the
# command, with no stream of the command's: a service that the first Windows
# program of a test started would inherit that test's output pipe, and ctest
# would wait for the pipe to close for ever. The server stops afterwards, and
# the command's status is the script's.
set -eu
WINEPREFIX=$(realpath -m "$1")
WINEDEBUG=-all
# Wine turns Windows names into the file system's bytes through the locale's
# character set: UTF-8 whatever the caller's locale, or a name beyond ASCII
# cannot be made (a bare machine has no locale set).
LC_ALL=C.UTF-8
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
shift
mkdir -p "$WINEPREFIX"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
trap 'exit 130' INT TERM
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
status=0
"$@" || status=$?
exit $status
