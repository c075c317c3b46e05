"""What the end-to-end checks on scaled screens share (scaled_win32.py, scaled_x11.py): the walker's whole
scale, its frames at that scale, and the control window held against the one at 96 scaled up."""
import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import control_window  # noqa: E402
import screen  # noqa: E402

DPIS = (96, 120, 144, 192)   # 100, 125, 150 and 200 %
FORM_GREY = 0xF0F0F0         # the control window's face, and the panel's
FAILURES = []


def check(ok, message):
    print(("ok   " if ok else "FAIL ") + message, flush=True)
    if not ok:
        FAILURES.append(message)


def arguments(*programs):
    """The command line of a check on scaled screens: the programs it runs, where its screenshots go and
    what makes a session (with --prefix, where); for a run inside one session, its scale (--at) and where
    its results go (--json)."""
    parser = argparse.ArgumentParser()
    for option in (*programs, "--shots"):
        parser.add_argument(option, required=True)
    for option in ("--session", "--prefix", "--json"):
        parser.add_argument(option)
    parser.add_argument("--at", type=int)
    args = parser.parse_args()
    os.makedirs(args.shots, exist_ok=True)
    return args


def each_scale(session, script, args):
    """Runs script --at DPI --json OUT with args for each of DPIS, behind the command session(dpi) gives,
    which makes a session of that scale: what each run wrote to OUT, by dpi."""
    results = {}
    for dpi in DPIS:
        out = os.path.join(tempfile.mkdtemp(), "result.json")
        run = subprocess.run([*session(dpi), sys.executable, os.path.abspath(script), "--at", str(dpi), "--json", out,
                              *args], timeout=300)
        check(run.returncode == 0, f"every check at {dpi} pixels per inch passed")
        if os.path.exists(out):
            with open(out) as f:
                results[dpi] = json.load(f)
    return results


def whole_scale(dpi):
    """The multiple the walker is shown at: the whole one from 200 %, else 1."""
    return dpi // 96 if dpi >= 192 else 1


def scaled_frames(frames, s):
    """Each frame's opaque pixels, (dx, dy, colour), at s x s pixels each."""
    return [[(dx * s + i, dy * s + j, c) for dx, dy, c in frame for j in range(s) for i in range(s)]
            for frame in frames]


def crop(shot, left, top, width, height):
    return [[screen.pixel(shot, x, y) for x in range(left, left + width)] for y in range(top, top + height)]


def preview_box(dpi):
    """The preview's box in the client area at dpi: (left, top, width, height)."""
    parts = control_window.layout(dpi=dpi)
    px, py, _, _ = parts["Panel1"]
    ix, iy, iw, ih = parts["Image1"]
    return px + ix, py + iy, iw, ih


def wrong_in_preview(client, dpi, frames):
    """Pixels of the preview's box that do not show frame 0 at the walker's scale in the middle of the box,
    on the panel's face."""
    s = whole_scale(dpi)
    left, top, width, height = preview_box(dpi)
    at = (left + (width - 54 * s) // 2, top + (height - 65 * s) // 2)
    frame0 = {(dx, dy): c for dx, dy, c in frames[0]}
    return sum(1 for y in range(top, top + height) for x in range(left, left + width)
               if client[y][x] != frame0.get((x - at[0], y - at[1]), FORM_GREY))


def flat(image, x, y, radius):
    """The colour around (x, y) of image when every pixel within radius has it, else None."""
    colour = image[y][x]
    for yy in range(max(0, y - radius), min(len(image), y + radius + 1)):
        for xx in range(max(0, x - radius), min(len(image[0]), x + radius + 1)):
            if image[yy][xx] != colour:
                return None
    return colour


def unlike_96_scaled(client, base, dpi):
    """Pixels of the control window at dpi unlike the one at 96 scaled up: wherever the 96 one is of one
    colour for 2 pixels around, the scaled one must show that colour. The preview has checks of its own."""
    left, top, width, height = preview_box(dpi)
    wrong = 0
    for y in range(len(client)):
        for x in range(len(client[0])):
            if left <= x < left + width and top <= y < top + height:
                continue
            colour = flat(base, x * 96 // dpi, y * 96 // dpi, 2)
            wrong += colour is not None and client[y][x] != colour
    return wrong
