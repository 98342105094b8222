#!/bin/sh
# Makes the set-uid-root copy of a test build: make-setuid.sh <built program> <copy>.
# Only root can; other builds skip it, and the tests that need it say so.
set -eu
src="$1"
dst="$2"
if [ "$(id -u)" -ne 0 ]; then
  echo "make-setuid: not root, $dst not made (the set-uid tests will fail)" >&2
  exit 0
fi
dir="$(dirname "$dst")"
mkdir -p "$dir"
chown 0:0 "$dir"
chmod 0755 "$dir"
tmp="$dst.tmp.$$"
cp "$src" "$tmp"
chown 0:0 "$tmp"
chmod 4755 "$tmp"
mv -f "$tmp" "$dst"
