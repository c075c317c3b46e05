#!/usr/bin/env python3
"""The include rule: calls go downward only, and the simulated backends serve only tests, the bench
and the tools. For each folder, the folders whose headers it may include (besides its own); an
include of any other folder, or a path not written from the repository's root, is reported as
file:line and fails. Window-system headers (Windows, X11) belong to the files named for their
platform: a win32 or x11 folder, or a name ending in _win32 or _x11."""
import os
import re
import sys

LAYERS = ["base", "desktop", "toolkit", "walker", "app"]
SIMULATED = ["desktop/sim", "toolkit/sim"]

MAY_INCLUDE = {
    "base": [],
    "desktop": ["base"],
    "desktop/sim": ["base", "desktop"],
    "desktop/win32": ["base", "desktop"],
    "desktop/x11": ["base", "desktop"],
    "toolkit": ["base", "desktop"],
    "toolkit/sim": ["base", "desktop", "toolkit"],
    "toolkit/win32": ["base", "desktop", "desktop/win32", "toolkit"],
    "toolkit/x11": ["base", "desktop", "desktop/x11", "toolkit"],
    "resources": [],
    "walker": ["base", "desktop", "toolkit", "resources"],
    "app": ["base", "desktop", "toolkit", "walker", "resources"],
    # Program start puts the platform's backends in place.
    "app/main_win32.cpp": ["base", "desktop", "desktop/win32", "toolkit", "toolkit/win32", "walker"],
    "app/OptionsWin32.cpp": ["base", "desktop", "desktop/win32", "toolkit"],
    "app/main_x11.cpp": ["base", "desktop", "desktop/x11", "toolkit", "toolkit/x11", "walker", "resources"],
    "tests": LAYERS + SIMULATED + ["resources"],
    "tests/soak": LAYERS + SIMULATED + ["tests"],
    "tests/win32": LAYERS + SIMULATED + ["desktop/win32", "toolkit/win32", "tests", "resources"],
    "tests/x11": LAYERS + SIMULATED + ["desktop/x11", "toolkit/x11", "tests", "resources"],
    # The bench runs the whole program on the simulated desktop, as the soak does.
    "bench": LAYERS + SIMULATED + ["tests"],
    # The bare ticks stand alone: no layer of the program is in them.
    "bench/bare": [],
    "tools": ["base", "desktop", "desktop/sim", "toolkit", "walker"],
}

WINDOW_SYSTEM = {
    "win32": re.compile(r"^(windows|windowsx|winuser|wingdi|winbase|commctrl|commdlg|shellapi|shlobj|objbase|"
                        r"objidl|ole2|psapi|uxtheme|dwmapi|mmsystem)\.h$", re.IGNORECASE),
    "x11": re.compile(r"^X11/"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def platform_of(path):
    parts = path.split("/")
    stem = os.path.splitext(parts[-1])[0]
    for platform in WINDOW_SYSTEM:
        if platform in parts[:-1] or stem.endswith("_" + platform):
            return platform
    return None


def check(path, text):
    folder = os.path.dirname(path)
    allowed = MAY_INCLUDE.get(path, MAY_INCLUDE.get(folder))
    if allowed is None:
        return [f"{path}:1: no include rule for the folder {folder or '.'} (tools/include-rule.py)"]
    faults = []
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        kind, name = match.groups()
        if kind == "<":
            for platform, headers in WINDOW_SYSTEM.items():
                if headers.search(name) and platform_of(path) != platform:
                    faults.append(f"{path}:{number}: <{name}> is a window-system header, for {platform} files only")
            continue
        target = os.path.dirname(name)
        if ".." in name.split("/") or target not in MAY_INCLUDE:
            faults.append(f'{path}:{number}: "{name}" is not written from the repository\'s root')
        elif target != folder and target not in allowed:
            may = ", ".join(allowed) if allowed else "nothing else"
            faults.append(f'{path}:{number}: {folder} may not include "{name}" (it may include {may})')
    return faults


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = []
    for top in sorted(os.listdir(root)):
        if top.startswith(".") or top == "build" or not os.path.isdir(os.path.join(root, top)):
            continue
        for directory, subdirectories, files in os.walk(os.path.join(root, top)):
            subdirectories.sort()
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    full = os.path.join(directory, name)
                    path = os.path.relpath(full, root).replace(os.sep, "/")
                    with open(full, encoding="utf-8") as source:
                        faults += check(path, source.read())
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
