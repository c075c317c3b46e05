#!/usr/bin/env python3
"""The font the button's captions need: where no installed font has them, the X11 program says so once
on stderr at start and names a package; that package's fonts have the captions, and with them
installed the program says nothing. Each run has a fontconfig of its own with only the fonts given.
Run inside tools/x11-session.sh:   font_notice_x11.py --walker WALKER --package FONT_PACKAGE"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(__file__))
import screen  # noqa: E402

NOTICE = re.compile(r"^walker: no installed font has the button's captions (\S+) and (\S+) \(Start and Stop\), "
                    r"so they show as empty boxes; install the package (\S+)$")
failures = []


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures.append(what)


def font_config(folder, font_dirs):
    """A fontconfig file that knows only the fonts in font_dirs, with its cache in folder."""
    path = os.path.join(folder, "fonts.conf")
    dirs = "".join(f"<dir>{d}</dir>" for d in sorted(font_dirs))
    with open(path, "w") as f:
        f.write(f'<?xml version="1.0"?><fontconfig>{dirs}<cachedir>{folder}/cache</cachedir></fontconfig>\n')
    return path


def package_font_dirs(package):
    listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=True).stdout.split()
    return {os.path.dirname(p) for p in listed if re.search(r"\.(ttf|ttc|otf|pcf(\.gz)?)$", p)}


def fonts_with(config, text):
    """The families of the fonts that fontconfig, as configured, finds with every character of text."""
    charset = " ".join(f"{ord(c):x}" for c in text)
    found = subprocess.run(["fc-list", f":charset={charset}", "family"], capture_output=True, text=True,
                           env=dict(os.environ, FONTCONFIG_FILE=config), check=True).stdout
    return sorted(set(found.splitlines()))


def start_and_close(walker, config):
    """The program started with that fontconfig until its control window shows, then ended: what it
    said on stderr, and its exit status."""
    program = subprocess.Popen([walker], stderr=subprocess.PIPE, text=True,
                               env=dict(os.environ, FONTCONFIG_FILE=config))
    said = []
    reader = threading.Thread(target=lambda: said.extend(program.stderr))
    reader.start()
    try:
        # The check comes before the control window is made: once it shows, all is said.
        screen.find_window("Form1")
    finally:
        program.send_signal(signal.SIGTERM)
        code = program.wait(timeout=20)
        reader.join()
    return [line.rstrip("\n") for line in said], code


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--walker", required=True)
    parser.add_argument("--package", required=True)
    args = parser.parse_args()
    display = os.environ.get("WALKER_TEST_DISPLAY")
    if not display:
        print("WALKER_TEST_DISPLAY is not set: run this through tools/x11-session.sh", file=sys.stderr)
        return 2
    os.environ["DISPLAY"] = display
    latin = subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans"], capture_output=True, text=True,
                           check=True).stdout
    with tempfile.TemporaryDirectory() as folder:
        for name in ("without", "package", "with"):
            os.mkdir(os.path.join(folder, name))
        without = font_config(os.path.join(folder, "without"), {os.path.dirname(latin)})
        said, code = start_and_close(args.walker, without)
        notices = [NOTICE.match(line) for line in said]
        check(len(said) == 1 and notices[0] is not None and code == 128 + signal.SIGTERM,
              f"with only DejaVu, the program says once which package has the captions ({said}, exit status {code})")
        if not notices or notices[0] is None:
            return 1
        start, stop, package = notices[0].groups()
        check(package == args.package, f"it names {package}, the package the .deb recommends ({args.package})")

        dirs = package_font_dirs(package)
        with_package = font_config(os.path.join(folder, "with"), dirs | {os.path.dirname(latin)})
        families = fonts_with(font_config(os.path.join(folder, "package"), dirs), start + stop)
        check(bool(families), f"{package}'s fonts have {start} and {stop} ({families})")
        said, code = start_and_close(args.walker, with_package)
        check(said == [] and code == 128 + signal.SIGTERM,
              f"with {package}'s fonts as well, it says nothing ({said}, exit status {code})")
    print(f"{len(failures)} failed" if failures else "all font checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
