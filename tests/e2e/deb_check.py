#!/usr/bin/env python3
"""The Debian package of `make package`: its control fields, its files, dependencies that match the
libraries the program loads, the font it recommends, the program run from a scratch root it was
unpacked into, texts that agree with each other and with the program, and the verdicts of
appstreamcli on its AppStream metadata and of lintian on the whole.
  deb_check.py --deb DEB --name INSTALLED_NAME --version VERSION --source SOURCE_DIR
               --appstream-id ID --font-package PACKAGE"""
import argparse
import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
failures = []
passes = []
SKIPPED = 77  # the test's SKIP_RETURN_CODE


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what, flush=True)
    (passes if ok else failures).append(what)


def output(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def control_fields(deb):
    fields = {}
    name = None
    for line in output("dpkg-deb", "-f", deb).splitlines():
        if line[:1] in (" ", "\t"):
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def package_of(library_path):
    """The installed package that holds a library file, by either of its paths on a merged /usr."""
    real = os.path.realpath(library_path)
    for path in {library_path, real, re.sub(r"^/usr/lib/", "/lib/", real), re.sub(r"^/lib/", "/usr/lib/", real)}:
        found = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0]
    return None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else None


def texts_agree(root, name, metainfo, synopsis, long_description, program, env):
    """Debian's description, the manual page, the menu entry and the metainfo share one summary, and
    each description names the way of showing the walker that --help gives as the default here."""
    manual = gzip.open(os.path.join(root, f"usr/share/man/man6/{name}.6.gz"), "rt").read()
    entry = open(os.path.join(root, f"usr/share/applications/{name}.desktop")).read()
    component = ElementTree.parse(metainfo).getroot()
    summary = component.findtext("summary")
    lower = summary[:1].lower() + summary[1:]
    name_line = re.search(r"^\.SH NAME\n(.*)$", manual, re.M).group(1)
    check(synopsis == lower and f"\nComment={summary}\n" in entry and name_line == f"{name} \\- {lower}",
          f"one summary: {synopsis!r}, the menu entry's Comment, the manual page's {name_line!r}, the metainfo's")

    helped = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, timeout=20).stdout
    default = re.search(r"^  (--\S+) +\S+ the walker (.+?) \(the default on X11\)$", helped, re.M)
    other = [m.group(1) for m in re.finditer(r"^  (--\S+) +.* \(the default on \S+\)$", helped, re.M)
             if m.group(1) != (default.group(1) if default else None)]
    manual_text = re.search(r"^\.SH DESCRIPTION\n(.*?)^\.SH ", manual, re.M | re.S).group(1).replace("\\-", "-")
    descriptions = {"Debian's description": " ".join(long_description.split()),
                    "the metainfo": " ".join(" ".join(component.find("description").itertext()).split()),
                    "the manual page": " ".join(manual_text.split())}
    for label, text in descriptions.items():
        check(default is not None and len(other) == 1 and default.group(2) in text and other[0] in text,
              f"{label} says the walker is shown {default.group(2) if default else '?'} unless {other} is given")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--deb", "--name", "--version", "--source", "--appstream-id", "--font-package"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    name, version = args.name, args.version
    if not os.path.isfile(args.deb):
        print(f"skipped: {args.deb} has not been made; `make package` makes it")
        return SKIPPED

    fields = control_fields(args.deb)
    architecture = output("dpkg", "--print-architecture").strip()
    expected = {"Package": name, "Version": version, "Architecture": architecture, "Section": "games",
                "Priority": "optional"}
    check(all(fields.get(k) == v for k, v in expected.items()),
          f"control fields {', '.join(f'{k}: {fields.get(k)}' for k in expected)}")
    check(re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+\.[a-z]+>", fields.get("Maintainer", "")) is not None,
          f"a maintainer with an address ({fields.get('Maintainer')})")
    summary, _, long_description = fields.get("Description", "").partition("\n")
    long_lines = long_description.splitlines()
    check(0 < len(summary) <= 80 and len(long_lines) >= 2 and all(len(line) <= 81 for line in long_lines),
          f"a summary ({summary!r}) and a long description of {len(long_lines)} lines")
    check("Homepage" not in fields, "no Homepage field, since the project has none")
    check(fields.get("Recommends") == args.font_package,
          f"Recommends names the package of the captions' font, {args.font_package} ({fields.get('Recommends')})")

    listing = output("dpkg-deb", "-c", args.deb).splitlines()
    entries = {}
    for line in listing:
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        entries[path.removeprefix("./")] = (mode, owner)
    files = {path for path, (mode, _) in entries.items() if not mode.startswith("d")}
    expected_files = {f"usr/games/{name}", f"usr/share/applications/{name}.desktop",
                      f"usr/share/man/man6/{name}.6.gz", f"usr/share/doc/{name}/README.md",
                      f"usr/share/doc/{name}/copyright", f"usr/share/doc/{name}/changelog.gz",
                      f"usr/share/metainfo/{args.appstream_id}.metainfo.xml"}
    expected_files |= {f"usr/share/icons/hicolor/{s}x{s}/apps/{name}.png" for s in ICON_SIZES}
    check(files == expected_files, f"the package holds exactly its files (extra {sorted(files - expected_files)}, "
                                   f"missing {sorted(expected_files - files)})")
    modes_ok = all(owner == "root/root" and mode == ("-rwxr-xr-x" if path == f"usr/games/{name}" else
                                                      "drwxr-xr-x" if mode.startswith("d") else "-rw-r--r--")
                   for path, (mode, owner) in entries.items())
    check(modes_ok, "every file belongs to root, the program is 0755, the rest 0644")

    with tempfile.TemporaryDirectory() as root:
        subprocess.run(["dpkg-deb", "-x", args.deb, root], check=True)
        program = os.path.join(root, "usr", "games", name)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        ran = subprocess.run([program, "--version"], capture_output=True, text=True, env=env, timeout=20)
        check(ran.returncode == 0 and ran.stdout == f"{name} {version}\n",
              f"the installed {name} --version says {ran.stdout!r} (exit code {ran.returncode})")

        # Every library the program asks for by name is in Depends, through the package that has it.
        needed = re.findall(r"^\s*NEEDED\s+(\S+)", output("objdump", "-p", program), re.M)
        resolved = dict(re.findall(r"^\s*(\S+) => (\S+)", output("ldd", program), re.M))
        providers = {library: package_of(resolved.get(library, "")) for library in needed}
        depends = {re.match(r"[^\s(:]+", d.strip()).group(0) for d in fields.get("Depends", "").split(",") if d.strip()}
        check(needed and None not in providers.values() and set(providers.values()) == depends,
              f"Depends ({fields.get('Depends')}) names the packages of the libraries it loads ({providers})")

        sizes = {s: png_size(os.path.join(root, f"usr/share/icons/hicolor/{s}x{s}/apps/{name}.png")) for s in ICON_SIZES}
        check(all(size == (s, s) for s, size in sizes.items()), f"each icon has its folder's size ({sizes})")
        entry = open(os.path.join(root, f"usr/share/applications/{name}.desktop")).read()
        check(f"\nExec={name}\n" in entry and f"\nIcon={name}\n" in entry,
              f"the menu entry starts {name} with its icon")
        manual = gzip.open(os.path.join(root, f"usr/share/man/man6/{name}.6.gz"), "rt").read()
        check(manual.startswith(f'.TH "{name}" 6') and f"walker {version}" in manual,
              "the manual page is the installed name's, of this version")
        metainfo = os.path.join(root, "usr", "share", "metainfo", f"{args.appstream_id}.metainfo.xml")
        texts_agree(root, name, metainfo, summary, long_description, program, env)
        docs = os.path.join(root, "usr", "share", "doc", name)
        same = all(open(os.path.join(docs, installed), "rb").read() == open(os.path.join(args.source, source), "rb").read()
                   for installed, source in (("README.md", "README.md"), ("copyright", "LICENSE")))
        check(same, "the README and the licence (as Debian's copyright file) are the project's")
        changelog = gzip.open(os.path.join(docs, "changelog.gz"), "rt").readline()
        check(changelog.startswith(f"{name} ({version}) "),
              f"the changelog's newest entry is this version ({changelog.strip()}); resources/changelog has the entries")

        component = ElementTree.parse(metainfo).getroot()
        release = component.find("releases/release")
        check(component.findtext("id") == args.appstream_id and
              component.findtext("launchable") == f"{name}.desktop" and
              release is not None and release.get("version") == version,
              f"the metainfo is {args.appstream_id}'s, launches {name}.desktop and gives this version's release")
        # Validated in the tree it is installed in, beside the menu entry it names.
        valid = subprocess.run(["appstreamcli", "validate-tree", "--no-net", "--pedantic", "--explain", root],
                               capture_output=True, text=True)
        print("appstreamcli says:\n  " + "\n  ".join((valid.stdout + valid.stderr).strip().splitlines()))
        check(valid.returncode == 0, f"appstreamcli finds the metainfo valid (exit code {valid.returncode})")

    lint = subprocess.run(["lintian", "--fail-on", "error", "--display-info", "--pedantic", "--tag-display-limit", "0", args.deb],
                          capture_output=True, text=True)
    said = [line for line in (lint.stdout + lint.stderr).splitlines() if not line.startswith("running with root")]
    print("lintian says:\n  " + ("\n  ".join(said) if said else "(nothing)"))
    check(lint.returncode == 0 and not any(line.startswith("E:") for line in said),
          f"lintian finds no error (exit code {lint.returncode})")
    print(f"{len(passes)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
