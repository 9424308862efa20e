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
# saved as binary STL) at 0.2 and 0.1 mm, and on a generated 3-D contour
# like a real finishing program's (after a short full-depth raster, one
# continuous contour of short moves changing Z over a surface of bumps and a
# saddle, 150 x 187 mm, 6 mm deep, with the D2 ball as tool 1, the holder
# and head checks off, about 34,000 moves and no rapid between them; the
# cut model saved as binary STL) at 0.2 and 0.1 mm, on one thread (cutting
# and surface) and on all;
# before them the start-up of a job on an empty program and the verify
# report alone (-V6) of the finishing raster, best of ten runs each. Last a
# table of the jobs run on one thread and on all: their wall times, ratio,
# peak memory and the load before each run.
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

# A 3-D finishing program as a CAM system writes it for a contoured part,
# with the D2 ball end mill as tool 1: after a short full-depth raster at
# Z-6 (the stock fitted to the program reaches from there up to Z2, where
# the first feed ends), one continuous contour over a surface of sine bumps
# and a saddle between Z-6 and 0 on 150 x 187 mm (X -75 to 75, Y -93.5 to
# 93.5), lines along X 0.5 mm apart linked along Y on the surface, with no
# rapid between (three in all). Each line's points are spaced by a chord
# tolerance of the surface's curve, with a point where it meets its flats,
# so the moves are short where it bends and long across the flats: about
# 34,000 moves of median 0.64 mm (a tenth below 0.37, a tenth above 2.3),
# Z changing on 90 % of them, 64 m of feed.
generate_contour() {
  python3 - <<'PY'
import math
TOL, A, WX, WY, F, R = 0.0022, 11.0, 4.48, 7.16, 0.67, 38.6

def f(x, y):
    return (-3.0 + A * math.sin(x / WX) * math.cos(y / WY)
            + 1.5 * ((x / 75.0) ** 2 - (y / 93.5) ** 2)
            + F * math.sin(x / 2.1) * math.sin(y / 2.7)
            * math.exp(-((x - 30.0) ** 2 + (y + 20.0) ** 2) / (R * R))
            + 0.9 * math.sin((x + 0.6 * y) / 17.0) + 0.7 * math.cos((x - y) / 23.0))

def surface(x, y):
    return min(0.0, max(-6.0, f(x, y)))

def zone(x, y):  # the top flat, the slope, the floor
    v = f(x, y)
    return 0 if v >= 0.0 else (2 if v <= -6.0 else 1)

out = ["%", "O3001 (GENERATED 3-D CONTOUR 150 X 187 X 6, T1 BALL D2)",
       "G90 G17 G21 G40 G49 G80", "T1 M6", "G54 G00 Z50.", "X-75. Y-93.5 S12000 M03",
       "G43 H1 Z10.", "G01 Z2. F1000", "Z-6. F300", "F1500"]
y, j = -93.5, 0
while y <= -90.0 + 1e-9:
    for i in range(1, 67):
        k = i if j % 2 == 0 else 66 - i
        out.append("X%.3f Y%.3f" % (-75.0 + k * 150.0 / 66, y))
    y += 0.5
    j += 1
    if y <= -90.0 + 1e-9:
        out.append("Y%.3f" % y)
x = -75.0 + (66 if j % 2 == 1 else 0) * 150.0 / 66
out.append("F2500")
direction = 1 if x < 0 else -1
for line in range(375):
    y = -93.5 + line * 0.5
    out.append("X%.3f Y%.3f Z%.3f" % (x, y, surface(x, y)))
    target = 75.0 * direction
    while (target - x) * direction > 1e-9:
        h = 0.05
        bend = abs(f(x + h, y) - 2 * f(x, y) + f(x - h, y)) / (h * h) if zone(x, y) == 1 else 0.0
        step = 40.0 if bend < 1e-9 else min(40.0, math.sqrt(8 * TOL / bend))
        nx = x + direction * step
        if (nx - target) * direction > 0:
            nx = target
        if zone(nx, y) != zone(x, y):
            a, b = x, nx
            for _ in range(30):
                m = 0.5 * (a + b)
                if zone(m, y) == zone(x, y):
                    a = m
                else:
                    b = m
            if abs(b - x) > 0.01:
                nx = b
        x = nx
        out.append("X%.3f Z%.3f" % (x, surface(x, y)))
    direction = -direction
out += ["M30", "%"]
print("\n".join(out))
PY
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
# sed script for the settings (empty: the shipped ones), the cut model's
# file (-O argument; cut.dme when not given) and a sed script for the tool
# table (empty: the shipped one with T8).
run_case() {
  local name=$1 nc=$2 pitch=$3 threads=${4:-} settings=${5:-} output=${6:-cut.dme}
  local tools=${7:-}
  local file=${output%%,*}
  echo "$name" | grep -Eq -- "$filter" || return 0
  local dir
  dir=$(case_folder "$name")
  [ -f "$nc" ] && cp "$nc" "$dir/"
  [ -n "$settings" ] && sed -i "$settings" "$dir/vestan.ini"
  [ -n "$tools" ] && sed -i "$tools" "$dir/atc.ttl"
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  local limit=()
  [ -n "$threads" ] && limit=(env "VESTAN_CUT_THREADS=$threads" "VESTAN_SURFACE_THREADS=$threads")
  set +e
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/time -v "${limit[@]}" "$program" \
      "-P($pitch,$pitch)" "$(basename "$nc")" -X6 -V -O "$output" >out.txt 2>time.txt)
  local code=$?
  set -e
  awk -F': ' -v name="$name" -v pitch="$pitch" -v code="$code" \
      -v threads="${threads:-all}" -v file="$file" -v load="$load" -v table="$work/table.txt" \
      -v size="$(stat -c %s "$dir/$file" 2>/dev/null || echo none)" '
    /User time/ {user = $2} /System time/ {sys = $2}
    /Elapsed \(wall clock\)/ {n = split($2, t, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + t[i]}
    /Maximum resident set size/ {rss = $2}
    END {printf "%-24s pitch %-6s threads %-4s exit %-3s wall %7.2f s  cpu %7.2f s  peak %7.1f MiB  %s %s bytes\n",
                name, pitch, threads, code, wall, user + sys, rss / 1024, file, size
         printf "%s %s %.2f %.1f %s %s\n", name, threads, wall, rss / 1024, load, code >> table}' "$dir/time.txt"
}

# The jobs run on one thread and on all (cases NAME-1 and NAME-all): each
# one's wall time on both, their ratio, the larger peak and the load before
# each run.
print_table() {
  [ -s "$work/table.txt" ] || return 0
  echo
  printf "%-24s %9s %9s %7s %11s  %s\n" job "1 thread" "all" ratio peak "load (1, all)"
  awk '{ job = $1; sub(/-(1|all)$/, "", job)
         if ($1 == job "-1") { one[job] = $3; peak1[job] = $4; load1[job] = $5; bad[job] = bad[job] || $6 != 0 }
         else if ($1 == job "-all") { all[job] = $3; peakA[job] = $4; loadA[job] = $5; bad[job] = bad[job] || $6 != 0 }
         else next
         if (!(job in seen)) { seen[job] = 1; order[n++] = job } }
       END { for (i = 0; i < n; i++) { j = order[i]; if (!(j in one) || !(j in all)) continue
               peak = peak1[j] > peakA[j] ? peak1[j] : peakA[j]
               ratio = all[j] > 0 ? one[j] / all[j] : 0
               note = bad[j] ? "  (a run failed)" : ""
               printf "%-24s %7.2f s %7.2f s %6.2fx %7.1f MiB  %s, %s%s\n", j, one[j], all[j],
                      ratio, peak, load1[j], loadA[j], note } }' "$work/table.txt"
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
generate_contour >"$work/contour.nc"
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
# The 3-D contour with the D2 ball as tool 1 (no cutting-load limit), the
# holder and head checks off, its cut model saved as binary STL.
contour_settings='s/^ARBOR CHECK=YES/ARBOR CHECK=NO/; s/^HEAD-\(WORK\|VICE\|TABLE\) CHECK=YES/HEAD-\1 CHECK=NO/'
contour_tools='s/^MAGAZINE 1 FLAT 10,30 "FLAT END MILL D10"$/MAGAZINE 1 BALL 2,8 "BALL END MILL R1"/; /^LIMIT 120%$/d'
for pitch in 0.2 0.1; do
  run_case "contour-$pitch-1" "$work/contour.nc" "$pitch" 1 "$contour_settings" cut.stl,b \
    "$contour_tools"
  run_case "contour-$pitch-all" "$work/contour.nc" "$pitch" "" "$contour_settings" cut.stl,b \
    "$contour_tools"
done
echo "load after $(cut -d' ' -f1-3 /proc/loadavg)"
print_table
