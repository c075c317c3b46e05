#!/usr/bin/env python3
"""The X11 program's command line: --help and --version answer on stdout, anything else is named on
stderr with the valid options and exit code 2, all without a display, so nothing is drawn; and the
manual page lists the options --help lists and the exit statuses seen here (128 + n, after a signal,
is walker_x11.py's).   options_x11.py WALKER MANUAL_PAGE VERSION"""
import os
import re
import subprocess
import sys

failures = []


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures.append(what)


def run(walker, args, stdout=subprocess.PIPE):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([walker, *args], stdout=stdout, stderr=subprocess.PIPE, text=True, env=env, timeout=20)


def help_options(text):
    return [m.groups() for m in re.finditer(r"^  (--\S+) +(.+)$", text, re.M)]


def manual_options(path):
    """(name, text) of each entry of the OPTIONS section: .TP, .B name, one line of text."""
    source = open(path).read()
    section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", source, re.M | re.S).group(1)
    return [(name.replace("\\-", "-"), text) for name, text in re.findall(r"^\.TP\n\.B (\S+)\n(.+)$", section, re.M)]


def manual_exit_statuses(path):
    """The entries of the EXIT STATUS section: .TP, then the status in bold."""
    source = open(path).read()
    section = re.search(r"^\.SH EXIT STATUS\n(.*?)^\.SH ", source, re.M | re.S).group(1)
    return re.findall(r"^\.TP\n\.B (.+)$", section, re.M)


def main():
    walker, manual, version = sys.argv[1:4]
    valid = "Valid options: --screen, --window, --help, --version\n"
    cases = [
        # arguments, exit code, stdout, stderr (a str is exact, a pattern must match from the start)
        (["--version"], 0, f"walker {version}\n", ""),
        (["--help"], 0, re.compile(r"Usage: walker \[OPTION\]\.\.\.\n"), ""),
        (["--version", "--help"], 0, f"walker {version}\n", ""),
        (["--bogus"], 2, "", f"walker: unknown option '--bogus'\n{valid}"),
        (["--help", "-v", "notes.txt"], 2, "",
         f"walker: unknown option '-v'\nwalker: unexpected argument 'notes.txt'\n{valid}"),
        (["--screen", "--window"], 2, "", f"walker: --screen and --window cannot be given together\n{valid}"),
        ([], 1, "", "walker: Cannot open the X display: DISPLAY is not set\n"),
    ]
    seen = set()
    for args, code, out, err in cases:
        got = run(walker, args)
        seen.add(got.returncode)

        def matches(expected, text):
            return expected.match(text) is not None if isinstance(expected, re.Pattern) else text == expected

        check(got.returncode == code and matches(out, got.stdout) and matches(err, got.stderr),
              f"walker {' '.join(args)}: exit code {got.returncode}, stdout {got.stdout!r}, stderr {got.stderr!r}")

    with open("/dev/full", "w") as full:
        got = run(walker, ["--version"], stdout=full)
    check(got.returncode == 1, f"an answer that cannot be written is a failure (exit code {got.returncode})")
    # Without a display the program cannot start at all.
    got = run(walker, [])
    check(got.returncode == 1 and got.stderr.startswith("walker: "),
          f"without a display the program says why and fails (exit code {got.returncode}, {got.stderr!r})")
    seen |= {got.returncode}
    statuses = manual_exit_statuses(manual)
    check(statuses == [str(code) for code in sorted(seen)] + ["128 + n"],
          f"the manual page's exit statuses are those the program gives ({statuses}; seen {sorted(seen)})")

    listed = help_options(run(walker, ["--help"]).stdout)
    documented = manual_options(manual)
    check(listed and listed == documented,
          f"the manual page lists the options of --help, with the same words ({listed} / {documented})")
    print(f"{len(failures)} failed" if failures else "all command-line checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
