#!/usr/bin/env bash
# app/ serves the windows and reaches none of them: no file under app/
# includes a header of a folder above it (named from the source root or by
# a relative path that climbs there), and no library of app/ links one
# built there, whether its own build files or any other build file names
# the link. A window that app/ has to open is handed to it by the shell
# (the openers).
set -euo pipefail
src="$(cd "$1" && pwd)"
above='editors|lists|masters|output|shell'
fail=0

# Includes, quoted or angled, with or without blanks after the '#'.
if hits="$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($above)/" "$src/app" \
             --include='*.h' --include='*.cpp' --include='*.ui')"; then
  echo "app/ includes a folder above it:"
  echo "${hits//$src\//}"
  fail=1
fi
# Includes with "..": resolved from the including file's folder and from
# the source root, neither may land above app/.
while IFS=: read -r file line text; do
  path="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">].*/\1/' <<<"$text")"
  for base in "$(dirname "$file")" "$src"; do
    resolved="$(realpath -m --relative-to="$src" "$base/$path")"
    if [[ "$resolved" =~ ^($above)/ ]]; then
      echo "app/ includes a folder above it: ${file#$src/}:$line: $path ($resolved)"
      fail=1
      break
    fi
  done
done < <(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<][^\">]*\.\./" "$src/app" \
           --include='*.h' --include='*.cpp' --include='*.ui' || true)

# The libraries and programs built above app/, and those of app/, by name.
names() {
  grep -rhoE '(qv_library|add_library|add_executable)\([[:space:]]*[A-Za-z0-9_-]+' "$@" \
    --include=CMakeLists.txt --include='*.cmake' | sed -E 's/.*\([[:space:]]*//' | sort -u
}
libs="$(names "$src/editors" "$src/lists" "$src/masters" "$src/output" "$src/shell")"
[ -n "$libs" ] || { echo "no library found above app/"; exit 1; }
pattern="$(echo "$libs" | paste -sd'|')"
applibs="$(names "$src/app")"
[ -n "$applibs" ] || { echo "no library found in app/"; exit 1; }
apppattern="$(echo "$applibs" | paste -sd'|')"
# Every word of app/'s build files but the comments.
while IFS= read -r file; do
  if used="$(sed -e 's/#.*//' "$file" | grep -noE "(^|[^A-Za-z0-9_])($pattern)([^A-Za-z0-9_]|\$)")"; then
    echo "${file#$src/} names a library above app/:"
    echo "$used"
    fail=1
  fi
done < <(find "$src/app" \( -name CMakeLists.txt -o -name '*.cmake' \))
# The other build files: no link of an app/ library to one above it (each
# command read whole, across its lines, comments left out).
files=()
while IFS= read -r file; do files+=("$file"); done < <(
  find "$src" \( -path "$src/app" -o -path "$src/build*" -o -path "$src/.git" \) -prune -o \
       \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print)
if links="$(awk -v app="^($apppattern)\$" -v above="(^|[^A-Za-z0-9_])($pattern)([^A-Za-z0-9_]|\$)" -v root="$src/" '
    FNR == 1 && NR > 1 { check(prev, text); text = "" }
    { sub(/#.*/, ""); text = text " " $0; prev = FILENAME }
    END { if (NR > 0) check(prev, text) }
    function check(file, t,    call, words, n) {
      while (match(tolower(t), /(target_link_libraries|set_property|set_target_properties)[ \t]*\([^)]*\)/)) {
        call = substr(t, RSTART, RLENGTH)
        t = substr(t, RSTART + RLENGTH)
        n = split(substr(call, index(call, "(") + 1), words, /[ \t()]+/)
        first = words[1] == "" ? 2 : 1
        if (toupper(words[first]) == "TARGET") first++
        rest = substr(call, index(call, words[first]) + length(words[first]))
        if (words[first] ~ app && rest ~ above) {
          sub(root, "", file)
          print file " links the app/ library " words[first] " to a library above app/: " call
        }
      }
    }' "${files[@]}")" && [ -n "$links" ]; then
  echo "$links"
  fail=1
fi

exit $fail
