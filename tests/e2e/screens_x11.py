#!/usr/bin/env python3
"""End to end on X11: the built walker on screens as users have them, on an X server of the script's own
(Xvfb, 1024 x 768, a plain background) that xrandr changes as a user does. Started on a screen of
320 x 240, the walker walks on while it grows to 1024 x 768 and shrinks back; a stopped walker the change
wipes; two monitors of different sizes side by side, the primary one first at the origin, then beside
it. Every check counts the walker's pixels on screenshots.

  screens_x11.py --walker PATH [--screen] [--shots DIR]

With --screen the walker is drawn on the screen; without, it walks in its window of its own.
"""
import argparse
import array
import ctypes
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402
import walker_x11 as e2e  # noqa: E402
import control_window  # noqa: E402  (walker_x11 puts tools/ on the path)
from screen import settled, wait_for  # noqa: E402
from walker_x11 import check, position, stop, walker_environment  # noqa: E402

BACKGROUND = 0x204060
SMALL = (320, 240)
LARGE = (1024, 768)
# Monitors as DESKTOPS.md sets them up: 640 x 768 at the origin, 384 x 480 beside it; right of x = 640
# below y = 480 no monitor shows.
LEFT = (0, 0, 640, 768)
RIGHT = (640, 0, 1024, 480)
LEFT_MONITOR = ["--setmonitor", "A", "640/160x768/190+0+0", "screen"]
RIGHT_MONITOR = ["--setmonitor", "B", "384/100x480/120+640+0", "none"]
RIGHT_PRIMARY = ["--setmonitor", "*B", "384/100x480/120+640+0", "none"]


class Server:
    """Xvfb of the script's own while in use; DISPLAY names it."""

    def __init__(self):
        self.process = None

    def __enter__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % LARGE,
                                         "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as number:
            line = number.readline().strip()
        if not line:
            raise AssertionError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + line
        subprocess.run(["xsetroot", "-solid", "#%06x" % BACKGROUND], check=True)
        name = "%dx%d" % SMALL
        xrandr("--newmode", name, "0", str(SMALL[0]), "0", "0", "0", str(SMALL[1]), "0", "0", "0")
        xrandr("--addmode", "screen", name)
        return self

    def __exit__(self, *exc):
        stop(self.process)


def xrandr(*args):
    subprocess.run(["xrandr", *args], check=True, stdout=subprocess.DEVNULL)


def set_size(size):
    xrandr("--output", "screen", "--mode", "%dx%d" % size)


