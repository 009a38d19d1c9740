#!/bin/sh
# Prints the Debian mirror for bookworm that a Debian root of the tools'
# own is made from (debootstrap): GLIMRAX_MIRROR, or else the first URI of a
# bookworm source in this machine's apt lists, one-line or deb822. Prints
# nothing and fails when there is none.
set -eu
if [ -n "${GLIMRAX_MIRROR:-}" ]; then
  echo "$GLIMRAX_MIRROR"
  exit 0
fi
mirror=$(
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' "$list"
  done
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         /(^|\n)Suites:([^\n]* )?bookworm( |\n|$)/ {
           for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { split($i, w, " "); print w[2]; exit }
         }' "$list"
  done | head -n 1
)
[ -n "$mirror" ] || exit 1
echo "$mirror"
