#!/usr/bin/env bash
# What a movie costs a run: the bundled example on its own stock at work and
# move pitch 0.2, headless (Mesa's software OpenGL through EGL), run with
# "-X4" without a movie and with one frame a block ("TIMING=BLOCK") at the
# given frame size, in turns; each case's median wall time over the runs,
# the ratio movie / run and the movie's frames. Every run's saved model must
# be the plain run's, byte for byte.
#   scripts/bench-movie.sh [build folder] [runs, default 5] [frame size, default 640x480]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-5}
size=${3:-640x480}
program="$build/vestan9"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 2; }
width=${size%x*}
height=${size#*x}

work=$(mktemp -d /tmp/vestan-bench-movie-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$here"/data/* "$work/"
cd "$work"
sed 's/^\[Video\]/[Video]\nTIMING=BLOCK/' vestan.ini >movie.ini

# One run: prints its wall time in seconds; keeps its model as <name>.stl.
run_once() {
  local name=$1 settings=$2
  rm -f cut.stl VESTAN.AVI
  local start end
  start=$(date +%s.%N)
  env -u DISPLAY -u WAYLAND_DISPLAY "$program" -I "$settings" -T atc.ttl -C hanuc.ctl -M oguma.mtl \
    "-(0,0,$width,$height)" "-P(0.2,0.2)" "-D(-50,-50,80,50,50,110)" example.nc -X4 \
    -O cut.stl,b >"$name.out" 2>&1
  end=$(date +%s.%N)
  grep -q "exit code 0" "$name.out" || { echo "$name failed:" >&2; tail -5 "$name.out" >&2; exit 1; }
  mv cut.stl "$name.stl"
  echo "$end - $start" | bc
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

plain=() movie=()
run_once plain vestan.ini >/dev/null  # warm-up
for _ in $(seq "$runs"); do
  plain+=("$(run_once plain vestan.ini)")
  movie+=("$(run_once movie movie.ini)")
  cmp -s plain.stl movie.stl || { echo "the movie run's model differs from the plain run's" >&2; exit 1; }
done
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 VESTAN.AVI 2>/dev/null || echo "?")
p=$(printf '%s\n' "${plain[@]}" | median)
m=$(printf '%s\n' "${movie[@]}" | median)
printf 'run %6.2f s   with a movie %6.2f s (%s frames of %s)   movie/run %.2f\n' "$p" "$m" "$frames" \
  "$size" "$(echo "$m / $p" | bc -l)"
echo "machine: $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); Mesa software OpenGL (EGL)"
