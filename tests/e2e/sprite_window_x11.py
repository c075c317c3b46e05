#!/usr/bin/env python3
"""End to end on X11: the built walker in its window of its own, the default, on the private X server,
over patterned windows of the test's own, looked at through screenshots: once with picom compositing
the screen as real desktops do (the window then has alpha), once without a compositing manager (the
window then cut to the picture's shape); and under openbox, minimised. With --session weston or sway,
the same in a headless Wayland session of its own through Xwayland, looked at through the compositor's
screenshots, and --screen there: said once, and the walker in its window.

  sprite_window_x11.py --walker PATH --client PATH --frames PATH [--shots DIR] [--session x11|weston|sway]

The arguments are walker_x11.py's. The X server is the one named in WALKER_TEST_DISPLAY, or the
Wayland session's Xwayland.
"""
import os
import re
import select
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402
import walker_x11 as e2e  # noqa: E402
import wayland  # noqa: E402
import control_window  # noqa: E402  (walker_x11 puts tools/ on the path)
from screen import settled, wait_for  # noqa: E402
from walker_x11 import (BELOW, PATTERN, SPRITE_H, SPRITE_W, START, check, position, start_pattern,  # noqa: E402
                        stop, stopped_title, title_position, walker_environment, wrong_pixels)

# As the sprite window's own tests run it: repainting the whole screen on each frame, so what is
# drawn on the root is not seen, as under the GL compositors of real desktops.
PICOM = ["picom", "--backend", "xrender", "--no-use-damage", "--config", "/dev/null"]
# The band of the pattern window the walker crosses in these checks.
BAND = (PATTERN[0], 340, PATTERN[2], 260)


