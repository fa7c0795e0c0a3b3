#!/bin/sh
# Runs one test of a test program for CTest: run_case.sh <program> <args>.
# When the program's batch (tests/support/run_batch.py) ran the test beside
# the others and it passed or was skipped there, that is its result; every
# other test (failed there, lost with the program, never reached, a batch
# turned off with QV_TEST_BATCH=0) runs here on its own. One grep at most:
# CTest starts this for every test.
program="$1"
shift
filter=""
for arg in "$@"; do
  case "$arg" in
    --gtest_list_tests) exec "$program" "$@" ;;
    --gtest_filter=*) filter="${arg#--gtest_filter=}" ;;
  esac
done
folder="$program.batch"
if [ "${QV_TEST_BATCH:-1}" != 0 ] && [ -n "$filter" ] && [ -d "$folder" ]; then
  usable=1
  for f in "$folder"/*.untrusted; do
    [ -e "$f" ] && usable=0
  done
  # A share written before the program was built again says nothing of it.
  for f in "$folder"/*.progress; do
    [ -e "$f" ] && [ "$f" -nt "$program" ] || usable=0
  done
  if [ "$usable" = 1 ]; then
    case "$(grep -hxF -e "PASS $filter" -e "SKIP $filter" -e "FAIL $filter" -e "LOST $filter" "$folder"/*.progress)" in
      "PASS $filter"*)
        echo "[       OK ] $filter (run beside the others: $folder)"
        exit 0 ;;
      "SKIP $filter"*)
        echo "[  SKIPPED ] $filter (run beside the others: $folder)"
        exit 0 ;;
      "") ;;
      *) echo "$filter did not pass beside the others ($folder): run on its own" ;;
    esac
  fi
fi
exec "$program" "$@"
