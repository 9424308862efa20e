#!/usr/bin/env bash
# What the window costs a run: the bundled example on its own stock at work
# and move pitch 0.2, cut from the window (under a virtual X server, Mesa's
# software OpenGL) and headless, in turns, each case's median wall time over
# the runs and the ratio window / headless. The cases: the main job (-X6, a
# batch run: the window minimised), the menu's "cut and show result" and
# real cutting, each from a macro that selects the program, cuts and saves
# the model. Every run's saved model must be the headless run's, byte for
# byte, so that a run that cut less cannot pass for a fast one. Beside the
# whole jobs, the runs' own time (from the run command to the run's end,
# VESTAN_TRACE=1) in both faces and, in the window, the view's updates a
# second of run.
#   scripts/bench-window.sh [build folder] [runs, default 5]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-5}
program="$build/vestan9"
[ -x "$program" ] && [ -e "$build/libvestan9_qt.so" ] ||
  { echo "no $program with its window module: build first" >&2; exit 2; }
# The cases run inside one virtual X server (kept from resetting between
# them): the script starts itself again under it.
if [ -z "${VESTAN_BENCH_X:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is needed (package xvfb)" >&2; exit 2; }
  VESTAN_BENCH_X=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$build" "$runs"
fi

work=$(mktemp -d /tmp/vestan-bench-window-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$here"/data/* "$work/"
cd "$work"
printf 'SELECT_NCDATA example.nc\nCUT(RESULT)\nSAVE_WORK cut.stl,b\nEXIT\n' >result.mac
printf 'SELECT_NCDATA example.nc\nCUT(REAL)\nSAVE_WORK cut.stl,b\nEXIT\n' >real.mac
stock='-D(-50,-50,80,50,50,110)'

# One run: prints its wall time in seconds; keeps its model as <name>.stl.
run_once() {
  local name=$1 face=$2
  shift 2
  rm -f cut.stl
  local start end
  start=$(date +%s.%N)
  if [ "$face" = window ]; then
    VESTAN_TRACE=1 "$program" "-P(0.2,0.2)" "$stock" "$@" >"$name.out" 2>&1
  else
    env -u DISPLAY -u WAYLAND_DISPLAY VESTAN_TRACE=1 "$program" "-P(0.2,0.2)" "$stock" "$@" \
      >"$name.out" 2>&1
  fi
  end=$(date +%s.%N)
  if ! grep -q "exit code 0" "$name.out"; then
    echo "$name ($face) failed:" >&2
    tail -5 "$name.out" >&2
    exit 1
  fi
  mv cut.stl "$name-$face.stl"
  # The runs' own seconds and the view's updates: "runs: 1.234 s, view updates 12".
  sed -n 's/^runs: \([0-9.]*\) s, view updates \([0-9]*\)$/\1 \2/p' "$name.out" >"$name-$face.runs"
  echo "$end - $start" | bc
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bench() {
  local name=$1
  shift
  local headless=() window=() runH=() runW=() rates=()
  run_once "$name" headless "$@" >/dev/null  # warm-up
  for _ in $(seq "$runs"); do
    headless+=("$(run_once "$name" headless "$@")")
    runH+=("$(cut -d' ' -f1 "$name-headless.runs")")
    window+=("$(run_once "$name" window "$@")")
    runW+=("$(cut -d' ' -f1 "$name-window.runs")")
    rates+=("$(awk '{ printf "%.1f", ($1 > 0) ? $2 / $1 : 0 }' "$name-window.runs")")
    cmp -s "$name-headless.stl" "$name-window.stl" ||
      { echo "$name: the window's model differs from the headless one" >&2; exit 1; }
  done
  local h w rh rw u
  h=$(printf '%s\n' "${headless[@]}" | median)
  w=$(printf '%s\n' "${window[@]}" | median)
  rh=$(printf '%s\n' "${runH[@]}" | median)
  rw=$(printf '%s\n' "${runW[@]}" | median)
  u=$(printf '%s\n' "${rates[@]}" | median)
  printf '%-22s headless %6.2f s   window %6.2f s   window/headless %.2f\n' "$name" "$h" "$w" \
    "$(echo "$w / $h" | bc -l)"
  printf '%-22s the run: headless %6.2f s   window %6.2f s   window/headless %.2f   view updates %s/s\n' \
    "" "$rh" "$rw" "$(echo "$rw / $rh" | bc -l)" "$u"
}

bench main-job example.nc -X6 -O cut.stl,b
bench cut-and-show-result result.mac
bench real-cutting real.mac
echo "machine: $(nproc) cores; $(uname -m); load $(cut -d' ' -f1-3 /proc/loadavg); Mesa software OpenGL under Xvfb"