class Compositor:
    """picom on the display while in use; None as the argument leaves the screen without one."""

    def __init__(self, display, run):
        self._display, self._run, self._process = display, run, None

    def __enter__(self):
        if self._run:
            self._process = subprocess.Popen(PICOM, env=dict(os.environ, DISPLAY=self._display),
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not wait_for(lambda: screen.selection_owned("_NET_WM_CM_S0"), 10):
                raise AssertionError("picom did not claim the screen within 10 s")
            time.sleep(0.3)
        return self

    def __exit__(self, *exc):
        if self._process:
            stop(self._process)
            wait_for(lambda: not screen.selection_owned("_NET_WM_CM_S0"), 10)


def sprite_windows():
    """The windows of the sprite's size that are override-redirect, the root's children or in a frame of their
    own: id -> (x, y, shown)."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    found = {}
    for window in re.findall(rf"^\s+(0x[0-9a-f]+) .*\s{SPRITE_W}x{SPRITE_H}[+-]", tree, re.M):
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "Override Redirect State: yes" not in info:
            continue
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        found[window] = (x, y, "Map State: IsViewable" in info)
    return found


def message_boxes():
    return subprocess.run(["xdotool", "search", "--name", "^walker$"], capture_output=True, text=True).stdout.split()


def seen_while_walking(fast, frames_seen, seconds):
    """Grabs the band the walker crosses every 0.1 s for that long; for each grab, how many pixels differ
    from the pattern and the size of the box holding them."""
    left, top, width, height = BAND
    expected = bytearray(width * height * 3)
    for y in range(height):
        for x in range(width):
            c = screen.unique_pattern(left + x - PATTERN[0], top + y - PATTERN[1])
            i = (y * width + x) * 3
            expected[i:i + 3] = bytes(((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF))
    row = width * 3
    deadline = time.time() + seconds
    while time.time() < deadline:
        _, _, rgb = fast.grab(left, top, width, height)
        xs, ys, count = [], [], 0
        for y in range(height):
            if rgb[y * row:(y + 1) * row] == expected[y * row:(y + 1) * row]:
                continue
            for x in range(width):
                i = y * row + x * 3
                if rgb[i:i + 3] != expected[i:i + 3]:
                    count += 1
                    xs.append(x)
                    ys.append(y)
        box = (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1) if xs else (0, 0)
        frames_seen.append((count, box))
        time.sleep(0.1)


def wrong_in(shot, rect, background, sprite_at, frame, limit=5):
    """Pixels of rect that are neither background(x, y) nor the frame's opaque pixels at sprite_at."""
    wrong = 0
    key = frame[SPRITE_H - 1][0]
    for y in range(rect[1], rect[1] + rect[3]):
        for x in range(rect[0], rect[0] + rect[2]):
            want = background(x, y)
            fx, fy = x - sprite_at[0], y - sprite_at[1]
            if 0 <= fx < SPRITE_W and 0 <= fy < SPRITE_H and frame[fy][fx] != key:
                want = frame[fy][fx]
            seen = screen.pixel(shot, x, y)
            if seen != want:
                wrong += 1
                if wrong <= limit:
                    print(f"      pixel ({x}, {y}) is {seen:06x}, expected {want:06x}")
    return wrong


def read_line(process, timeout):
    ready, _, _ = select.select([process.stdout], [], [], timeout)
    return process.stdout.readline().strip() if ready else None


def shown_sprites():
    return [v for v in sprite_windows().values() if v[2]]


def stopped_exactly(form, frames, label, shots, name, shown_on=screen, pointer_below=True):
    """Stopped: the one window where the title's previous step was, showing the frame of that tick pixel for
    pixel, and nothing else changed, on the screen shown_on captures. With the pointer below, the step was
    down; elsewhere, a step either way. The place it was drawn at and its frame."""
    at = position(screen.window_name(form))
    ticks = (START[0] - at[0]) // 4 if at else 0
    shown = list(sprite_windows().values())
    drawn = shown[0][:2] if len(shown) == 1 and shown[0][2] else None
    steps = (-2,) if pointer_below else (-2, 2)
    check(at is not None and drawn is not None and drawn[0] == at[0] + 4 and drawn[1] - at[1] in steps,
          f"{label}: stopped, the one sprite window stands where the walker was drawn: {shown}, title {at}")
    shot = shown_on.capture()
    check(drawn is not None and wrong_pixels(shot, drawn, frames[ticks % 4]) == 0,
          f"{label}: the screen shows frame {ticks % 4} pixel for pixel at {drawn} and nothing else has changed")
    if shots:
        shown_on.save_png(os.path.join(shots, f"x11-window-{label}-{name}.png"))
    return drawn, frames[ticks % 4]


def walk_in_a_window(args, display, frames, shots, compositing):
    label = "picom" if compositing else "shape"
    pattern = start_pattern(args.client, display, PATTERN)
    walker = cover = None
    try:
        with Compositor(display, compositing):
            screen.xdotool("mousemove", *map(str, BELOW))
            walker = subprocess.Popen([args.walker], env=walker_environment(display), stderr=subprocess.PIPE,
                                      text=True)
            form = screen.find_window("Form1")
            control = control_window.ControlWindow(form)
            wait_for(lambda: len(sprite_windows()) == 1 and e2e.painted(control), 10)
            check(not message_boxes(), f"{label}: in its own window the walker will be seen, and nothing is said")
            made = list(sprite_windows().values())
            check(len(made) == 1 and not made[0][2],
                  f"{label}: an override-redirect {SPRITE_W}x{SPRITE_H} window is made, not yet shown: {made}")
            check(wrong_pixels(screen.capture()) == 0, f"{label}: before the start the pattern shows, whole")

            # Started from the keyboard, so the pointer stays below: every step goes 4 left and 2 down.
            screen.xdotool("key", "--window", form, "Return")
            fast = screen.FastScreen()
            grabs = []
            try:
                wait_for(shown_sprites, 5)
                seen_while_walking(fast, grabs, 1.5)
            finally:
                fast.close()
            screen.xdotool("key", "--window", form, "Escape")
            stopped_title(form)
            seen = [g for g in grabs if g[0] >= 300 and g[1][0] <= SPRITE_W and g[1][1] <= SPRITE_H]
            check(grabs and len(seen) == len(grabs),
                  f"{label}: walking, every screenshot shows the walker and nothing beside it "
                  f"({len(seen)} of {len(grabs)}; pixels and box of each: {grabs[:4]}...)")
            stopped_exactly(form, frames, label, shots, "stopped")

            first_stop = title_position(form) or START
            screen.xdotool("key", "--window", form, "Return")
            wait_for(lambda: (title_position(form) or first_stop)[0] <= first_stop[0] - 4 * 8, 10)
            screen.xdotool("key", "--window", form, "Escape")
            stopped_title(form)
            drawn, frame = stopped_exactly(form, frames, label, shots, "restarted")

            # A click on an opaque pixel of the walker goes to the window beneath.
            key = frame[SPRITE_H - 1][0]
            fx, fy = next((x, y) for y in range(20, SPRITE_H) for x in range(SPRITE_W) if frame[y][x] != key)
            title = screen.window_name(form)
            screen.xdotool("mousemove", str(drawn[0] + fx), str(drawn[1] + fy), "click", "1")
            clicked = read_line(pattern, 5)
            want = f"click {drawn[0] + fx - PATTERN[0]} {drawn[1] + fy - PATTERN[1]}"
            check(clicked == want, f"{label}: a click on the walker reaches the window beneath: {clicked!r}")
            screen.xdotool("mousemove", *map(str, BELOW))
            check(screen.window_name(form) == title, f"{label}: and nothing else comes of it")

            # Another program's window opens over the walker, then is raised again: the walker stays on top.
            bounds = (drawn[0] - 30, drawn[1] - 25, 140, 120)
            cover = start_pattern(args.client, display, bounds, normal=True)

            def covered(x, y):
                return screen.unique_pattern(x - bounds[0], y - bounds[1])

            for what in ("opened", "raised"):
                if what == "raised":
                    screen.xdotool("windowraise", cover.window)
                wait_for(lambda: wrong_in(screen.capture(), bounds, covered, drawn, frame, limit=0) == 0, 5)
                shot = screen.capture()
                check(wrong_in(shot, bounds, covered, drawn, frame) == 0,
                      f"{label}: a window {what} over the walker has the walker on top, exactly")
            if shots:
                screen.save_png(os.path.join(shots, f"x11-window-{label}-over-another.png"))
            stop(cover)
            cover = None
            wait_for(lambda: wrong_pixels(screen.capture(), drawn, frame, limit=0) == 0, 5)
            check(wrong_pixels(screen.capture(), drawn, frame) == 0,
                  f"{label}: that window gone, the pattern and the walker show as before")

            code = e2e.close_politely(args, display, form, walker)
            check(code == 0, f"{label}: asked to close, the program ends with exit code 0 (got {code})")
            wait_for(lambda: not sprite_windows() and wrong_pixels(screen.capture(), limit=0) == 0, 5)
            check(wrong_pixels(screen.capture()) == 0 and not sprite_windows(),
                  f"{label}: closing took the window away: the pattern window is whole and intact")
            if shots:
                screen.save_png(os.path.join(shots, f"x11-window-{label}-closed.png"))
    finally:
        for process in (walker, cover):
            if process:
                stop(process)
        stop(pattern)


def minimised_and_side_by_side(args, display):
    """Under openbox: minimised, the walker walks on; a second walker runs beside the first, each with
    a window of its own, since no walker holds the screen."""
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home)
        manager, managed = e2e.start_openbox(env)
        walkers = []
        try:
            check(managed, "openbox manages the screen")
            screen.xdotool("mousemove", *map(str, BELOW))
            walkers.append(subprocess.Popen([args.walker], env=walker_environment(display), stderr=subprocess.PIPE,
                                            text=True))
            form = screen.find_window("Form1")
            wait_for(lambda: e2e.atoms(form, "_NET_WM_ALLOWED_ACTIONS"), 20)
            screen.xdotool("key", "--window", form, "Return")
            wait_for(lambda: shown_sprites() and title_position(form), 5)
            screen.xdotool("windowminimize", form)
            iconic = wait_for(lambda: "Iconic" in subprocess.run(["xprop", "-id", form, "WM_STATE"],
                                                                 capture_output=True, text=True).stdout, 5)
            before, title = list(sprite_windows().values()), screen.window_name(form)
            wait_for(lambda: len(before) == 1 and any(x < before[0][0] - 20 for x, _, _ in sprite_windows().values()),
                     5)
            after = list(sprite_windows().values())
            check(iconic and len(before) == 1 and len(after) == 1 and after[0][2] and after[0][0] < before[0][0] - 20
                  and screen.window_name(form) != title,
                  f"minimised, the walker walks on in its window: {before} to {after}")

            walkers.append(subprocess.Popen([args.walker], env=walker_environment(display), stderr=subprocess.PIPE,
                                            text=True))
            # The first one's title shows where it walks; the second one's says Form1.
            second = wait_for(lambda: [w for w in subprocess.run(["xdotool", "search", "--name", "^Form1$"],
                                                                 capture_output=True, text=True).stdout.split()
                                       if w != form], 20)
            wait_for(lambda: len(sprite_windows()) == 2, 5)
            check(second and walkers[1].poll() is None and len(sprite_windows()) == 2,
                  f"a second walker runs beside the first, with a window of its own: {second}")
            codes = [e2e.close_politely(args, display, window, walker)
                     for window, walker in zip([form] + (second or []), walkers)]
            check(codes == [0, 0] and not sprite_windows(), f"both close, and take their windows along: {codes}")
        finally:
            for walker in walkers:
                stop(walker)
            stop(manager)


