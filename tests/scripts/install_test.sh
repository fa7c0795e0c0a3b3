#!/usr/bin/env bash
# cmake --install gives a prefix from which the program runs: the programs,
# the schema scripts, and a desktop entry whose command and icon are there.
set -euo pipefail
src="$1" build="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "$*"; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/quillmarkvela3 bin/qv-create-databases; do
  [ -x "$prefix/$f" ] || fail "missing $f"
done
for f in data_schema.sql data_rows.sql zip_schema.sql; do
  cmp -s "$src/data/schema/sql/$f" "$prefix/share/quillmarkvela3/sql/$f" || fail "missing sql/$f"
done
entry="$prefix/share/applications/quillmarkvela3.desktop"
[ -f "$entry" ] || fail "missing desktop entry"
head -n1 "$entry" | grep -qx '\[Desktop Entry\]' || fail "not a desktop entry"
grep -qx 'Type=Application' "$entry" || fail "no Type"
exec_cmd="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
[ -x "$prefix/bin/$exec_cmd" ] || fail "Exec=$exec_cmd is not an installed program"
icon="$(sed -n 's/^Icon=//p' "$entry")"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon is not installed"

# Nothing points back into the build tree: an installed tool runs on its own.
! grep -q "$build" <(readelf -d "$prefix/bin/quillmarkvela3") || fail "the program refers to the build tree"
rc=0
"$prefix/bin/qv-create-databases" >/dev/null 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "the installed tool did not run (exit $rc)"
