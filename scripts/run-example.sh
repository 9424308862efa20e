#!/usr/bin/env bash
# The main job on the bundled example, from a fresh checkout: installs what
# the build needs, builds vestan9 (Release, in build/ unless BUILD_DIR says
# otherwise) and verifies and cuts data/example.nc with the shipped
# definitions on its own stock, writing the verify report, the interference
# report (when a check set to stop found something), the cut model (binary
# STL) and the log into the folder named (created when missing). Exits with
# vestan9's exit code.
#   scripts/run-example.sh <output folder>
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: scripts/run-example.sh <output folder>" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
build=$(realpath -m "${BUILD_DIR:-$here/build}")
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" --target vestan9
mkdir -p "$1"
cd "$1"
data="$here/data"
set +e
# The stock the program is written for: 100 x 100 x 30 on the vice, G54 at
# its top left front corner. The verify report follows the run, so that it
# states the volume the run removed.
"$build/vestan9" -I "$data/vestan.ini" -T "$data/atc.ttl" -C "$data/hanuc.ctl" \
  -M "$data/oguma.mtl" "-D(-50,-50,80,50,50,110)" "$data/example.nc" -X6 -VA \
  -O example_cut.stl,b
code=$?
set -e
echo "run-example: exit code $code; outputs in $(pwd):" >&2
ls -l >&2
exit $code
