#!/usr/bin/env python3
"""End to end with two monitors side by side: the walker in its window of its own shows only on the primary
monitor, also while it crosses that monitor's edge next to the other one. In a headless Wayland session
with two outputs, through Xwayland (weston or sway): a Wayland compositor shows an X window's whole buffer
and knows nothing of X shapes. On an Xvfb of the script's own with two RandR monitors under an X
compositing manager (picom, or the command given).

Once with the first monitor primary (the one at the origin): the walker comes back in at its right edge,
beside the second. Once with the second marked primary: the walker leaves it over its left edge, beside
the first. Each crossing is looked at in screenshots (the compositor's, or the X server's), over a
patterned window across the monitors' seam: in every one no pixel of the walker lies outside the primary
monitor, and what lies inside is the frame of the moment pixel for pixel.

  monitor_edges.py --walker PATH --client PATH --frames PATH [--shots DIR] --session weston|sway|x11
                   [--compositor COMMAND]
"""
import os
import shlex
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402
import walker_x11 as e2e  # noqa: E402
import wayland  # noqa: E402
from screen import wait_for  # noqa: E402
from walker_x11 import SPRITE_H, SPRITE_W, check, close_politely, position, start_pattern, stop  # noqa: E402

# Where the outputs meet, and the patterned window across it at the walker's height.
SEAM = wayland.WIDTH
PATTERN = (SEAM - 160, 200, 320, 360)


def inside(rect, x, y):
    return rect[0] <= x < rect[2] and rect[1] <= y < rect[3]


def differing(shot):
    """The pixels of the pattern window that show something else, as {(x, y): colour}."""
    return screen.pattern_differs(shot, PATTERN)


_opaque = {}


def opaque(frames, number):
    """The frame's own pixels as [(x, y, colour)], made once."""
    if number not in _opaque:
        frame = frames[number]
        key = frame[SPRITE_H - 1][0]
        _opaque[number] = [(x, y, frame[y][x]) for y in range(SPRITE_H) for x in range(SPRITE_W) if frame[y][x] != key]
    return _opaque[number]


def wrong_for(differs, pixels, at, primary):
    """Pixels that differ from what the frame at `at` shows of itself on the primary monitor over the pattern:
    a pixel of it missing, or one shown where it should not be."""
    left, top, width, height = PATTERN
    expected = {}
    for fx, fy, c in pixels:
        x, y = at[0] + fx, at[1] + fy
        if inside(primary, x, y) and left <= x < left + width and top <= y < top + height:
            expected[(x, y)] = c
    wrong = sum(1 for p, c in differs.items() if expected.get(p) != c)
    return wrong + sum(1 for p in expected if p not in differs)


def walked_between(before, after, primary):
    """The picture's left edges from a step behind the title read before the shot to the one read after it,
    as the walker steps on the primary monitor: 4 px left a tick, back in at its right edge."""
    xs = [before + 8]
    while xs[-1] != after and len(xs) < 60:
        x = xs[-1] - 4
        xs.append(primary[2] if x < primary[0] - SPRITE_W else x)
    return xs


def explained(differs, frames, titles, primary):
    """The frame and place, of those the titles read around the shot make possible, that explain what the
    shot shows best: (wrong pixels, frame number, place). A title names the next step; the picture stands a
    step back, or one more, at the height of a title, or two pixels up or down. The places are tried nearest
    the first title first, and the first that explains the shot whole is taken."""
    xs = walked_between(titles[0][0], titles[-1][0], primary)
    ys = sorted({y + dy for _, y in titles for dy in (0, -2, 2)}, key=lambda y: abs(y - titles[0][1]))
    best = None
    for x in xs:
        for y in ys:
            for number in range(len(frames)):
                wrong = wrong_for(differs, opaque(frames, number), (x, y), primary)
                if best is None or wrong < best[0]:
                    best = (wrong, number, (x, y))
                if wrong == 0:
                    return best
    return best


def save(shot, path):
    width, height, rgb = shot
    subprocess.run(["convert", "ppm:-", path], check=True, input=b"P6\n%d %d\n255\n" % (width, height) + rgb)


