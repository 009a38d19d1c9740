#!/bin/sh
# Runs a Windows program under wine in the wine prefix PREFIX, with wine's
# own messages off: wine_run.sh PREFIX PROGRAM [ARGUMENT]... The tests of the
# Windows build start every program through it; tools/wine_session.sh keeps a
# wine server and its services running around them.
set -eu
WINEPREFIX=$1
WINEDEBUG=-all
# Wine turns Windows names into the file system's bytes through the locale's
# character set: UTF-8 whatever the caller's locale, or a name beyond ASCII
# cannot be made (a bare machine has no locale set).
LC_ALL=C.UTF-8
# No prefix asks for the Mono or Gecko installers.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
shift
exec wine "$@"
