#!/usr/bin/env bash
# A launch builds the program and its database tool, not the tests and the
# benchmarks: scripts/run names exactly those targets, and both exist here.
set -euo pipefail
src="$1" build="$2"
targets="$("$src/scripts/run" --print-targets)"
if [ "$targets" != "quillmarkvela3 qv-create-databases" ]; then
  echo "a launch builds: $targets"
  exit 1
fi
for t in $targets; do
  grep -q "/$t\.dir\$" "$build/CMakeFiles/TargetDirectories.txt" || { echo "no build target $t"; exit 1; }
done
# The files the launch runs are those targets' outputs.
grep -q 'exec "$build/app/quillmarkvela3"' "$src/scripts/run" || { echo "the launch starts another file"; exit 1; }
[ -x "$build/app/quillmarkvela3" ] && [ -x "$build/data/qv-create-databases" ]
