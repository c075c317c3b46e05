#!/usr/bin/env python3
"""What `make install` puts in place: the program under its installed name, its icon in the menus'
sizes, its menu entry and its manual page under the prefix, within DESTDIR.
install_check.py --build BUILD_DIR --source SOURCE_DIR --name INSTALLED_NAME"""
import argparse
import configparser
import os
import struct
import subprocess
import sys
import tempfile

failures = []
passes = []


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what, flush=True)
    (passes if ok else failures).append(what)


def png_header(path):
    """(width, height, colour type) of a PNG file, or None when it is not one."""
    with open(path, "rb") as f:
        head = f.read(33)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    width, height, _, colour = struct.unpack(">IIBB", head[16:26])
    return width, height, colour


def installed(build, prefix, destdir):
    """Installs into destdir as the Makefile does; returns the prefix's folder inside it."""
    args = ["cmake", "--install", build] + (["--prefix", prefix] if prefix else [])
    subprocess.run(args, check=True, env=dict(os.environ, DESTDIR=destdir), stdout=subprocess.DEVNULL)
    return os.path.join(destdir, (prefix or "/usr/local").lstrip("/"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--name", required=True)
    args = parser.parse_args()
    name = args.name

    for prefix in (None, "/opt/walker"):
        label = prefix or "the default prefix /usr/local"
        destdir = tempfile.TemporaryDirectory()
        root = installed(args.build, prefix, destdir.name)
        program = os.path.join(root, "bin", name)
        check(os.path.isfile(program) and os.access(program, os.X_OK), f"{label}: bin/{name} is an executable")
        headers = {}
        for size in (16, 24, 32, 48, 64, 128, 256):
            icon = os.path.join(root, "share", "icons", "hicolor", f"{size}x{size}", "apps", f"{name}.png")
            headers[size] = png_header(icon) if os.path.isfile(icon) else None
        check(all(header == (size, size, 6) for size, header in headers.items()),
              f"{label}: the icon is a PNG with alpha in each size menus ask for ({headers})")
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(root, "share", "applications", f"{name}.desktop"))
        desktop = entry["Desktop Entry"] if entry.has_section("Desktop Entry") else {}
        check(desktop.get("Type") == "Application" and desktop.get("Exec") == name and
              desktop.get("Icon") == name and desktop.get("Name"),
              f"{label}: the menu entry starts {name} with its icon ({dict(desktop)})")
        check(os.path.isfile(os.path.join(root, "share", "man", "man6", f"{name}.6.gz")),
              f"{label}: the manual page is share/man/man6/{name}.6.gz")
        destdir.cleanup()

    # The Makefile hands PREFIX and DESTDIR to the same install.
    plan = subprocess.run(["make", "-n", "-C", args.source, "install", "PREFIX=/opt/x", "DESTDIR=/tmp/y"],
                          capture_output=True, text=True).stdout
    check('DESTDIR="/tmp/y" cmake --install build/native --prefix "/opt/x"' in plan,
          "make install passes PREFIX and DESTDIR on to the install")
    print(f"{len(passes)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