class Pixels:
    """The screen through Xlib, quick enough to look at it every tick."""

    def __init__(self):
        self._fast = screen.FastScreen()
        x = self._fast._x
        self._x, self._display, self._root = x, self._fast._display, self._fast._root

    def close(self):
        self._fast.close()

    def size(self):
        out = subprocess.run(["xdpyinfo"], capture_output=True, text=True, check=True).stdout
        return tuple(int(v) for v in re.search(r"dimensions:\s+(\d+)x(\d+)", out).groups())

    def grab(self, region):
        """The colours of region (left, top, right, bottom), clipped to the screen, row by row, and the
        clipped region."""
        width, height = self.size()
        left, top, right, bottom = max(region[0], 0), max(region[1], 0), min(region[2], width), min(region[3], height)
        if right <= left or bottom <= top:
            return array.array("I"), (left, top, left, top)
        image = self._x.XGetImage(self._display, self._root, left, top, right - left, bottom - top, 0xFFFFFFFF, 2)
        if not image:
            raise AssertionError("the X server sent no image")
        try:
            raw = bytearray(ctypes.string_at(image.contents.data, image.contents.bytes_per_line * (bottom - top)))
        finally:
            self._x.XDestroyImage(image)
        # At depth 24 the top byte of each word is padding, not colour.
        raw[3::4] = bytes(len(raw) // 4)
        return array.array("I", bytes(raw)), (left, top, right, bottom)

    def walker(self, region, leave_out):
        """How many pixels of region are not the background, leaving out the rectangles in leave_out (the
        control window)."""
        words, (left, top, right, bottom) = self.grab(region)
        for l, t, r, b in leave_out:
            l, t, r, b = max(l, left), max(t, top), min(r, right), min(b, bottom)
            if r > l and b > t:
                fill = array.array("I", [BACKGROUND]) * (r - l)
                for y in range(t, b):
                    start = (y - top) * (right - left) + (l - left)
                    words[start:start + r - l] = fill
        return len(words) - words.count(BACKGROUND)


class Walker:
    """The program, started and found; stopped with the object."""

    def __init__(self, args):
        self.process = subprocess.Popen([args.walker, *(["--screen"] if args.screen else [])],
                                        env=walker_environment(os.environ["DISPLAY"]), stderr=subprocess.PIPE,
                                        text=True)
        self.form = screen.find_window("Form1")
        self.frame = control_window.frame(self.form)

    def press(self, key):
        subprocess.run(["xdotool", "key", "--window", self.form, key], check=True, stderr=subprocess.DEVNULL)

    def position(self):
        return position(screen.window_name(self.form))

    def stop(self):
        stop(self.process)


class Session:
    """An X server of the script's own, its screen read, and the walker once started; all ended with it."""

    def __init__(self, args):
        self._args, self._server, self.pixels, self.walker = args, Server(), None, None

    def __enter__(self):
        self._server.__enter__()
        self.pixels = Pixels()
        return self

    def start(self):
        """The walker, started by the keyboard."""
        self.walker = Walker(self._args)
        self.walker.press("Return")
        return self.walker

    def __exit__(self, *exc):
        if self.walker:
            self.walker.stop()
        self.pixels.close()
        self._server.__exit__(*exc)


def message_boxes():
    return subprocess.run(["xdotool", "search", "--name", "^walker$"], capture_output=True, text=True).stdout.split()


def watch(walker, pixels, regions, until, timeout):
    """Every tick or so until until(positions) holds, or for timeout seconds: the title's position and the
    walker's pixels in each region, as a list."""
    seen = []
    deadline = time.time() + timeout
    while time.time() < deadline and not until([at for at, _ in seen]):
        at = walker.position()
        counts = {name: pixels.walker(region, [walker.frame]) for name, region in regions.items()}
        if at:
            seen.append((at, counts))
    return seen


def drawn_box(at):
    """Where the picture may stand while the title says at: a step back, or there already."""
    return (at[0], at[1] - 2, at[0] + 4 + e2e.SPRITE_W, at[1] + 2 + e2e.SPRITE_H)


def on_screen(at, size):
    """Whether the title's position puts some of the picture on a screen of that size."""
    return at is not None and -e2e.SPRITE_W < at[0] <= size[0] and -e2e.SPRITE_H < at[1] < size[1]


def wholly_on(at, size, leave_out):
    left, top, right, bottom = drawn_box(at)
    l, t, r, b = leave_out
    return left >= 0 and top >= 0 and right <= size[0] and bottom <= size[1] and (
        right <= l or left >= r or bottom <= t or top >= b)


def back_in_at(x, then):
    """A condition on the positions seen: back in at X = x after going left, and then on to X = then."""
    def holds(positions):
        xs = [p[0] for p in positions]
        wrap = next((i for i in range(1, len(xs)) if xs[i] == x and xs[i - 1] < x), None)
        return wrap is not None and min(xs[wrap:]) <= then
    return holds


def save(shots, mode, name):
    if shots:
        screen.save_png(os.path.join(shots, f"x11-screens-{mode}-{name}.png"))


def grow_and_shrink(args, mode):
    """Started on the small screen, the walker walks on after it grows: back in from the new right edge, and
    seen where the old screen did not reach. Then it shrinks under it: the walker comes back on the screen at
    the next tick, walks its width and is seen wherever it stands on it."""
    with Session(args) as session:
        pixels = session.pixels
        set_size(SMALL)
        screen.xdotool("mousemove", "600", "700")
        walker = session.start()
        wait_for(walker.position, 5)
        set_size(LARGE)
        regions = {"below": (0, SMALL[1]) + LARGE, "right": (SMALL[0], 0) + LARGE}
        # Back in from the new right edge, and low enough to be seen below the old bottom.
        back_in = back_in_at(LARGE[0], LARGE[0] - 80)
        grown = watch(walker, pixels, regions, lambda seen: back_in(seen) and seen[-1][1] > SMALL[1], 40)
        furthest = max(at[0] for at, _ in grown)
        below = sum(1 for _, counts in grown if counts["below"] > 0)
        right = sum(1 for _, counts in grown if counts["right"] > 0)
        print(f"      grown: {len(grown)} samples; X up to {furthest}; the walker below the old bottom in "
              f"{below}, right of the old edge in {right}")
        check(furthest == LARGE[0], f"on the grown screen it comes back in at {LARGE[0]}")
        check(below > 0 and right > 0, "on the grown screen it is seen where the old screen did not reach")
        save(args.shots, mode, "grown")

        screen.xdotool("mousemove", "100", "20")
        set_size(SMALL)
        # The walker stands beyond the new right edge, maybe below the new bottom too: it comes back in
        # from the right edge at once, at the bottom.
        came_in = wait_for(lambda: on_screen(walker.position(), SMALL), 1.0)
        check(came_in, f"after the shrink to {SMALL[0]}x{SMALL[1]}: title {walker.position()}, back on the "
                       "screen within a tick or two")
        lap = watch(walker, pixels, {"all": (0, 0) + SMALL}, back_in_at(SMALL[0], SMALL[0] - 40), 30)
        unseen = sum(1 for _, counts in lap if counts["all"] == 0)
        # Where it stands wholly on the screen and clear of the control window, it is seen.
        clear = [(at, counts) for at, counts in lap if wholly_on(at, SMALL, walker.frame)]
        hidden = [at for at, counts in clear if counts["all"] == 0]
        xs = [at[0] for at, _ in lap]
        wraps = sorted({b for a, b in zip(xs, xs[1:]) if b > a + 4})
        print(f"      shrunk: {len(lap)} samples over a lap, {unseen} without a pixel of the walker, {len(clear)} "
              f"with it wholly on the screen; X from {min(xs)} to {max(xs)}, back in at {wraps}")
        check(max(xs) <= SMALL[0] and wraps == [SMALL[0]], "on the shrunk screen it wraps at its width")
        check(len(clear) > 30 and not hidden,
              f"on the shrunk screen it is seen wherever it stands on it (unseen at {hidden[:5]})")
        save(args.shots, mode, "shrunk")
        check(not message_boxes(), "no message box came up")


def stopped_and_wiped(args, mode):
    """A stopped walker drawn on the screen, wiped by a change of the screen's size, is drawn again as it was."""
    with Session(args) as session:
        pixels = session.pixels
        set_size(SMALL)
        screen.xdotool("mousemove", "100", "20")
        walker = session.start()
        wait_for(lambda: (walker.position() or (9999, 0))[0] < 120, 5)
        walker.press("Escape")
        at = position(settled(lambda: screen.window_name(walker.form), 0.3, 10))
        # The title names the next place; the picture stands a step back, two pixels up or down.
        stands = (at[0] + 4, at[1] - 2, at[0] + 4 + e2e.SPRITE_W, at[1] + 2 + e2e.SPRITE_H)
        before = pixels.walker(stands, [])
        picture, _ = pixels.grab(stands)
        for size in (LARGE, SMALL):
            set_size(size)
            again = wait_for(lambda: pixels.size() == size and pixels.grab(stands)[0] == picture, 3)
            shown = pixels.walker(stands, [])
            check(before > 300 and again, f"stopped ({before} pixels of it), then the screen made "
                                          f"{size[0]}x{size[1]}: {shown} pixels of it, the same picture again")
            save(args.shots, mode, f"stopped-{size[0]}x{size[1]}")
        check(not message_boxes(), "no message box came up")


def monitors(args, mode):
    """Two monitors of different sizes: the walker starts at the centre of the one at the origin and walks
    only there, the pointer low on the other; made primary, the other one has it, and nothing else."""
    with Session(args) as session:
        pixels = session.pixels
        xrandr(*LEFT_MONITOR)
        xrandr(*RIGHT_MONITOR)
        screen.xdotool("mousemove", "800", "470")
        walker = session.start()
        first = wait_for(walker.position, 5)
        check(first == (289, 353), f"it starts at the centre of the monitor at the origin: title {first} after "
                                   "the first tick, (293, 351) before it")
        regions = {"left": LEFT, "right": RIGHT, "nowhere": (640, 480, 1024, 768)}
        # Out on the left after 87 ticks, then back in from the monitor's right edge and on across it.
        walk = watch(walker, pixels, regions, back_in_at(640, 640 - 80), 30)
        on = {name: sum(1 for _, counts in walk if counts[name] > 0) for name in regions}
        xs = [at[0] for at, _ in walk]
        print(f"      on {LEFT}: {len(walk)} samples, X from {min(xs)} to {max(xs)}; with pixels on it {on['left']},"
              f" on the other monitor {on['right']}, where no monitor shows {on['nowhere']}")
        check(max(xs) == 640 and on["right"] == 0 and on["nowhere"] == 0,
              "it walks only on the primary monitor, back in from its right edge")
        check(on["left"] >= len(walk) * 9 // 10, "and is seen there")
        save(args.shots, mode, "monitors")

        xrandr("--delmonitor", "B")
        xrandr(*RIGHT_PRIMARY)
        screen.xdotool("mousemove", "800", "300")
        # The change reaches the program as an event, taken in before its next tick.
        gone = wait_for(lambda: pixels.walker(LEFT, [walker.frame]) == 0, 3)
        check(gone, "made primary, the other monitor has it: nothing of it is left on the first")
        walk = watch(walker, pixels, regions, lambda seen: len(seen) >= 40, 20)
        on = {name: sum(1 for _, counts in walk if counts[name] > 0) for name in regions}
        xs = [at[0] for at, _ in walk]
        print(f"      on {RIGHT}: {len(walk)} samples, X from {min(xs)} to {max(xs)}; with pixels on it "
              f"{on['right']}, on the other monitor {on['left']}, where no monitor shows {on['nowhere']}")
        check(max(xs) <= 1024 and on["left"] == 0 and on["nowhere"] == 0 and on["right"] > len(walk) // 2,
              "made primary, the other monitor has it, and nothing else")
        save(args.shots, mode, "monitor-primary")
        check(not message_boxes(), "no message box came up")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--walker", required=True)
    parser.add_argument("--screen", action="store_true")
    parser.add_argument("--shots")
    args = parser.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    mode = "screen" if args.screen else "window"
    grow_and_shrink(args, mode)
    if args.screen:
        stopped_and_wiped(args, mode)
    monitors(args, mode)
    print(f"{len(e2e.passes)} passed, {len(e2e.failures)} failed")
    return 1 if e2e.failures else 0


if __name__ == "__main__":
    sys.exit(main())