def crossing(args, session, frames, shots, primary_output, edge):
    """The walker started on the primary output, watched from before it reaches the edge next to the other
    output until it is off it; every shot looked at."""
    primary = session.outputs[primary_output]
    label = f"{session.kind}-{edge}"
    pattern = start_pattern(args.client, session.display, PATTERN)
    walker = None
    try:
        check(wait_for(lambda: not differing(session.capture()), 10), f"{label}: the pattern window shows whole")
        walker = subprocess.Popen([args.walker], env=session.environment(), stderr=subprocess.PIPE,
                                      text=True)
        form = screen.find_window("Form1")
        titles = screen.FastScreen()
        try:
            screen.xdotool("key", "--window", form, "Return")

            def at():
                return position(titles.title(form) or "")

            # The picture's left edge, in the steps it takes, before and beyond the primary monitor's edge.
            if edge == "right":
                # Out on the left first, then back in at the right edge.
                wrapped = wait_for(lambda: (at() or (0, 0))[0] == primary[2], 40, step=0.02)
                near = wrapped is not None
                done = lambda x: x < primary[2] - SPRITE_W - 12  # noqa: E731
            else:
                near = wait_for(lambda: (at() or (99999, 0))[0] <= primary[0] + 8, 30, step=0.02)
                done = lambda x: x > primary[0] + 8  # noqa: E731  (wrapped to the right edge)
            check(near, f"{label}: the walker nears the primary monitor's {edge} edge: title {at()}")
            taken = []
            deadline = time.time() + 6
            while time.time() < deadline:
                before = at()
                shot = session.capture()
                after = at()
                taken.append((shot, [t for t in (before, after) if t]))
                if after and done(after[0]):
                    break
        finally:
            titles.close()
        screen.xdotool("key", "--window", form, "Escape")

        outside, crossed, worst, saved = [], 0, (0, None), False
        for shot, around in taken:
            differs = differing(shot)
            outside.append(sum(1 for x, y in differs if not inside(primary, x, y)))
            if not around:
                worst = max(worst, (len(differs) or 1, shot), key=lambda w: w[0])
                continue
            wrong, _, place = explained(differs, frames, around, primary)
            worst = max(worst, (wrong, shot), key=lambda w: w[0])
            if place[0] < (primary[2] if edge == "right" else primary[0]) < place[0] + SPRITE_W:
                crossed += 1
                if shots and not saved and len(differs) > 300:
                    save(shot, os.path.join(shots, f"x11-window-outputs-{label}.png"))
                    saved = True
        if shots and worst[1]:
            # The shot least like the frame of its moment, for a person to look at.
            save(worst[1], os.path.join(shots, f"x11-window-outputs-{label}-worst.png"))
        worst = worst[0]
        print(f"      {len(taken)} shots, {crossed} of them across the edge; walker pixels outside the primary "
              f"monitor in each: {outside}")
        check(crossed >= 3, f"{label}: screenshots were taken while the walker crossed the {edge} edge ({crossed})")
        check(taken and not any(outside), f"{label}: no pixel of the walker outside the primary monitor {primary}")
        check(worst == 0, f"{label}: on it, the frame of the moment pixel for pixel (at worst {worst} pixels wrong)")

        code = close_politely(args, session.display, form, walker)
        check(code == 0, f"{label}: asked to close, the program ends with exit code 0 (got {code})")
    finally:
        if walker:
            stop(walker)
        stop(pattern)


class Monitors:
    """An Xvfb of the script's own with RandR monitors where wayland.Session's outputs stand, under a compositing
    manager, with the pointer at the height the Wayland sessions report; used as a wayland.Session is."""

    def __init__(self, compositor):
        self.kind = os.path.basename(compositor[0])
        self.outputs = [(0, 0, wayland.WIDTH, wayland.HEIGHT), (wayland.WIDTH, 0) + (wayland.WIDTH + 800, 600)]
        self.display = None
        self._compositor = compositor
        self._server = self._manager = self._screen = None

    def __enter__(self):
        read, write = os.pipe()
        width = self.outputs[1][2]
        self._server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{wayland.HEIGHT}x24",
                                         "+extension", "Composite", "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as number:
            self.display = ":" + number.readline().strip()
        os.environ["DISPLAY"] = self.display
        try:
            self._set_monitors(primary=0)
            screen.xdotool("mousemove", str(width // 2), str(wayland.HEIGHT // 2))
            self._manager = subprocess.Popen(self._compositor, env=self.environment(), stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL)
            if not wait_for(lambda: screen.selection_owned("_NET_WM_CM_S0"), 20):
                raise AssertionError(f"{self.kind} did not claim the screen within 20 s")
            self._screen = screen.FastScreen()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self._screen:
            self._screen.close()
        for process in (self._manager, self._server):
            if process:
                stop(process)

    def _set_monitors(self, primary):
        for name in ("A", "B"):
            subprocess.run(["xrandr", "--delmonitor", name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for number, (name, (left, top, right, bottom)) in enumerate(zip("AB", self.outputs)):
            mark = "*" if number == primary else ""
            subprocess.run(["xrandr", "--setmonitor", f"{mark}{name}",
                            f"{right - left}/100x{bottom - top}/100+{left}+{top}", "screen" if number == 0 else "none"],
                           check=True, stdout=subprocess.DEVNULL)

    def environment(self):
        return e2e.walker_environment(self.display)

    def capture(self):
        return self._screen.grab(0, 0, self.outputs[1][2], wayland.HEIGHT)

    def make_primary(self, output):
        self._set_monitors(primary=output)


def main():
    def more(parser):
        parser.add_argument("--session", choices=["weston", "sway", "x11"], required=True)
        parser.add_argument("--compositor", type=shlex.split,
                            default="picom --backend xrender --no-use-damage --config /dev/null")

    prepared = e2e.prepare(more)
    if not prepared:
        return 2
    args, _, frames = prepared
    if args.session == "x11":
        missing = [t for t in ("Xvfb", "xrandr", args.compositor[0]) if not shutil.which(t)]
    else:
        missing = wayland.missing_tools(args.session)
    if missing:
        print(f"not installed: {' '.join(missing)}; tools/install-deps.sh installs them", file=sys.stderr)
        return 1
    session = Monitors(args.compositor) if args.session == "x11" else wayland.Session(args.session, outputs=2)
    with session:
        crossing(args, session, frames, args.shots, 0, "right")
        session.make_primary(1)
        crossing(args, session, frames, args.shots, 1, "left")
    print(f"{len(e2e.passes)} passed, {len(e2e.failures)} failed")
    return 1 if e2e.failures else 0


if __name__ == "__main__":
    sys.exit(main())
