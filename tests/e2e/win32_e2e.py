"""End to end: walker.exe in a Wine virtual desktop, driven with xdotool and checked on screenshots.

Run inside tools/wine-session.sh:  win32_e2e.py WALKER_EXE PATTERN_EXE OUT_DIR
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import screen  # noqa: E402

CONTROL = (197, 117, 197 + 152, 117 + 104)  # the control window with its frame
PATTERN = (100, 380, 600, 580)              # the test's own window, under the walker's path
START_BUTTON = (303, 178)
FAILURES = []


def check(ok, message):
    print(("ok   " if ok else "FAIL ") + message, flush=True)
    if not ok:
        FAILURES.append(message)


def inside(rect, x, y):
    return rect[0] <= x < rect[2] and rect[1] <= y < rect[3]


def expected_background(shot, desktop, x, y):
    if inside(PATTERN, x, y):
        return screen.unique_pattern(x - PATTERN[0], y - PATTERN[1])
    return desktop


def stray_pixels(shot, desktop, allowed):
    """Pixels outside the control window and outside `allowed` that differ from what lies beneath."""
    width, height, _ = shot
    stray = []
    for y in range(0, height):
        for x in range(0, width):
            if inside(CONTROL, x, y) or (allowed and inside(allowed, x, y)):
                continue
            if screen.pixel(shot, x, y) != expected_background(shot, desktop, x, y):
                stray.append((x, y))
    return stray


def sprite_pixels(shot, desktop, rect):
    count = 0
    for y in range(max(rect[1], 0), min(rect[3], 768)):
        for x in range(max(rect[0], 0), min(rect[2], 1024)):
            if screen.pixel(shot, x, y) != expected_background(shot, desktop, x, y):
                count += 1
    return count


def main():
    walker_exe, pattern_exe, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    pattern = subprocess.Popen(["wine", pattern_exe, str(PATTERN[0]), str(PATTERN[1]),
                                str(PATTERN[2] - PATTERN[0]), str(PATTERN[3] - PATTERN[1])])
    screen.find_window("walker test pattern")
    screen.xdotool("mousemove", "900", "351")
    walker = subprocess.Popen(["wine", walker_exe])
    try:
        form = screen.find_window("Form1")
        time.sleep(0.8)
        shot = screen.capture()
        desktop = screen.pixel(shot, 1020, 5)
        check(screen.window_name(form) == "Form1", "the title reads Form1 before the first tick")
        check(not stray_pixels(shot, desktop, None), "nothing of the walker is drawn before Start")
        screen.save_png(os.path.join(out, "win32-created.png"))

        screen.xdotool("mousemove", *map(str, START_BUTTON), "click", "1", "mousemove", "900", "351")
        time.sleep(1.6)
        screen.save_png(os.path.join(out, "win32-running.png"))
        running = screen.window_name(form)
        check(re.fullmatch(r"\(X:-?\d+,Y:-?\d+\)", running) is not None, f"running, the title shows {running}")
        screen.xdotool("mousemove", *map(str, START_BUTTON), "click", "1")
        time.sleep(0.5)
        title = screen.window_name(form)
        x, y = map(int, re.fullmatch(r"\(X:(-?\d+),Y:(-?\d+)\)", title).groups())
        check(x < 485 - 4 * 8, f"stopped after some ticks at {title}")
        # The last picture is one step back: 4 to the right, up to 2 up or down.
        drawn = (x + 4, y - 2, x + 4 + 54, y + 2 + 65)
        stopped = screen.capture()
        screen.save_png(os.path.join(out, "win32-stopped.png"))
        stray = stray_pixels(stopped, desktop, drawn)
        check(not stray, f"no trail outside the last picture ({len(stray)} stray pixels, first {stray[:3]})")
        shown = sprite_pixels(stopped, desktop, drawn)
        check(shown > 600, f"the walker's picture is on the screen where the motion rule puts it ({shown} pixels)")
        time.sleep(1.0)
        later = screen.capture()
        check(sprite_pixels(later, desktop, drawn) == shown and screen.window_name(form) == title,
              "stopped, the picture and the title stay")

        screen.xdotool("key", "alt+F4")
        walker.wait(timeout=15)
        check(walker.returncode == 0, f"the program ends (exit code {walker.returncode})")
        time.sleep(0.8)
        closed = screen.capture()
        screen.save_png(os.path.join(out, "win32-closed.png"))
        stray = stray_pixels(closed, desktop, None)
        check(not stray, f"closing wipes the walker ({len(stray)} stray pixels)")
    finally:
        if walker.poll() is None:
            walker.kill()
        pattern.kill()
        pattern.wait()
    print(f"{len(FAILURES)} failed" if FAILURES else "all end-to-end checks passed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
