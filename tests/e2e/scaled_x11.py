#!/usr/bin/env python3
"""End to end on X11 on scaled screens: the built walker on private X servers whose X resources give
Xft.dpi as 120, 144 and 192 (125, 150 and 200 %), and on one with no X resources at all (96), each
under openbox, as a desktop's window manager and settings daemon leave them.

  scaled_x11.py --walker PATH --client PATH --frames PATH --session tools/x11-session.sh --shots DIR

In each: the control window as the scaled layout has it, its preview showing the frame at the walker's
scale in its middle; Space on the new window starts the walker, which steps, follows the pointer and
is placed in screen pixels, in a window of its own of the frame's size at its whole scale, pixel for
pixel. Then each scaled window is held against the one at 96 scaled up.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402
import walker_x11  # noqa: E402
import control_window  # noqa: E402  (walker_x11 puts tools/ on the path)
from scaled import (DPIS, FAILURES, FORM_GREY, arguments, check, crop, each_scale, scaled_frames,  # noqa: E402
                    unlike_96_scaled, whole_scale, wrong_in_preview)
from screen import settled, wait_for  # noqa: E402

POINTER = (900, 600)  # below the walker all the way


def opaque_frames(frames_tool, workdir):
    """The four frames' opaque pixels as (dx, dy, colour); the bottom-left colour of each is its transparent one."""
    frames = []
    for rows in walker_x11.walk_frames(frames_tool, workdir):
        key = rows[-1][0]
        frames.append([(x, y, c) for y, row in enumerate(rows) for x, c in enumerate(row) if c != key])
    return frames


def geometry(window):
    info = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True, check=True).stdout

    def value(label):
        return int(re.search(re.escape(label) + r":\s*(-?\d+)", info).group(1))
    return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"),
            "Override Redirect State: yes" in info)


def sprite_windows(width, height):
    """The override-redirect windows of that size that are shown: [(x, y)]."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    found = []
    for window in re.findall(rf"^\s+(0x[0-9a-f]+) .*\s{width}x{height}[+-]", tree, re.M):
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "Override Redirect State: yes" in info and "Map State: IsViewable" in info:
            x, y, _, _, _ = geometry(window)
            found.append((x, y))
    return found


def in_session(args):
    dpi = args.at
    s = whole_scale(dpi)
    name = f"x11-scaled-{dpi}"
    if dpi != 96:
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, check=True)
    frames = scaled_frames(opaque_frames(args.frames, tempfile.mkdtemp()), s)
    env = walker_x11.walker_environment(os.environ["DISPLAY"])
    manager, managed = walker_x11.start_openbox(env)
    walker = None
    try:
        check(managed, "openbox manages the screen")
        screen.xdotool("mousemove", *map(str, POINTER))
        walker = subprocess.Popen([args.walker], env=env)
        form = screen.find_window("Form1")
        parts = control_window.layout(dpi=dpi)
        width, height = parts["Form1"][2:]
        wait_for(lambda: geometry(form)[2:4] == (width, height), 10)
        left, top, shown_w, shown_h, _ = geometry(form)
        print(f"at {dpi}: client {shown_w} x {shown_h}")
        check((shown_w, shown_h) == (width, height), f"the client area is the layout's at {dpi} ({width} x {height})")
        wait_for(lambda: wrong_in_preview(crop(screen.capture(), left, top, width, height), dpi, frames) == 0, 10)
        shot = screen.capture()
        screen.save_png(os.path.join(args.shots, f"{name}-created.png"))
        client = crop(shot, left, top, width, height)
        wrong = wrong_in_preview(client, dpi, frames)
        check(wrong == 0, f"the preview shows frame 0 at {s} x its size in the middle of its box ({wrong} wrong)")
        check(client[1][1] == FORM_GREY, "the window shows its face")

        start = ((1024 - 54 * s) // 2, (768 - 65 * s) // 2)
        check(wait_for(lambda: walker_x11.active_window() == int(form), 10), "the new window has the focus")
        screen.xdotool("key", "space")
        check(wait_for(lambda: walker_x11.position(screen.window_name(form)), 10),
              f"Space on the new window starts the walker ({screen.window_name(form)})")
        wait_for(lambda: (walker_x11.position(screen.window_name(form)) or start)[0] <= start[0] - 12 * 4 * s, 20)
        screen.xdotool("key", "space")
        title = settled(lambda: screen.window_name(form), 0.3, 10)
        x, y = walker_x11.position(title) or (0, 0)
        ticks = (start[0] - x) // (4 * s)
        check(ticks >= 12 and start[0] - x == ticks * 4 * s and y == start[1] + ticks * 2 * s,
              f"from {start}, {ticks} steps of {4 * s} left and {2 * s} toward the pointer below: at {title}")
        drawn = (x + 4 * s, y - 2 * s)
        windows = sprite_windows(54 * s, 65 * s)
        check(windows == [drawn], f"one window of its own, {54 * s} x {65 * s}, where the walker was drawn: {windows}")
        stopped = screen.capture()
        screen.save_png(os.path.join(args.shots, f"{name}-stopped.png"))
        misses = min(sum(1 for dx, dy, c in frame if screen.pixel(stopped, drawn[0] + dx, drawn[1] + dy) != c)
                     for frame in frames)
        check(misses == 0, f"it shows a frame at {s} x its size, pixel for pixel ({misses} pixels differ)")
        subprocess.run([args.client, "close", form], check=True)
        code = walker.wait(timeout=10)
        check(code == 0, f"closed, the program ends (exit code {code})")
        with open(args.json, "w") as f:
            json.dump({"dpi": dpi, "client": client}, f)
    finally:
        if walker and walker.poll() is None:
            walker.kill()
            walker.wait()
        walker_x11.stop(manager)
    return 1 if FAILURES else 0


def main():
    args = arguments("--walker", "--client", "--frames")
    if args.at:
        return in_session(args)
    results = each_scale(lambda dpi: [args.session], __file__,
                         ["--walker", args.walker, "--client", args.client, "--frames", args.frames,
                          "--shots", args.shots])
    for dpi in DPIS[1:]:
        if dpi in results and 96 in results:
            wrong = unlike_96_scaled(results[dpi]["client"], results[96]["client"], dpi)
            check(wrong == 0, f"at {dpi} the control window is the one at 96 scaled ({wrong} pixels differ)")
    print(f"{len(FAILURES)} failed" if FAILURES else "all checks on scaled screens passed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
