#!/usr/bin/env bash
# Runs the built vestan9 under valgrind on a cut followed by an image of the
# view (the path's display lists compiled by Mesa's software driver), and
# fails on any invalid read or write, the driver's own included.
#   scripts/image-memory-check.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:?usage: scripts/image-memory-check.sh BUILD_DIR}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root"/data/* "$work/"
printf 'SELECT_NCDATA example.nc\nCUT(REAL)\nSAVE_IMAGE view.png\nEXIT\n' >"$work/cutimg.mac"
cd "$work"
# Headless, so the image comes from the offscreen context.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY valgrind --error-exitcode=99 --leak-check=no \
  --suppressions="$root/scripts/valgrind-suppressions.txt" \
  "$build/vestan9" -I vestan.ini -T atc.ttl -C hanuc.ctl -M oguma.mtl "-(0,0,320,240)" \
  "-D(-50,-50,80,50,50,110)" cutimg.mac >run.log 2>valgrind.log || status=$?
if [ "$status" -ne 0 ] || [ ! -s view.png ]; then
  echo "image-memory-check: exit $status" >&2
  grep -A30 -E 'Invalid|uninitialised|ERROR SUMMARY' valgrind.log | head -80 >&2 || true
  exit 1
fi
echo "image-memory-check: no invalid access ($(grep -o 'ERROR SUMMARY.*' valgrind.log))"