def pattern_rows():
    """What the pattern window shows, row by row as rgb bytes."""
    return screen.pattern_rows(PATTERN[2], PATTERN[3])


def pattern_shown(shot):
    """Whether the pattern window's top row shows on the screen."""
    width, _, rgb = shot
    left, top, pattern_width, _ = PATTERN
    start = (top * width + left) * 3
    return rgb[start:start + pattern_width * 3] == pattern_rows()[0]


def one_frame_and_nothing_else(shot, frames):
    """Over the pattern window in shot: (frame number, its place, pixels wrong for it) for the frame that
    best explains what differs from the pattern, a wrong pixel being one that shows neither the pattern
    nor that frame; None when the pattern shows whole."""
    left, top, pattern_width, height = PATTERN
    differs = screen.pattern_differs(shot, PATTERN)
    if not differs:
        return None
    box_left = min(x for x, _ in differs)
    box_top = min(y for _, y in differs)
    best = None
    for number, frame in enumerate(frames):
        key = frame[SPRITE_H - 1][0]
        opaque = {(x, y): frame[y][x] for y in range(SPRITE_H) for x in range(SPRITE_W) if frame[y][x] != key}
        at = (box_left - min(x for x, _ in opaque), box_top - min(y for _, y in opaque))
        shown = {(at[0] + x, at[1] + y): c for (x, y), c in opaque.items()
                 if left <= at[0] + x < left + pattern_width and top <= at[1] + y < top + height}
        wrong = sum(1 for p, c in differs.items() if shown.get(p) != c)
        wrong += sum(1 for p in shown if p not in differs)
        if best is None or wrong < best[2]:
            best = (number, at, wrong)
    return best


