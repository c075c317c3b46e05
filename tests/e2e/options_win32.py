"""walker.exe's command line under Wine: --help and --version answer in an information box, anything
else in an error box naming it; the program then ends with 0 or 2, and shows nothing else.
Run inside tools/wine-session.sh:  options_win32.py WALKER_EXE PROBE_EXE VERSION"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from wine_box import run_answering  # noqa: E402

HELP_LINES = ["  --screen   draw the walker straight onto the screen (the default on Windows)",
              "  --window   show the walker in a window of its own (the default on X11)",
              "  --help     show this help and exit", "  --version  show the version number and exit"]
VALID = "Valid options: --screen, --window, --help, --version"


def main():
    exe, probe, version = sys.argv[1:4]
    cases = [
        (["--version"], 0, lambda text: text == f"walker {version}"),
        (["--help"], 0, lambda text: text.startswith("Usage: walker [OPTION]...\n") and
         all(line in text.split("\n") for line in HELP_LINES)),
        (["--bogus", "notes.txt"], 2, lambda text: text == "walker: unknown option '--bogus'\n"
         f"walker: unexpected argument 'notes.txt'\n{VALID}"),
        (["--window", "--screen"], 2, lambda text: text == "walker: --window and --screen cannot be given together\n"
         f"{VALID}"),
    ]
    failures = 0
    for args, expected_code, text_ok in cases:
        text, code = run_answering(exe, args, probe)
        ok = text_ok(text) and code == expected_code
        print(("ok   " if ok else "FAIL ") + f"walker.exe {' '.join(args)}: exit code {code}, box says:\n{text}\n",
              flush=True)
        failures += not ok
    print(f"{failures} failed" if failures else "all command-line checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
