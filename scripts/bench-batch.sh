#!/usr/bin/env bash
# Wall time, CPU time and peak memory of the main job (a -X6 run with its
# verify report, interference report and cut model) on the bundled example,
# on a generated 35,000-move 3-axis program cut with a D2 ball end mill at
# work pitch 0.2 and 0.365 mm, and on a generated finishing raster like a
# real job's (150 x 187 mm, 0.5 mm stepover over a gently waving surface
# 4 mm deep, D2 ball, about 35,000 moves and 56 m of feed) at work pitch
# 0.365, 0.2 and 0.1 mm, and on a generated full-depth clearing like a real
# CAM program's (150 x 187 mm cleared 6 mm deep with the D2 ball, 0.25 to
# 0.5 mm apart, rapids above the stock, about 35,000 moves; the cut model
# saved as binary STL) at 0.2 and 0.1 mm, on one thread (cutting and
# surface) and on all;
# before them the start-up of a job on an empty program and the verify
# report alone (-V6) of the finishing raster, best of ten runs each.
# Usage: scripts/bench-batch.sh [build folder] [case name filter (grep -E)]
# Each case runs in a fresh folder under /tmp with no display; the figures
# come from /usr/bin/time -v. The cut model's size is printed so that a run
# that did not cut shows at once; the machine's processors and load first,
# since other work on it moves every figure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
filter=${2:-.}
program="$build/vestan9"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (package time)" >&2; exit 2; }

work=$(mktemp -d /tmp/vestan-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A raster over a gently waving surface (Z = mean - amplitude sin(x / xwave)
# cos(y / ywave)) on the top of the stock fitted to the program (G54 at its
# front left top corner), with a D2 ball end mill (T8): lines along X, each of
# the given feed moves, entered by a plunge from Z10 or, with approach 1, by a
# rapid move to 1 mm above the stock and a plunge from there.
# Arguments: number, title, lines, moves, length along X, step along Y, mean,
# amplitude, xwave, ywave, feed, approach.
generate() {
  awk -v number="$1" -v title="$2" -v lines="$3" -v moves="$4" -v span="$5" -v step="$6" \
      -v mean="$7" -v amplitude="$8" -v xwave="$9" -v ywave="${10}" -v feed="${11}" \
      -v approach="${12}" 'BEGIN {
    print "%"; printf "O%s (%s)\n", number, title;
    print "G90 G17 G21 G40 G49 G80"; print "T8 M6";
    print "G54 G00 Z50."; print "X0. Y0. S12000 M03"; print "G43 H8 Z10.";
    for (j = 0; j < lines; j++) {
      y = j * step;
      for (i = 0; i <= moves; i++) {
        k = (j % 2 == 0) ? i : moves - i;
        x = k * span / moves;
        z = mean - amplitude * sin(x / xwave) * cos(y / ywave);
        if (i == 0) {
          printf "G00 X%.3f Y%.3f\n", x, y;
          if (approach == 1) print "G00 Z1.";
          printf "G01 Z%.3f F%d\n", z, feed;
        } else {
          printf "X%.3f Z%.3f\n", x, z;
        }
      }
      print "G00 Z10.";
    }
    print "M30"; print "%";
  }'
}

# The 35,000-move raster: 100 x 100 mm, 175 lines of 200 moves, 0.5 deep
# waves about Z-1.
generate_raster35k() {
  generate 2000 "GENERATED 35000-MOVE 3-AXIS RASTER, T8 BALL D2" 175 200 100 \
    "$(echo "scale=10; 100 / 174" | bc)" -1.0 0.5 10 10 2000 0
}

# The finishing raster: 375 lines along X, 0.5 mm apart over Y 0 to 187,
# each of 92 feed moves over X 0 to 150 following a surface that waves
# between Z 0 and -4.
generate_finishing() {
  generate 2001 "GENERATED FINISHING RASTER 150 X 187, T8 BALL D2" 375 92 150 0.5 -2.0 2.0 \
    12 15 3000 1
}

# A clearing program as a CAM system writes it: the D2 ball end mill (T8)
# clears a 150 x 187 mm area at its full 6 mm depth, lines along X in turn
# 0.25, 0.375 and 0.5 mm apart, each entered from a rapid at Z2 above the
# stock by a feed to its top (Z0, where the fitted stock ends) and a plunge
# to Z-6, then 66 feed moves along X (about 2.3 mm each) and a rapid back up
# to Z2: 499 lines, about 35,000 moves.
generate_clearing() {
  awk 'BEGIN {
    print "%"; print "O2002 (GENERATED FULL-DEPTH CLEARING 150 X 187 X 6, T8 BALL D2)";
    print "G90 G17 G21 G40 G49 G80"; print "T8 M6";
    print "G54 G00 Z50."; print "X0. Y0. S12000 M03"; print "G43 H8 Z2.";
    moves = 66; y = 0.0; j = 0;
    split("0.25 0.375 0.5", steps, " ");
    while (y <= 187.0 + 1e-9) {
      for (i = 0; i <= moves; i++) {
        k = (j % 2 == 0) ? i : moves - i;
        x = k * 150.0 / moves;
        if (i == 0) {
          printf "G00 X%.3f Y%.3f\n", x, y;
          print "G01 Z0. F1000"; print "Z-6. F300"; print "F1500";
        } else {
          printf "X%.3f\n", x;
        }
      }
      print "G00 Z2.";
      y += steps[j % 3 + 1]; j++;
    }
    print "G00 Z50."; print "M30"; print "%";
  }'
}

