#!/usr/bin/env bash
# Layering check: every folder of src/ includes only itself and the folders
# below it; a qt/ subfolder may also use its parent, and only qt/ folders and
# window/ (the window module's entry over shell/qt and dialogs/qt) may
# include qt/ headers or Qt's own (<Q...>). No one includes window/: the
# program loads the module by name. The tests of tests/<folder> keep the same
# order over src/ and over the other folders' tests (see check_checkout).
#   scripts/check-layering.sh [SRC_DIR [TESTS_DIR]]  check the trees (default:
#                                   src/ and tests/ of this checkout; TESTS_DIR
#                                   defaults to tests/ beside SRC_DIR)
#   scripts/check-layering.sh --self-test           check that a wrong include is caught
# Prints one line per offending include (file:line) and exits 1 when any.
set -euo pipefail

# Lowest first.
folders=(foundation platform definitions model modelfiles machine nc simulation display shell
  dialogs window automation app)

check_tree() {
  # check_tree DIR [MOVED] [HELPERS]: MOVED lists "subfolder=folder" pairs
  # whose files stand at another folder's level; HELPERS names the folder of
  # shared helpers, each at the level of the highest folder it includes.
  local dir="$1" moved="${2:-}" helpers="${3:-}"
  if [ ! -d "$dir" ]; then
    echo "check-layering: no folder $dir" >&2
    return 2
  fi
  local order label
  local status=0
  order="$(printf '%s ' "${folders[@]}")"
  label="$(basename "$dir")"
  # grep prints file:line:text; awk compares the including and the included
  # folder by rank, once the helpers' levels are known.
  (cd "$dir" && grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' . || true) |
    awk -v order="$order" -v label="$label" -v moved="$moved" -v helpers="$helpers" '
      function first(path,   parts) { split(path, parts, "/"); return parts[1] }
      function is_helper(path) { return helpers != "" && index(path, helpers "/") == 1 }
      function rank_of(folder) { return (folder in rank) ? rank[folder] : 0 }
      BEGIN {
        n = split(order, names, " ")
        for (i = 1; i <= n; ++i) rank[names[i]] = i
        m = split(moved, pairs, " ")
        for (i = 1; i <= m; ++i) { split(pairs[i], kv, "="); moved_dir[i] = kv[1]; moved_to[i] = kv[2] }
        bad = 0
      }
      {
        file = $0; sub(/:.*/, "", file); sub(/^\.\//, "", file)
        rest = $0; sub(/^[^:]*:/, "", rest)
        line = rest; sub(/:.*/, "", line)
        target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        if (index(target, "/") == 0) {               # a header of the same folder
          if (!is_helper(file)) next
          target = helpers "/" target
        }
        count++; files[count] = file; lines[count] = line; targets[count] = target
        if (is_helper(file)) uses[file] = uses[file] " " target
      }
      END {
        # A helper stands at the level of the highest folder it includes,
        # itself or through other helpers.
        do {
          changed = 0
          for (h in uses) {
            top = 0
            k = split(uses[h], used, " ")
            for (i = 1; i <= k; ++i) {
              r = is_helper(used[i]) ? level[used[i]] + 0 : rank_of(first(used[i]))
              if (r > top) top = r
            }
            if (top != level[h] + 0) { level[h] = top; changed = 1 }
          }
        } while (changed)
        for (c = 1; c <= count; ++c) {
          file = files[c]; line = lines[c]; target = targets[c]
          shown = label "/" file
          from = first(file)
          for (i = 1; i <= m; ++i) if (index(file, moved_dir[i] "/") == 1) from = moved_to[i]
          to = first(target)
          if (!is_helper(file) && !(from in rank)) {
            printf "%s:%s: file outside the known folders (%s)\n", shown, line, from; bad = 1; continue
          }
          if (is_helper(target)) {
            r = level[target] + 0
            if (!is_helper(file) && r > rank[from]) {
              printf "%s:%s: %s includes \"%s\", which uses the higher folder %s\n", shown, line, from,
                     target, names[r]
              bad = 1
            }
            continue
          }
          if (!(to in rank)) {
            printf "%s:%s: includes \"%s\" from an unknown folder\n", shown, line, target; bad = 1; continue
          }
          if (!is_helper(file) && rank[to] > rank[from]) {
            printf "%s:%s: %s includes \"%s\" of the higher folder %s\n", shown, line, from, target, to
            bad = 1; continue
          }
          if (to == "window" && from != "window") {
            printf "%s:%s: includes \"%s\" of the window module, which only the program loads\n", shown, line,
                   target
            bad = 1; continue
          }
          if (target ~ /(^|\/)qt\// && file !~ /(^|\/)qt\// && from != "window") {
            printf "%s:%s: includes the Qt view \"%s\" from outside a qt/ folder\n", shown, line, target
            bad = 1
          }
        }
        exit bad
      }' || status=1
  # Qt's headers only in the qt/ folders (shell/qt, dialogs/qt) and window/.
  (cd "$dir" && grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Qt?[A-Z][A-Za-z/]*>' . || true) |
    awk -v label="$label" '
      BEGIN { bad = 0 }
      {
        file = $0; sub(/:.*/, "", file); sub(/^\.\//, "", file)
        rest = $0; sub(/^[^:]*:/, "", rest)
        line = rest; sub(/:.*/, "", line)
        if (file ~ /(^|\/)qt\// || file ~ /^window\//) next
        printf "%s/%s:%s: includes Qt outside a qt/ folder\n", label, file, line
        bad = 1
      }
      END { exit bad }' || status=1
  return "$status"
}

# The tests follow the folders they test. Two exceptions: tests/shell/qt are
# the window's tests, one program over the whole program (its start-up and
# run display included), so they stand at app's level; tests/support holds
# the helpers every folder's tests share, each at the level it uses.
check_checkout() {
  local src_status=0 tests_status=0
  check_tree "$1" || src_status=$?
  check_tree "$2" "shell/qt=app" support || tests_status=$?
  if [ "$src_status" -eq 2 ] || [ "$tests_status" -eq 2 ]; then return 2; fi
  [ "$src_status" -eq 0 ] && [ "$tests_status" -eq 0 ]
}

self_test() {
  local tmp
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' RETURN
  mkdir -p "$tmp/src/foundation" "$tmp/src/model" "$tmp/src/shell/core" "$tmp/src/shell/qt" \
    "$tmp/src/dialogs/qt" "$tmp/src/window" "$tmp/src/app" "$tmp/tests/model" "$tmp/tests/machine" \
    "$tmp/tests/shell/qt" "$tmp/tests/support"
  printf '#include "foundation/a.h"\n#include <vector>\n' >"$tmp/src/model/good.cpp"
  printf '#include "shell/core/state.h"\n#include <QWidget>\n' >"$tmp/src/shell/qt/view.cpp"
  printf '#include "shell/qt/view.h"\n#include <QDialog>\n' >"$tmp/src/dialogs/qt/dialog.cpp"
  printf '#include "dialogs/qt/dialog.h"\n#include "shell/qt/view.h"\n#include <QApplication>\n' \
    >"$tmp/src/window/module.cpp"
  printf '#pragma once\n' >"$tmp/src/foundation/a.h"
  # Tests: a lower folder's world, a helper at a lower level (through another
  # helper), and the window's tests over the program with Qt.
  printf '#include "model/dexel_model.h"\n#include "support/watch.h"\n' >"$tmp/tests/model/cut_world.h"
  printf '#include "model/cut_world.h"\n#include "machine/kinematics.h"\n#include "support/deep.h"\n' \
    >"$tmp/tests/machine/placement_test.cpp"
  printf '#include "foundation/a.h"\n#include "model/dexel_model.h"\n' >"$tmp/tests/support/watch.h"
  printf '#include "simulation/module_links.h"\n' >"$tmp/tests/support/modules.h"
  printf '#include "watch.h"\n' >"$tmp/tests/support/deep.h"
  printf '#include "support/modules.h"\n' >"$tmp/tests/support/wide.h"
  printf '#include "app/start_up.h"\n#include "shell/qt/view.h"\n#include "window_world.h"\n#include <QTest>\n' \
    >"$tmp/tests/shell/qt/window_test.cpp"
  if ! check_checkout "$tmp/src" "$tmp/tests" >/dev/null; then
    echo "check-layering self-test: a correct tree was refused" >&2
    return 1
  fi
  local cases=(
    'src/foundation/bad.cpp|#include "model/dexel_model.h"'
    'src/model/bad.h|  #  include "shell/core/state.h"'
    'src/shell/core/bad.cpp|#include "shell/qt/view.h"'
    'src/model/other.cpp|#include "nowhere/x.h"'
    'src/dialogs/bad.cpp|#include <QDialog>'
    'src/app/bad.cpp|#include "window/module.h"'
    'src/dialogs/qt/bad.cpp|#include "window/module.h"'
    'src/window/bad.cpp|#include "automation/batch.h"'
    'tests/definitions/bad_test.cpp|#include "nc/nc_records.h"'
    'tests/model/bad_test.cpp|#include "machine/structure_world.h"'
    'tests/definitions/watch_test.cpp|#include "support/watch.h"'
    'tests/nc/wide_test.cpp|#include "support/wide.h"'
    'tests/shell/core/bad_test.cpp|#include "app/start_up.h"'
    'tests/shell/core/view_test.cpp|#include <QWidget>'
    'tests/app/window_test.cpp|#include "shell/qt/window_world.h"'
    'tests/support/bad.h|#include "nowhere/x.h"'
  )
  local entry file text output
  for entry in "${cases[@]}"; do
    file="${entry%%|*}"
    text="${entry#*|}"
    mkdir -p "$(dirname "$tmp/$file")"
    printf '%s\n' "$text" >"$tmp/$file"
    if output="$(check_checkout "$tmp/src" "$tmp/tests")"; then
      echo "check-layering self-test: the include in $file was not caught" >&2
      return 1
    fi
    if ! grep -q "^$file:1:" <<<"$output"; then
      echo "check-layering self-test: $file was not named with its line: $output" >&2
      return 1
    fi
    rm "$tmp/$file"
  done
  echo "check-layering: self-test passed"
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
  exit $?
fi

src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
tests="${2:-$(dirname "$src")/tests}"
if check_checkout "$src" "$tests"; then
  echo "check-layering: every include goes to the same or a lower folder"
else
  status=$?
  [ "$status" -eq 1 ] && echo "check-layering: folders include higher folders (listed above)" >&2
  exit "$status"
fi
