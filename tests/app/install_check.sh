#!/usr/bin/env bash
# cmake --install puts vestan9 with its data in a folder of its own and a link
# among the programs; the installed program, run in an empty folder, finds
# its settings, definitions, message file and verify template beside itself:
# an English, templated verify report and exit 0; and the 5-axis pair, named
# on the command line, beside itself too.
#   install_check.sh <build folder> <data folder>
set -euo pipefail
build=$1
data=$2
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in lib/vestan9/vestan9 lib/vestan9/libvestan9_qt.so lib/vestan9/vestan9.mes lib/vestan9/verify_form.def \
            lib/vestan9/vestan.ini lib/vestan9/atc.ttl lib/vestan9/hanuc.ctl lib/vestan9/oguma.mtl \
            lib/vestan9/oguma_vice.stl lib/vestan9/hanuc5x.ctl lib/vestan9/oguma5x.mtl \
            lib/vestan9/oguma5x_trunnion.stl lib/vestan9/oguma5x_rotary.stl \
            lib/vestan9/HELP/index.htm share/vestan9/examples/example.nc; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
[ -x "$prefix/bin/vestan9" ] || { echo "no bin/vestan9" >&2; exit 1; }
cp "$data/example.nc" "$work/"
cd "$work"
env -u DISPLAY -u WAYLAND_DISPLAY \
  "$prefix/bin/vestan9" "-D(-50,-50,80,50,50,110)" example.nc -X6 -VA -O cut.stl,b 2>/dev/null
grep -q "^Verify report of $work/example.nc" verify.txt || { cat verify.txt >&2; exit 1; }
grep -q "VESTAN9 ended, exit code 0" vestan.log
# English mode writes the log as plain text.
if LC_ALL=C grep -q '[^ -~]' vestan.log; then echo "the log is not plain ASCII" >&2; exit 1; fi
[ -s cut.stl ]
mkdir five
cd five
cp "$data/example.nc" .
env -u DISPLAY -u WAYLAND_DISPLAY \
  "$prefix/bin/vestan9" -C hanuc5x.ctl -M oguma5x.mtl "-D(-50,-50,80,50,50,110)" example.nc -X6 \
  2>err.txt
grep -q "example.nc(atc,hanuc5x,oguma5x)" err.txt || { cat err.txt >&2; exit 1; }
grep -q "VESTAN9 ended, exit code 0" vestan.log