# A fresh folder for a case with the bundled definitions and the D2 ball
# end mill (T8) in the tool table; prints its path.
case_folder() {
  local dir="$work/$1"
  mkdir -p "$dir"
  cp -r "$here"/data/* "$dir"/
  printf 'MAGAZINE 8 BALL 2,8 "BALL END MILL R1"\nLENGTH 40\nPEN 2\n' >>"$dir/atc.ttl"
  echo "$dir"
}

# One case: name, NC program, work pitch, cutting threads (empty: all), a
# sed script for the settings (empty: the shipped ones) and the cut model's
# file (-O argument; cut.dme when not given).
run_case() {
  local name=$1 nc=$2 pitch=$3 threads=${4:-} settings=${5:-} output=${6:-cut.dme}
  local file=${output%%,*}
  echo "$name" | grep -Eq -- "$filter" || return 0
  local dir
  dir=$(case_folder "$name")
  [ -f "$nc" ] && cp "$nc" "$dir/"
  [ -n "$settings" ] && sed -i "$settings" "$dir/vestan.ini"
  local limit=()
  [ -n "$threads" ] && limit=(env "VESTAN_CUT_THREADS=$threads" "VESTAN_SURFACE_THREADS=$threads")
  set +e
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/time -v "${limit[@]}" "$program" \
      "-P($pitch,$pitch)" "$(basename "$nc")" -X6 -V -O "$output" >out.txt 2>time.txt)
  local code=$?
  set -e
  awk -F': ' -v name="$name" -v pitch="$pitch" -v code="$code" \
      -v threads="${threads:-all}" -v file="$file" \
      -v size="$(stat -c %s "$dir/$file" 2>/dev/null || echo none)" '
    /User time/ {user = $2} /System time/ {sys = $2}
    /Elapsed \(wall clock\)/ {n = split($2, t, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + t[i]}
    /Maximum resident set size/ {rss = $2}
    END {printf "%-24s pitch %-6s threads %-4s exit %-3s wall %7.2f s  cpu %7.2f s  peak %7.1f MiB  %s %s bytes\n",
                name, pitch, threads, code, wall, user + sys, rss / 1024, file, size}' "$dir/time.txt"
}

# A short job, run ten times in one folder with no display: the best wall
# time and the best CPU time (user and system) of the ten, and the peak
# memory. Its exit code must be the one given, or the case says so.
# Arguments: name, expected exit code, the program's arguments.
short_case() {
  local name=$1 expected=$2
  shift 2
  echo "$name" | grep -Eq -- "$filter" || return 0
  local dir
  dir=$(case_folder "$name")
  cp "$work"/*.nc "$dir"/
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY python3 - "$name" "$expected" "$program" "$@" <<'PY'
import os, resource, subprocess, sys, time
name, expected, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
wall = cpu = float("inf")
code = 0
for _ in range(10):
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             close_fds=False)
    _, status, usage = os.wait4(child.pid, 0)
    wall = min(wall, time.perf_counter() - start)
    cpu = min(cpu, usage.ru_utime + usage.ru_stime)
    code = os.waitstatus_to_exitcode(status)
    if code != expected:
        break
# The peak from a run of its own: a child's own figure counts the pages of
# the process it was forked from.
subprocess.run(["/usr/bin/time", "-f", "%M", "-o", "peak.txt"] + command,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
with open("peak.txt") as f:
    peak = int(f.read().split()[-1])
print("%-24s %-28s exit %-3s best wall %7.1f ms  best cpu %7.1f ms  peak %7.1f MiB%s"
      % (name, " ".join(command[1:]), code, wall * 1000, cpu * 1000, peak / 1024,
         "" if code == expected else "  (expected exit %d)" % expected))
PY
  )
}

echo "processors $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)"
generate_raster35k >"$work/raster35k.nc"
generate_finishing >"$work/finishing.nc"
generate_clearing >"$work/clearing.nc"
printf '%%\nO1 (EMPTY)\nM30\n%%\n' >"$work/empty.nc"
# Start-up and end of a job that reads nothing but an empty program, and
# the verify report alone of the finishing raster.
short_case startup-empty 0 empty.nc -V6
short_case verify-finishing 0 finishing.nc -V6
run_case example "$here/data/example.nc" 1.0
run_case example-0.2 "$here/data/example.nc" 0.2
run_case raster35k-0.365 "$work/raster35k.nc" 0.365
run_case raster35k-0.2 "$work/raster35k.nc" 0.2
for pitch in 0.365 0.2 0.1; do
  run_case "finishing-$pitch-1" "$work/finishing.nc" "$pitch" 1
  run_case "finishing-$pitch-all" "$work/finishing.nc" "$pitch"
done
# The full-depth clearing, its cut model saved as binary STL (the real
# job's output).
for pitch in 0.2 0.1; do
  run_case "clearing-$pitch-1" "$work/clearing.nc" "$pitch" 1 "" cut.stl,b
  run_case "clearing-$pitch-all" "$work/clearing.nc" "$pitch" "" "" cut.stl,b
done
# The same without the holders' passes (ARBOR CHECK), which keep a move's
# steps apart: there the steps of a move are cut together on every core.
noarbor='s/^ARBOR CHECK=YES/ARBOR CHECK=NO/'
for pitch in 0.365 0.2 0.1; do
  run_case "finishing-noarbor-$pitch-1" "$work/finishing.nc" "$pitch" 1 "$noarbor"
  run_case "finishing-noarbor-$pitch-all" "$work/finishing.nc" "$pitch" "" "$noarbor"
done
echo "load after $(cut -d' ' -f1-3 /proc/loadavg)"
