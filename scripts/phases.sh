# Sourced by scripts/test and scripts/test-sanitized: each step of a test run
# is timed and the times are printed as the step ends and again, together,
# when the run ends (also when it fails), so every CI log shows where the
# time went: wall seconds, and the user and system CPU seconds of the
# step's processes (those it waited for: the database server and a
# detached office process are not counted). `phase <name> <command...>`
# runs one step.

# The CPU seconds (user and system, hundredths dropped) of this shell's
# children so far, from the shell's own `times`.
# `times` runs in this shell (a command substitution would be a new process
# with no children yet), into a file.
qv_child_cpu() {
  times >"$QV_PHASES_FILE.times"
  # The second line: "0m12.345s 0m1.234s"
  awk 'NR == 2 {
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t[i] = p[1] * 60 + p[2] }
    printf "%d %d\n", t[1], t[2] }' "$QV_PHASES_FILE.times"
}

if [ -z "${QV_PHASES_FILE:-}" ]; then
  QV_PHASES_FILE="$(mktemp)"
  export QV_PHASES_FILE
  qv_phases_start=$SECONDS
  qv_phases_report() {
    local rc=$? user sys
    qv_child_cpu >"$QV_PHASES_FILE.cpu"
    read -r user sys <"$QV_PHASES_FILE.cpu"
    echo "== time per step (s): wall, user CPU, system CPU =="
    cat "$QV_PHASES_FILE"
    printf '%-28s %6d %8d %8d\n' "whole run" $((SECONDS - qv_phases_start)) "$user" "$sys"
    awk -v w=$((SECONDS - qv_phases_start)) -v c=$((user + sys)) \
      'BEGIN { printf "%-28s %.1f min wall, %.1f min CPU (user and system)\n", "", w / 60, c / 60 }'
    rm -f "$QV_PHASES_FILE" "$QV_PHASES_FILE.times" "$QV_PHASES_FILE.cpu"
    return $rc
  }
  trap qv_phases_report EXIT
fi

phase() {
  local name="$1" t0=$SECONDS rc=0 u0 s0 u1 s1
  shift
  qv_child_cpu >"$QV_PHASES_FILE.cpu"
  read -r u0 s0 <"$QV_PHASES_FILE.cpu"
  # Started as a job and waited for, so that a shell function given here
  # still stops at its first failing command (set -e does not hold inside
  # the left side of ||).
  "$@" &
  wait $! || rc=$?
  qv_child_cpu >"$QV_PHASES_FILE.cpu"
  read -r u1 s1 <"$QV_PHASES_FILE.cpu"
  printf '%-28s %6d %8d %8d%s\n' "$name" $((SECONDS - t0)) $((u1 - u0)) $((s1 - s0)) \
    "$([ $rc = 0 ] || echo "  (failed: exit $rc)")" | tee -a "$QV_PHASES_FILE"
  return $rc
}
