#!/usr/bin/env bash
# The data folder step of a launch makes only the missing database and never
# replaces one that exists.
set -euo pipefail
src="$1" build="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
folder="$tmp/data"
fail() { echo "$*"; exit 1; }
step() { QV_BUILD_DIR="$build" "$src/scripts/data-folder" "$folder"; }

# The firm's data, and no postal-code database yet.
mkdir -p "$folder"
cp "$build/test-template/DATA.FDB" "$folder/DATA.FDB"
echo "the firm's" >>"$folder/DATA.FDB"
data_sum="$(sha256sum <"$folder/DATA.FDB")"

out="$(step)"
[ "$out" = "created $folder/ZIP/ZIP.FDB" ] || fail "first step said: $out"
[ "$(sha256sum <"$folder/DATA.FDB")" = "$data_sum" ] || fail "DATA.FDB was replaced"
[ -s "$folder/ZIP/ZIP.FDB" ] || fail "ZIP.FDB was not made"
[ "$(stat -c %a "$folder")" = 700 ] || fail "folder mode $(stat -c %a "$folder")"
[ "$(stat -c %a "$folder/ZIP/ZIP.FDB")" = 600 ] || fail "ZIP.FDB mode $(stat -c %a "$folder/ZIP/ZIP.FDB")"
[ -z "$(find "$folder" -name '*.new')" ] || fail "a part file was left"

# A second launch changes nothing.
zip_sum="$(sha256sum <"$folder/ZIP/ZIP.FDB")"
out="$(step)"
[ -z "$out" ] || fail "second step said: $out"
[ "$(sha256sum <"$folder/DATA.FDB")" = "$data_sum" ] || fail "DATA.FDB was replaced"
[ "$(sha256sum <"$folder/ZIP/ZIP.FDB")" = "$zip_sum" ] || fail "ZIP.FDB was replaced"
