#!/usr/bin/env python3
"""The Windows zip of `make package`: one folder with walker.exe, README.txt and LICENSE.txt (with
Windows line ends), a README.txt that names no file the zip lacks and lists the options of --help,
and walker.exe started from it under Wine: it says its version, and plainly started it shows its
control window and ends when that is closed.
Run inside tools/wine-session.sh:
  zip_check.py --zip ZIP --walker BUILT_EXE --probe PROBE_EXE --version VERSION --source SOURCE_DIR"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
from wine_box import exit_code, run_answering, running  # noqa: E402

failures = []
SKIPPED = 77  # the test's SKIP_RETURN_CODE


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures.append(what)


def options(text):
    """(name, what it does) of each option a text lists, one to a line as --help gives them."""
    return re.findall(r"^  (--\S+) +(.+)$", text, re.M)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--zip", "--walker", "--probe", "--version", "--source"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    if not os.path.isfile(args.zip):
        print(f"skipped: {args.zip} has not been made; `make package` makes it")
        return SKIPPED

    folder = f"walker-{args.version}-win32"
    with zipfile.ZipFile(args.zip) as archive:
        names = set(archive.namelist())
        expected = {f"{folder}/{name}" for name in ("walker.exe", "README.txt", "LICENSE.txt")}
        check(names == expected, f"the zip holds {sorted(names)}")
        if names != expected:
            return 1
        licence = open(os.path.join(args.source, "LICENSE"), "rb").read()
        check(archive.read(f"{folder}/LICENSE.txt") == licence.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"),
              "LICENSE.txt is LICENSE with Windows line ends")
        held = archive.read(f"{folder}/README.txt")
        readme = held.decode("utf-8-sig")
        check(held.startswith(b"\xef\xbb\xbf") and "\r\n" in readme and "\n" not in readme.replace("\r\n", ""),
              "README.txt is marked as UTF-8 and has Windows line ends")
        named = set(re.findall(r"[\w.-]+\.(?:txt|exe|md|png|gif|html|ico)\b", readme))
        absent = sorted(n for n in named if f"{folder}/{n}" not in names)
        check(named and not absent, f"README.txt names only files the zip holds ({sorted(named)}; absent {absent})")
        check(archive.read(f"{folder}/walker.exe") == open(args.walker, "rb").read(), "walker.exe is the one built last (the zip is up to date)")

        with tempfile.TemporaryDirectory() as unpacked:
            archive.extractall(unpacked)
            exe = os.path.join(unpacked, folder, "walker.exe")
            text, code = run_answering(exe, ["--version"], args.probe)
            check(text == f"walker {args.version}" and code == 0,
                  f"walker.exe --version from the zip says {text!r} (exit code {code})")
            text, code = run_answering(exe, ["--help"], args.probe)
            listed = options(readme.replace("\r\n", "\n"))
            check(listed and listed == options(text) and code == 0,
                  f"README.txt lists the options of --help, with the same words ({listed} / {options(text)})")

            with running(exe) as program:
                closed = subprocess.run(["wine", args.probe, "close", "Form1"], capture_output=True, text=True,
                                        timeout=40)
                check(closed.returncode == 0, f"walker.exe from the zip shows its control window {closed.stdout.strip()}")
                code = exit_code(program, 20)
                check(code == 0, f"and ends when it is closed (exit code {code})")
    print(f"{len(failures)} failed" if failures else "all zip checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
