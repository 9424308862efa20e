#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs them.
#   scripts/fuzz.sh TARGET[,TARGET...] SECONDS   these targets for that long each
#   scripts/fuzz.sh --all SECONDS    every target (CI's smoke run)
#   scripts/fuzz.sh --list           the targets
#   scripts/fuzz.sh --pack TARGET    minimise what the runs grew into the archive
# BUILD_DIR (default build-fuzz) is the build folder. Each target starts from
# its hand-written seeds (fuzz/corpus/TARGET/), the inputs long runs kept
# (fuzz/corpus/TARGET.tar.xz, unpacked into BUILD_DIR/seeds/TARGET) and the
# corpus earlier runs grew here (BUILD_DIR/corpus/TARGET), with its
# dictionary (fuzz/dict/TARGET.dict). An input that crashes, leaks, hangs or
# breaks a property is kept in BUILD_DIR/artifacts/TARGET/ and fails the run.
# FUZZ_JOBS targets (default 2) run at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

if [ $# -lt 1 ] || { [ "$1" != --list ] && [ $# -ne 2 ]; }; then
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi

bash scripts/install-deps.sh >/dev/null
build="${BUILD_DIR:-build-fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
# A build folder configured with another compiler starts afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++-16' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
CC=clang-16 CXX=clang++-16 cmake -S fuzz -B "$build" -G Ninja >/dev/null
mapfile -t targets < "$build/targets.txt"

if [ "$1" = --list ]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi

mode=run
if [ "$1" = --pack ]; then
  mode=pack
  shift
  set -- "$1" 0
fi
seconds="$2"
if [ "$1" = --all ]; then
  chosen=("${targets[@]}")
else
  IFS=, read -r -a chosen <<<"$1"
  for t in "${chosen[@]}"; do
    if ! printf '%s\n' "${targets[@]}" | grep -qx -- "$t"; then
      echo "fuzz: no target $t (scripts/fuzz.sh --list)" >&2
      exit 2
    fi
  done
fi
names=()
for t in "${chosen[@]}"; do names+=("${t}_fuzz"); done
at=$SECONDS
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" --target "${names[@]}"
built=$((SECONDS - at))
at=$SECONDS

# A target's kept inputs are unpacked once per version of its archive: the
# stamp beside the folder names the archive's hash.
unpack_seeds() {
  local t="$1" archive="$root/fuzz/corpus/$1.tar.xz" dir="$build/seeds/$1"
  [ -f "$archive" ] || return 0
  local sum
  sum="$(sha1sum "$archive" | cut -d' ' -f1)"
  if [ "$(cat "$dir.stamp" 2>/dev/null)" != "$sum" ]; then
    rm -rf "$dir" "$dir.stamp"
    mkdir -p "$dir"
    tar -xJf "$archive" -C "$dir"
    echo "$sum" >"$dir.stamp"
  fi
}
for t in "${chosen[@]}"; do unpack_seeds "$t"; done

# Packing: the hand-written seeds, the kept inputs and the grown corpus are
# merged into a minimal set with the same coverage; those that are not
# hand-written seeds become the archive, named by their content, in an order
# and with file times that do not change between packs of the same inputs.
if [ "$mode" = pack ]; then
  t="${chosen[0]}"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/merged" "$work/kept" "$build/corpus/$t"
  sources=()
  [ -d "fuzz/corpus/$t" ] && sources+=("$root/fuzz/corpus/$t")
  [ -d "$build/seeds/$t" ] && sources+=("$build/seeds/$t")
  sources+=("$build/corpus/$t")
  (cd "$work" && TMPDIR="$work" "$build/${t}_fuzz" -merge=1 -timeout=10 -rss_limit_mb=2048 \
     "$work/merged" "${sources[@]}" >"$work/merge.log" 2>&1) ||
    { tail -20 "$work/merge.log" >&2; echo "fuzz: merging $t failed" >&2; exit 1; }
  declare -A seed_sums=()
  if [ -d "fuzz/corpus/$t" ]; then
    while read -r sum _; do seed_sums[$sum]=1; done < <(find "fuzz/corpus/$t" -type f -exec sha1sum {} +)
  fi
  for f in "$work/merged"/*; do
    [ -f "$f" ] || continue
    sum="$(sha1sum "$f" | cut -d' ' -f1)"
    [ -n "${seed_sums[$sum]:-}" ] || cp "$f" "$work/kept/grown-$sum"
  done
  (cd "$work/kept" && find . -type f -printf '%P\n' | LC_ALL=C sort >"$work/list" &&
     tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - -T "$work/list" |
     xz -9e -T1 >"$work/archive")
  mv "$work/archive" "$root/fuzz/corpus/$t.tar.xz"
  echo "fuzz: $t packed, $(wc -l <"$work/list") inputs kept beside its seeds"
  exit 0
fi

# Symbolised reports when the symboliser is not on the path under its plain name.
export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-16/bin/llvm-symbolizer}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"

# Runs one target; its exit status is kept beside its log.
fuzz_one() {
  local t="$1" corpus="$build/corpus/$1" artifacts="$build/artifacts/$1" log="$build/logs/$1.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$artifacts/")
  [ -f "fuzz/dict/$t.dict" ] && args+=(-dict="$root/fuzz/dict/$t.dict")
  local dirs=("$corpus")
  [ -d "fuzz/corpus/$t" ] && dirs+=("$root/fuzz/corpus/$t")
  [ -d "$build/seeds/$t" ] && dirs+=("$build/seeds/$t")
  # The scratch folders of the target's process go in a folder of this run.
  local scratch status=0
  scratch="$(mktemp -d)"
  # The processor time the target took (user and system), beside its log:
  # on a busy machine it is less than the time it ran.
  local TIMEFORMAT='%U %S'
  { time TMPDIR="$scratch" "$build/${t}_fuzz" "${args[@]}" "${dirs[@]}" >"$log" 2>&1 || status=$?; } \
    2>"$build/logs/$t.cpu"
  rm -rf "$scratch"
  echo "$status" >"$build/logs/$t.status"
  local runs edges cpu
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)" || true
  edges="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)" || true
  cpu="$(awk '{ printf "%.0f", $1 + $2 }' "$build/logs/$t.cpu" 2>/dev/null)" || true
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $t ran ${seconds}s (${cpu:-?} s of processor time), ${runs:-?} inputs, ${edges:-?} edges covered, nothing found"
  else
    echo "fuzz: $t FAILED (exit $status) after ${runs:-?} inputs; input kept in $artifacts" >&2
  fi
}

# Targets run FUZZ_JOBS at a time (default 2), each on one core.
jobs_max="${FUZZ_JOBS:-2}"
for t in "${chosen[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  rm -f "$build/logs/$t.status"  # a run that ends without one failed
  fuzz_one "$t" &
done
wait

failed=()
for t in "${chosen[@]}"; do
  if [ "$(cat "$build/logs/$t.status" 2>/dev/null || echo 1)" != 0 ]; then
    echo "fuzz: $t:" >&2
    grep -E 'ERROR|SUMMARY|property does not hold|runtime error|#[0-9]+ 0x' "$build/logs/$t.log" |
      head -30 >&2 || true
    failed+=("$t")
  fi
done

# CI books the build's and the runs' times (.ci/run).
if [ -n "${VESTAN_STAGE_TIMES:-}" ]; then
  printf '%s\tbuild\t%s\n%s\ttest\t%s\n' "${VESTAN_STAGE:-fuzz}" "$built" \
    "${VESTAN_STAGE:-fuzz}" $((SECONDS - at)) >>"$VESTAN_STAGE_TIMES"
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#chosen[@]} targets ran, nothing found"
