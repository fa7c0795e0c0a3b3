# Sourced by scripts/test and scripts/test-sanitized: each step of a test run
# is timed and the times are printed as the step ends and again, together,
# when the run ends (also when it fails), so every CI log shows where the
# time went. `phase <name> <command...>` runs one step.
if [ -z "${QV_PHASES_FILE:-}" ]; then
  QV_PHASES_FILE="$(mktemp)"
  export QV_PHASES_FILE
  qv_phases_start=$SECONDS
  qv_phases_report() {
    local rc=$?
    echo "== time per step (s) =="
    cat "$QV_PHASES_FILE"
    printf '%-28s %6d\n' "whole run" $((SECONDS - qv_phases_start))
    rm -f "$QV_PHASES_FILE"
    return $rc
  }
  trap qv_phases_report EXIT
fi

phase() {
  local name="$1" t0=$SECONDS rc=0
  shift
  # Started as a job and waited for, so that a shell function given here
  # still stops at its first failing command (set -e does not hold inside
  # the left side of ||).
  "$@" &
  wait $! || rc=$?
  printf '%-28s %6d%s\n' "$name" $((SECONDS - t0)) "$([ $rc = 0 ] || echo "  (failed: exit $rc)")" |
    tee -a "$QV_PHASES_FILE"
  return $rc
}
