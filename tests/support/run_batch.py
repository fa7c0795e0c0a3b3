#!/usr/bin/env python3
"""Runs one share of a test program's tests in one process.

CTest still lists and reports every test on its own (tests/support/run_case.sh
runs each one); this runner, started first as the fixture they require, runs
the share's tests together so that the program, its libraries, the offscreen
platform and a warm office process are started once instead of once a test.

  run_batch.py <program> <share> <shares> <folder>

The program writes a START line as a test begins and a PASS, FAIL or SKIP
line as it ends into <folder>/<share>.progress (QV_TEST_PROGRESS, read by the
test main). A test that passed or was skipped here is reported from that
line. Every other test (failed here, running when the program died or hung,
never reached) runs again on its own, exactly as without this runner, and
that run's result is the test's result. If the program ends with a failure
that no test owns (a fault at exit, a broken suite set-up), no line of the
share is trusted and every test runs on its own.

A program is restarted after the test that killed or hung it with the tests
still to come, up to a few times. QV_TEST_BATCH=0 turns the runner off: it
does nothing, and every test runs on its own.
"""

import os
import signal
import subprocess
import sys
import time

# A test that runs longer than this in the batch is stopped there and run
# again on its own (CTest's own limit then applies).
CASE_LIMIT_S = float(os.environ.get("QV_TEST_BATCH_CASE_LIMIT", "300"))
RESTARTS = 4


def list_tests(program):
    out = subprocess.run([program, "--gtest_list_tests"], check=True, capture_output=True, text=True).stdout
    tests = []
    suite = None
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
            continue
        name = line.split("#")[0].strip()
        if suite is None:
            continue
        full = suite + name
        if "DISABLED_" in full:
            continue
        tests.append(full)
    return tests


def read_progress(path):
    started, ended = [], {}
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                parts = line.rstrip("\n").split(" ", 1)
                if len(parts) != 2:
                    continue
                what, name = parts
                if what == "START":
                    started.append(name)
                elif what in ("PASS", "FAIL", "SKIP"):
                    ended[name] = what
    except FileNotFoundError:
        pass
    return started, ended


def run_share(program, tests, progress, out_path):
    """Runs the tests, restarting after one that kills or hangs the program.
    Returns False when the program failed in a way no test owns."""
    todo = list(tests)
    trusted = True
    for attempt in range(RESTARTS + 1):
        if not todo:
            break
        env = dict(os.environ)
        env["QV_TEST_PROGRESS"] = progress
        started_before = len(read_progress(progress)[0])
        with open(out_path, "ab") as out:
            out.write(("\n=== run %d: %d tests ===\n" % (attempt + 1, len(todo))).encode())
            out.flush()
            proc = subprocess.Popen([program, "--gtest_filter=" + ":".join(todo)], stdout=out,
                                    stderr=subprocess.STDOUT, env=env, start_new_session=True)
            current, since = None, time.monotonic()
            hung = False
            while proc.poll() is None:
                time.sleep(0.2)
                started, ended = read_progress(progress)
                running = started[-1] if started and started[-1] not in ended else None
                if running != current:
                    current, since = running, time.monotonic()
                elif running is not None and time.monotonic() - since > CASE_LIMIT_S:
                    hung = True
                    out.write(("\n=== %s still running after %d s: stopped ===\n"
                               % (running, CASE_LIMIT_S)).encode())
                    out.flush()
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
                    break
            try:
                os.killpg(proc.pid, signal.SIGKILL)  # children it left behind
            except ProcessLookupError:
                pass
        started, ended = read_progress(progress)
        rc = proc.returncode
        left = [t for t in todo if t not in ended]
        if rc == 0 and not left:
            break
        failed_here = any(ended.get(t) == "FAIL" for t in todo)
        if not hung and not left and rc != 0 and not failed_here:
            # Every test ended and none failed, yet the program did: a fault
            # at exit or in a suite's set-up or tear-down.
            trusted = False
            break
        if not left:
            break
        # The test that was running when the program died is run on its own
        # later; the batch goes on after it.
        culprit = next((t for t in reversed(started[started_before:]) if t not in ended), None)
        if culprit is None or culprit not in todo:
            # Died before any test began (a suite's set-up): every test alone.
            trusted = False
            break
        with open(progress, "a", encoding="utf-8") as f:
            f.write("LOST %s\n" % culprit)
        todo = [t for t in left if t != culprit]
    return trusted


def main():
    if len(sys.argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    program, share, shares, folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    os.makedirs(folder, exist_ok=True)
    progress = os.path.join(folder, "%d.progress" % share)
    out_path = os.path.join(folder, "%d.out" % share)
    untrusted = os.path.join(folder, "%d.untrusted" % share)
    for p in (progress, out_path, untrusted):
        if os.path.exists(p):
            os.remove(p)
    # Shares of an earlier build that had more of them.
    for name in os.listdir(folder):
        stem = name.split(".")[0]
        if stem.isdigit() and int(stem) >= shares:
            os.remove(os.path.join(folder, name))
    if os.environ.get("QV_TEST_BATCH", "1") == "0":
        return 0
    tests = list_tests(program)
    mine = [t for i, t in enumerate(tests) if i % shares == share]
    started_at = time.monotonic()
    trusted = run_share(program, mine, progress, out_path)
    if not trusted:
        open(untrusted, "w").close()
    _, ended = read_progress(progress)
    passed = sum(1 for t in mine if ended.get(t) in ("PASS", "SKIP"))
    print("%s share %d/%d: %d tests, %d passed here, %d to run on their own%s (%.1f s)"
          % (os.path.basename(program), share + 1, shares, len(mine), passed if trusted else 0,
             len(mine) - passed if trusted else len(mine),
             "" if trusted else " (the program failed outside its tests: see %s)" % out_path,
             time.monotonic() - started_at))
    return 0


if __name__ == "__main__":
    sys.exit(main())
