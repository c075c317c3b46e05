#!/usr/bin/env python3
"""Builds of walker.exe measured under Wine at the same time. Prints figures; asserts nothing.

  python3 bench/wine_side_by_side.py [LABEL=]EXE [LABEL=]EXE ...

CPU figures under Wine move by a fifth from one run to the next, so two builds compare only when they
run at once: each EXE here goes through wine_figures.py in a Wine session of its own (its own Xvfb,
prefix and wineserver, in build/wine-side/LABEL, made on first use), all sessions at the same time,
and their figures are printed one build after the other. BENCH_SECONDS as for wine_figures.py.
"""
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no cache left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    runs = []
    for label, exe in benchlib.labelled(sys.argv[1:], lambda number: f"build{number}"):
        session = os.path.join(ROOT, "build", "wine-side", label)
        os.makedirs(session, exist_ok=True)
        # wine_figures.py finds the program among the prefix's processes by the name walker.exe.
        program = os.path.join(session, "walker.exe")
        shutil.copyfile(exe, program)
        runs.append((label, exe, subprocess.Popen(
            [os.path.join(ROOT, "tools", "wine-session.sh"), session, sys.executable,
             os.path.join(ROOT, "bench", "wine_figures.py"), program],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)))
    status = 0
    for label, exe, run in runs:
        output, _ = run.communicate()
        print(f"== {label} ({exe}), run beside {len(runs) - 1} other build(s)")
        print(output.rstrip())
        print()
        status = status or run.returncode
    return status


if __name__ == "__main__":
    sys.exit(main())
