#!/usr/bin/env bash
# Sets up, builds and tests VESTAN9 from a fresh checkout.
#   scripts/test.sh [extra cmake arguments...]
#   BUILD_DIR (default build) and BUILD_TYPE (default Release) choose the build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir="${BUILD_DIR:-build}"
jobs="$(nproc 2>/dev/null || echo 2)"
at=$SECONDS
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@"
cmake --build "$build_dir" --parallel "$jobs"
built=$((SECONDS - at))
# The window tests need a display: without one, a virtual X server for the
# run (the program's own tests start it headless whatever the display). It
# does not reset when its last client leaves: a test connecting meanwhile
# would be refused.
at=$SECONDS
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
else
  ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
fi
tested=$((SECONDS - at))
echo "test.sh: built in $built s, tested in $tested s on $jobs processors"
# CI books each stage's times (.ci/run).
if [ -n "${VESTAN_STAGE_TIMES:-}" ]; then
  printf '%s\tbuild\t%s\n%s\ttest\t%s\n' "${VESTAN_STAGE:-test}" "$built" \
    "${VESTAN_STAGE:-test}" "$tested" >>"$VESTAN_STAGE_TIMES"
fi
