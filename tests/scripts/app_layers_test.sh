#!/usr/bin/env bash
# app/ serves the windows and reaches none of them: no file under app/
# includes a header of a folder above it, and no library of app/ links one
# built there. A window that app/ has to open is handed to it by the shell
# (the openers).
set -euo pipefail
src="$1"
above='editors|lists|masters|output|shell'
fail=0

# Includes, quoted or angled, with or without blanks after the '#'.
if hits="$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($above)/" "$src/app" \
             --include='*.h' --include='*.cpp' --include='*.ui')"; then
  echo "app/ includes a folder above it:"
  echo "${hits//$src\//}"
  fail=1
fi

# The libraries and programs built above app/, by name.
libs="$(grep -rhoE '(qv_library|add_library|add_executable)\([[:space:]]*[A-Za-z0-9_-]+' \
          "$src/editors" "$src/lists" "$src/masters" "$src/output" "$src/shell" \
          --include=CMakeLists.txt --include='*.cmake' | sed -E 's/.*\([[:space:]]*//' | sort -u)"
[ -n "$libs" ] || { echo "no library found above app/"; exit 1; }
pattern="$(echo "$libs" | paste -sd'|')"
# Every word of app/'s build files but the comments.
while IFS= read -r file; do
  if used="$(sed -e 's/#.*//' "$file" | grep -noE "(^|[^A-Za-z0-9_])($pattern)([^A-Za-z0-9_]|\$)")"; then
    echo "${file#$src/} names a library above app/:"
    echo "$used"
    fail=1
  fi
done < <(find "$src/app" \( -name CMakeLists.txt -o -name '*.cmake' \))

exit $fail
