#!/usr/bin/env python3
"""walker.exe under Wine when its control window cannot be made: it says why in a message box and
ends with exit code 1, and no window of it stays.
Run inside tools/wine-session.sh:  start_failure_win32.py WALKER_EXE PROBE_EXE HOOK_DLL"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from wine_box import run_answering  # noqa: E402


def main():
    exe, probe, hook = sys.argv[1:4]
    refusing = subprocess.Popen(["wine", probe, "refuse", hook], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                text=True)
    try:
        ready = refusing.stdout.readline().strip()
        if ready != "ready":
            print(f"FAIL: the probe could not refuse the control window: {ready!r}")
            return 1
        text, code = run_answering(exe, [], probe)
    finally:
        refusing.stdin.close()
        refusing.wait(timeout=30)
    ok = text == "The window cannot be made." and code == 1
    print(("ok   " if ok else "FAIL ") + f"walker.exe without its control window: exit code {code}, box says:\n{text}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
