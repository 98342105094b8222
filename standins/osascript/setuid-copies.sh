#!/bin/sh
# Makes or removes the set-uid-root copies of the set-uid builds:
#   setuid-copies.sh make <folder> <built program>...    each as <folder>/<its name>, mode 4755
#   setuid-copies.sh remove <folder> <built program>...
# Only root can make them; otherwise nothing is made, and the tests that need them say so.
set -eu
action="$1"
folder="$2"
shift 2
case "$action" in
  make)
    if [ "$(id -u)" -ne 0 ]; then
      echo "setuid-copies: not root, no set-uid copies made in $folder (the set-uid tests will fail)" >&2
      exit 0
    fi
    mkdir -p "$folder"
    chown 0:0 "$folder"
    chmod 0755 "$folder"
    for program in "$@"; do
      copy="$folder/$(basename "$program")"
      cp "$program" "$copy.tmp.$$"
      chown 0:0 "$copy.tmp.$$"
      chmod 4755 "$copy.tmp.$$"
      mv -f "$copy.tmp.$$" "$copy"
    done
    ;;
  remove)
    for program in "$@"; do
      rm -f "$folder/$(basename "$program")"
    done
    ;;
  *)
    echo "usage: setuid-copies.sh make|remove <folder> <built program>..." >&2
    exit 64
    ;;
esac