def walk_in_a_window_on_wayland(args, session, frames, shots):
    """The check over the pattern window in a Wayland session: driven by keys and closed by its window
    manager's protocol, as XTest would end this Xwayland; looked at through the compositor."""
    label = session.kind
    pattern = start_pattern(args.client, session.display, PATTERN)
    walker = None
    try:
        check(wait_for(lambda: one_frame_and_nothing_else(session.capture(), frames) is None, 10),
              f"{label}: the pattern window shows whole")
        walker = subprocess.Popen([args.walker], env=session.environment(), stderr=subprocess.PIPE, text=True)
        form = screen.find_window("Form1")
        wait_for(lambda: len(sprite_windows()) == 1, 10)
        made = list(sprite_windows().values())
        check(len(made) == 1 and not made[0][2],
              f"{label}: an override-redirect {SPRITE_W}x{SPRITE_H} window is made, not yet shown: {made}")
        check(not message_boxes(), f"{label}: in its own window the walker will be seen, and nothing is said")
        check(wrong_pixels(session.capture()) == 0, f"{label}: before the start the pattern shows, whole")

        screen.xdotool("key", "--window", form, "Return")
        wait_for(shown_sprites, 5)
        seen = []
        deadline = time.time() + 1.5
        while time.time() < deadline:
            seen.append(one_frame_and_nothing_else(session.capture(), frames))
        whole = [s for s in seen if s and s[2] == 0]
        check(seen and len(whole) == len(seen),
              f"{label}: walking, every screenshot shows one frame whole and nothing beside it "
              f"({len(whole)} of {len(seen)}; frame, place and wrong pixels of each: {seen[:4]}...)")
        screen.xdotool("key", "--window", form, "Escape")
        stopped_title(form)
        stopped_exactly(form, frames, label, shots, "stopped", session, pointer_below=False)

        first_stop = title_position(form) or START
        screen.xdotool("key", "--window", form, "Return")
        wait_for(lambda: (title_position(form) or first_stop)[0] <= first_stop[0] - 4 * 8, 10)
        screen.xdotool("key", "--window", form, "Escape")
        stopped_title(form)
        stopped_exactly(form, frames, label, shots, "restarted", session, pointer_below=False)

        subprocess.run([args.client, "close", form], check=True, env=session.environment())
        try:
            code = walker.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, f"{label}: asked to close, the program ends with exit code 0 (got {code})")
        wait_for(lambda: not sprite_windows() and wrong_pixels(session.capture(), limit=0) == 0, 5)
        check(wrong_pixels(session.capture()) == 0 and not sprite_windows(),
              f"{label}: closing took the window away: the pattern window is whole and intact")
    finally:
        if walker:
            stop(walker)
        stop(pattern)
        # The compositor shows a window of a program that has ended for a moment longer.
        wait_for(lambda: not pattern_shown(session.capture()), 5)


