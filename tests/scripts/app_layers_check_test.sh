#!/usr/bin/env bash
# The check that app/ reaches nothing above it, run on a small source tree:
# the tree as it should be passes, and each way of breaching the layer
# alone fails it (an include by name or by a relative path, a library named
# in app/'s build files, a link to an app/ library added from outside app/).
set -euo pipefail
check="$(dirname "$0")/app_layers_test.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

tree() {
  local t="$1"
  rm -rf "$t"
  mkdir -p "$t/app/common" "$t/app/grid" "$t/editors/window" "$t/tests"
  printf 'qv_library(qv_app_common SOURCES a.cpp DEPS qv_grid) # not qv_editors\n' >"$t/app/common/CMakeLists.txt"
  printf 'qv_library(qv_grid SOURCES g.cpp)\n' >"$t/app/grid/CMakeLists.txt"
  printf '#include "app/common/a.h"\n#include "../grid/g.h"\n#include <QString>\n' >"$t/app/common/a.cpp"
  printf 'qv_library(qv_editors SOURCES e.cpp DEPS qv_app_common)\ntarget_link_libraries(qv_editors PRIVATE qv_grid)\n' \
    >"$t/editors/CMakeLists.txt"
  printf 'target_link_libraries(test_x qv_editors qv_app_common)\n' >"$t/tests/CMakeLists.txt"
  touch "$t/app/grid/g.h" "$t/editors/window/e.h"
  for d in lists masters output shell; do
    mkdir -p "$t/$d"
    printf 'qv_library(qv_%s SOURCES x.cpp)\n' "$d" >"$t/$d/CMakeLists.txt"
  done
}

fail=0
run() {
  local what="$1" want="$2" out rc=0
  out="$(bash "$check" "$work/src" 2>&1)" || rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAIL: $what: exit $rc, wanted $want"
    echo "$out"
    fail=1
  fi
}

tree "$work/src"
run "the tree as it should be" 0

breach() {
  local what="$1" file="$2" text="$3"
  tree "$work/src"
  printf '%s\n' "$text" >>"$work/src/$file"
  run "$what" 1
}
breach "an include by name" app/common/a.cpp '#include "editors/window/e.h"'
breach "an angled include with blanks" app/common/a.cpp '  #  include <editors/window/e.h>'
breach "a relative include" app/common/a.cpp '#include "../../editors/window/e.h"'
breach "a relative include from the root" app/common/a.cpp '#include "app/../editors/window/e.h"'
breach "a library above named in app/" app/common/CMakeLists.txt 'target_link_libraries(qv_app_common PRIVATE qv_editors)'
breach "a link added from outside app/" editors/CMakeLists.txt 'target_link_libraries(qv_app_common PRIVATE qv_editors)'
breach "a link across lines with a comment" tests/CMakeLists.txt \
  "$(printf 'target_link_libraries(\n  qv_grid # the grid\n  INTERFACE\n  qv_editors)')"
breach "a link through a property" tests/CMakeLists.txt \
  'set_property(TARGET qv_app_common APPEND PROPERTY LINK_LIBRARIES qv_editors)'

exit $fail
