#!/usr/bin/env python3
"""tools/wine-test.sh, the win32 tests' emulator, with a stand-in for wine: a test that passed and whose
process then crashed runs once more, and only that; any other failure fails at once, and what the test
printed passes through.   wine_retry_check.py WINE_TEST_SH"""
import os
import stat
import subprocess
import sys
import tempfile

# The stand-in's runs, one a line of $SCRIPT: its exit code, then what it prints (printf's escapes).
FAKE = """#!/bin/sh
n=$(($(cat "$RUNS" 2>/dev/null || echo 0) + 1))
echo "$n" >"$RUNS"
line=$(sed -n "${n}p" "$SCRIPT")
printf "${line#* }"
exit "${line%% *}"
"""

PASSED = "[  PASSED  ] 1 test.\\n"
FAILED = "[  PASSED  ] 0 tests.\\n[  FAILED  ] 1 test, listed below:\\n"
CASES = [
    # name, the runs (exit code, output), exit code, runs made
    ("a pass", [(0, PASSED)], 0, 1),
    ("a pass whose process crashed, then a pass", [(5, PASSED), (0, PASSED)], 0, 2),
    ("a pass whose process crashed twice", [(5, PASSED), (5, PASSED)], 5, 2),
    ("a failure", [(1, FAILED), (0, PASSED)], 1, 1),
    ("a crash before the test passed", [(3, "[ RUN      ] A.B\\n"), (0, PASSED)], 3, 1),
    ("a listing of the tests", [(0, "A.\\n  B\\n")], 0, 1),
]


def main():
    wrapper = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        wine = os.path.join(scratch, "wine")
        with open(wine, "w") as f:
            f.write(FAKE)
        os.chmod(wine, os.stat(wine).st_mode | stat.S_IEXEC)
        runs_file = os.path.join(scratch, "runs")
        script = os.path.join(scratch, "script")
        for name, runs, code, made in CASES:
            with open(script, "w") as f:
                f.writelines(f"{c} {text}\n" for c, text in runs)
            if os.path.exists(runs_file):
                os.remove(runs_file)
            env = dict(os.environ, PATH=scratch + os.pathsep + os.environ["PATH"], RUNS=runs_file, SCRIPT=script)
            got = subprocess.run([wrapper, "tests.exe", "--gtest_filter=A.B"], env=env, capture_output=True,
                                 text=True, timeout=30)
            ran = int(open(runs_file).read())
            printed = "".join(text.replace("\\n", "\n") for _, text in runs[:made])
            ok = got.returncode == code and ran == made and got.stdout == printed
            print(("ok   " if ok else "FAIL ") + f"{name}: exit code {got.returncode} (want {code}), "
                  f"{ran} run(s) (want {made}), stdout {got.stdout!r}", flush=True)
            failures += not ok
    print(f"{failures} failed" if failures else "all retry checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