def screen_asked_on_wayland(args, session, frames, shots):
    """--screen in a Wayland session: said once, in one box, and the walker walks in its own window."""
    label = session.kind
    walker = pattern = None
    covers = []
    try:
        walker = subprocess.Popen([args.walker, "--screen"], env=session.environment(), stderr=subprocess.PIPE,
                                  text=True)
        box = screen.find_window("walker")
        form = screen.find_window("Form1")
        check(len(message_boxes()) == 1, f"{label}: --screen, one box says why the walker has its own window")
        if shots:
            # Only for the person looking at the picture: the box painted.
            settled(lambda: hash(session.capture()[2]), 0.3, 5)
            session.save_png(os.path.join(shots, f"x11-window-{label}-screen-asked.png"))
        subprocess.run([args.client, "close", box], check=True, env=session.environment())
        check(wait_for(lambda: not message_boxes(), 5), f"{label}: the box closes")
        # Shown after the box, which the compositor would show beneath it as it is no override-redirect window.
        pattern = start_pattern(args.client, session.display, PATTERN)
        screen.xdotool("key", "--window", form, "Return")
        check(wait_for(shown_sprites, 5), f"{label}: started, the walker shows in a window of its own")
        places = [list(shown_sprites())]
        wait_for(lambda: (title_position(form) or START)[0] <= START[0] - 4 * 8, 10)
        places.append(list(shown_sprites()))
        whole = wait_for(lambda: (one_frame_and_nothing_else(session.capture(), frames) or (0, 0, 1))[2] == 0, 5)
        check(len(places[0]) == 1 and len(places[1]) == 1 and places[1][0][0] <= places[0][0][0] - 4 * 6 and whole,
              f"{label}: and walks there, seen whole: from {places[0]} to {places[1]}")
        screen.xdotool("key", "--window", form, "Escape")
        stopped_title(form)
        check(not message_boxes(), f"{label}: nothing more is said")
        drawn, frame = stopped_exactly(form, frames, label, shots, "screen-asked-stopped", session,
                                       pointer_below=False)

        # Another program's window put over the walker and raised: the walker stays on top. The
        # compositor shows override-redirect windows, the pattern among them, over every other.
        stop(pattern)
        pattern = None
        cover = start_pattern(args.client, session.display, (drawn[0] - 30, drawn[1] - 25, 140, 120), normal=True)
        covers.append(cover)
        screen.xdotool("windowmove", cover.window, str(drawn[0] - 30), str(drawn[1] - 25))
        screen.xdotool("windowraise", cover.window)

        def placed():
            info = subprocess.run(["xwininfo", "-id", cover.window], capture_output=True, text=True).stdout
            x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
            y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
            return x, y

        def covered(x, y):
            at = placed_at
            return screen.unique_pattern(x - at[0], y - at[1])

        # The compositor has the last word on where another program's window goes.
        placed_at = settled(placed, 0.3, 5) or placed()
        bounds = (placed_at[0], placed_at[1], 140, 120)
        key = frame[SPRITE_H - 1][0]
        overlap = sum(1 for y in range(SPRITE_H) for x in range(SPRITE_W) if frame[y][x] != key and
                      bounds[0] <= drawn[0] + x < bounds[0] + bounds[2] and bounds[1] <= drawn[1] + y < bounds[1] + bounds[3])
        wait_for(lambda: wrong_in(session.capture(), bounds, covered, drawn, frame, limit=0) == 0, 5)
        check(overlap > 300 and wrong_in(session.capture(), bounds, covered, drawn, frame) == 0,
              f"{label}: a window raised over the walker ({overlap} of its pixels, at {placed_at}) has the walker "
              "on top, exactly")
        if shots:
            session.save_png(os.path.join(shots, f"x11-window-{label}-over-another.png"))
        subprocess.run([args.client, "close", form], check=True, env=session.environment())
        try:
            code = walker.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0 and not sprite_windows(), f"{label}: closed, it ends with exit code 0 (got {code})")
        wait_for(lambda: wrong_in(session.capture(), bounds, covered, (-SPRITE_W, 0), frame, limit=0) == 0, 5)
        check(wrong_in(session.capture(), bounds, covered, (-SPRITE_W, 0), frame) == 0,
              f"{label}: and nothing of the walker is left on that window")
    finally:
        for process in [walker, pattern] + covers:
            if process:
                stop(process)


def main():
    prepared = e2e.prepare(lambda parser: parser.add_argument("--session", choices=["x11", "weston", "sway"],
                                                              default="x11"))
    if not prepared:
        return 2
    args, display, frames = prepared
    if args.session == "x11":
        walk_in_a_window(args, display, frames, args.shots, compositing=True)
        walk_in_a_window(args, display, frames, args.shots, compositing=False)
        minimised_and_side_by_side(args, display)
    else:
        missing = wayland.missing_tools(args.session)
        if missing:
            print(f"not installed: {' '.join(missing)}; tools/install-deps.sh installs them", file=sys.stderr)
            return 1
        with wayland.Session(args.session) as session:
            walk_in_a_window_on_wayland(args, session, frames, args.shots)
            screen_asked_on_wayland(args, session, frames, args.shots)
    print(f"{len(e2e.passes)} passed, {len(e2e.failures)} failed")
    return 1 if e2e.failures else 0


if __name__ == "__main__":
    sys.exit(main())
