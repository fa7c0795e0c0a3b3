#!/usr/bin/env bash
# The databases every test copies, made once per test run by the program's
# own tool. Each copy is opened by one short test: a page cache of 256 pages
# (4 MB) instead of the engine's default 2,048 (32 MB, filled and mapped at
# every attachment, twice a test) is plenty and spares each test that work.
set -euo pipefail
tool="$1" dir="$2"
"$tool" "$dir" --replace
for f in DATA.FDB ZIP.FDB; do
  gfix -buffers 256 -user SYSDBA "$dir/$f"
done
