#!/usr/bin/env python3
"""End to end on X11: the built walker drawing on the screen (--screen) on the private X server, over a
patterned window of our own, driven by xdotool and looked at through screenshots. The walker in its
window of its own, the default, is checked by sprite_window_x11.py.

  walker_x11.py --walker PATH --client PATH --frames PATH [--shots DIR]

--client is x11_test_client (the patterned window, a stand-in compositing manager, a polite close),
--frames is frames_ppm (the walk frames exactly as the program holds them). The X server is the one
named in WALKER_TEST_DISPLAY, never the user's own.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import control_window  # noqa: E402
import screen  # noqa: E402
from screen import settled, wait_for  # noqa: E402

SPRITE_W, SPRITE_H = 54, 65
START = (485, 351)              # the walker's place on a 1024 x 768 screen
FORM_AT = control_window.layout()["Form1"][:2]  # where the control window's corner belongs
FORM_GREY = 0xF0F0F0            # the control window's face
PATTERN = (100, 230, 824, 500)  # left, top, width, height: under the walker's way down and left
BELOW = (700, 700)              # the pointer, below the walker all the way
SCREEN = ["--screen"]           # drawn on the screen, which these checks look at

failures = []
passes = []


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what, flush=True)
    (passes if ok else failures).append(what)


def walk_frames(frames_tool, workdir):
    """The four frames as rows of colours; the bottom-left colour of each is its transparent one."""
    path = os.path.join(workdir, "frames.ppm")
    subprocess.run([frames_tool, path], check=True)
    with open(path, "rb") as f:
        width, height, rgb = screen.parse_ppm(f.read())
    frames = []
    for i in range(width // SPRITE_W):
        rows = []
        for y in range(height):
            row = []
            for x in range(i * SPRITE_W, (i + 1) * SPRITE_W):
                j = (y * width + x) * 3
                row.append((rgb[j] << 16) | (rgb[j + 1] << 8) | rgb[j + 2])
            rows.append(row)
        frames.append(rows)
    return frames


def expected_screen(x, y, sprite_at, frame):
    """What the pattern window shows at (x, y) with the walker's picture at sprite_at, or without."""
    background = screen.unique_pattern(x - PATTERN[0], y - PATTERN[1])
    if sprite_at is None:
        return background
    fx, fy = x - sprite_at[0], y - sprite_at[1]
    if 0 <= fx < SPRITE_W and 0 <= fy < SPRITE_H:
        colour = frame[fy][fx]
        return background if colour == frame[SPRITE_H - 1][0] else colour
    return background


def wrong_pixels(shot, sprite_at=None, frame=None, limit=5):
    """Pixels of the pattern window that differ from the pattern, with the walker's picture at sprite_at."""
    left, top, width, height = PATTERN
    wrong = 0
    for y in range(top, top + height):
        for x in range(left, left + width):
            seen = screen.pixel(shot, x, y)
            want = expected_screen(x, y, sprite_at, frame)
            if seen != want:
                wrong += 1
                if wrong <= limit:
                    print(f"      pixel ({x}, {y}) is {seen:06x}, expected {want:06x}")
    return wrong


def wakeups(pid):
    """How often the process has been put on a CPU: its voluntary and involuntary context switches."""
    counts = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, value = line.partition(":")
            counts[name] = value.strip()
    return int(counts["voluntary_ctxt_switches"]) + int(counts["nonvoluntary_ctxt_switches"])


def read_text(path):
    with open(path) as f:
        return f.read().strip()


def position(title):
    m = re.fullmatch(r"\(X:(-?\d+),Y:(-?\d+)\)", title or "")
    return (int(m.group(1)), int(m.group(2))) if m else None


def painted(control):
    """Whether the control window shows its face on the screen."""
    return screen.pixel(screen.capture(), control.client[0] + 1, control.client[1] + 1) == FORM_GREY


def title_position(form):
    return position(screen.window_name(form))


def stopped_title(form):
    """The title once it holds still for three ticks' time, as a stopped walker's does."""
    return settled(lambda: screen.window_name(form), 0.3, 10)


def walker_shown(shot):
    """Whether the walker's picture is on the pattern window: a few hundred pixels of it differ."""
    return wrong_pixels(shot, limit=0) > 300


def window_exists(window):
    return subprocess.run(["xdotool", "getwindowname", window], capture_output=True).returncode == 0


def walker_environment(display):
    env = dict(os.environ, DISPLAY=display)
    # The session is what the test says it is, not what the machine running the test says.
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("XDG_SESSION_TYPE", None)
    return env


def start_pattern(client, display, bounds, compositor=False, normal=False):
    """A patterned window of the test's own (see x11_test_client); its id is the process's window."""
    args = [client, "pattern", *map(str, bounds)] + (["--compositor"] if compositor else []) + \
        (["--normal"] if normal else [])
    process = subprocess.Popen(args, stdout=subprocess.PIPE, env=dict(os.environ, DISPLAY=display), text=True)
    ready = process.stdout.readline().split()
    if not ready or ready[0] != "ready":
        raise AssertionError("the pattern window did not appear")
    process.window = ready[1]
    return process


def stop(process):
    if process.poll() is None:
        process.terminate()
        process.wait(timeout=10)


def close_politely(args, display, form, walker):
    """Asks the control window to close as a window manager does; the program's exit code, or None when it
    is still running after 10 s."""
    subprocess.run([args.client, "close", form], check=True, env=dict(os.environ, DISPLAY=display))
    try:
        return walker.wait(timeout=10)
    except subprocess.TimeoutExpired:
        return None


def walk_stop_and_close(args, display, frames, shots):
    """Start, walk, stop, look; start and stop again by clicks; close politely and look again."""
    pattern = start_pattern(args.client, display, PATTERN)
    walker = None
    try:
        screen.xdotool("mousemove", *map(str, BELOW))
        walker = subprocess.Popen([args.walker, *SCREEN], env=walker_environment(display), stderr=subprocess.PIPE,
                                  text=True)
        form = screen.find_window("Form1")
        check(screen.window_name(form) == "Form1", "the title reads Form1 before the first start")
        control = control_window.ControlWindow(form)
        check(wait_for(lambda: painted(control), 10), "the control window shows")
        shot = screen.capture()
        check(wrong_pixels(shot) == 0, "before the start the pattern window shows its pattern only")
        check(control.client == FORM_AT, f"the control window is at {FORM_AT}: {control.client}")
        if shots:
            subprocess.run(["import", "-window", "root", "-crop", "160x95+190+110", "+repage",
                            os.path.join(shots, "x11-control-window.png")], check=True)

        # Started from the keyboard, so the pointer stays below: every step goes 4 left and 2 down.
        # Stopped once the title shows five ticks.
        screen.xdotool("key", "--window", form, "Return")
        wait_for(lambda: (title_position(form) or START)[0] <= START[0] - 4 * 5, 10)
        screen.xdotool("key", "--window", form, "Escape")
        title = stopped_title(form)
        xprop = subprocess.run(["xprop", "-id", form, "_NET_WM_NAME"], capture_output=True, text=True).stdout
        check(f'"{title}"' in xprop, f"xprop reads the same title as xdotool: {xprop.strip()}")
        at = position(title)
        check(at is not None, f"after ticks the title shows the position: {title!r}")
        ticks = (START[0] - at[0]) // 4
        check(ticks >= 5 and START[0] - at[0] == 4 * ticks, f"{ticks} ticks before the stop, 4 pixels each")
        check(at[1] == START[1] + 2 * ticks, f"the walker went 2 down on each tick, toward the pointer: {at}")
        # The title names the next place; the picture stands one step back, showing frame ticks mod 4.
        drawn = (at[0] + 4, at[1] - 2)
        shot = screen.capture()
        check(wrong_pixels(shot, drawn, frames[ticks % 4]) == 0,
              f"stopped, the picture of frame {ticks % 4} stands at {drawn} and nothing else has changed")
        if shots:
            screen.save_png(os.path.join(shots, "x11-walker-stopped.png"))
        time.sleep(0.5)
        check(screen.window_name(form) == title, "stopped, the title stays")

        # The faces the button's new caption was drawn with are let go 2 s after it, in one wake-up.
        time.sleep(2.0)
        before = wakeups(walker.pid)
        time.sleep(3.0)
        stopped = wakeups(walker.pid) - before
        print(f"      wake-ups while stopped: {stopped} in 3.0 s")
        check(stopped == 0, "stopped, the program does not wake up at all")

        # Start and stop by clicks; the pointer goes back below between them.
        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1")
        screen.xdotool("mousemove", *map(str, BELOW))
        check(wait_for(lambda: screen.window_name(form) != title, 5), "a click starts it")
        before = wakeups(walker.pid)
        time.sleep(2.0)
        running = (wakeups(walker.pid) - before) / 2.0
        print(f"      wake-ups while running: {running:.1f} per second (10 ticks a second)")
        check(5 <= running <= 100, "running, the program wakes up about as often as it ticks, no busy loop")
        moved = position(screen.window_name(form))
        check(moved is not None and moved[0] < at[0] - 40, f"started by a click, it walked on from {at} to {moved}")
        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1")
        title = stopped_title(form)
        time.sleep(0.4)
        check(title is not None and screen.window_name(form) == title, "stopped by a click, the title stays")
        shot = screen.capture()
        left = wrong_pixels(shot, limit=0)
        check(300 < left <= SPRITE_W * SPRITE_H, f"stopped by a click, the picture stays ({left} pixels differ)")

        code = close_politely(args, display, form, walker)
        check(code == 0, f"asked to close, the program ends with exit code 0 (got {code})")
        check(wait_for(lambda: wrong_pixels(screen.capture(), limit=0) == 0, 5) or wrong_pixels(screen.capture()) == 0,
              "closing wiped the picture: the pattern window is whole again")
        check(not window_exists(form), "the control window is gone")
        if shots:
            screen.save_png(os.path.join(shots, "x11-after-close.png"))
    finally:
        if walker:
            stop(walker)
        stop(pattern)


def manual_signals(path):
    """The signals the manual page's EXIT STATUS names for 128 + n."""
    source = open(path).read()
    entry = re.search(r"^\.TP\n\.B 128 \+ n\n(.*?)^\.(?:TP|SH)", source, re.M | re.S)
    return re.findall(r"\bSIG[A-Z]+\b", entry.group(1)) if entry else []


def signals(args, display, shots):
    """The signals the manual page names (SIGTERM, SIGINT and SIGHUP) end the program as a close does:
    the walker wiped, then 128 + n."""
    named = manual_signals(args.manual) if args.manual else []
    check(named == ["SIGTERM", "SIGINT", "SIGHUP"], f"the manual page names the signals that close the program ({named})")
    pattern = start_pattern(args.client, display, PATTERN)
    try:
        for name, number in ((name, getattr(signal, name)) for name in named):
            screen.xdotool("mousemove", *map(str, BELOW))
            walker = subprocess.Popen([args.walker, *SCREEN], env=walker_environment(display), stderr=subprocess.PIPE,
                                      text=True)
            try:
                form = screen.find_window("Form1")
                wait_for(lambda: painted(control_window.ControlWindow(form)), 10)
                screen.xdotool("key", "--window", form, "Return")
                wait_for(lambda: walker_shown(screen.capture()), 5)
                shown = wrong_pixels(screen.capture(), limit=0)
                walker.send_signal(number)
                try:
                    code = walker.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    code = None
                check(code == 128 + number, f"{name} ends the program with exit status {128 + number} (got {code})")
                wait_for(lambda: wrong_pixels(screen.capture(), limit=0) == 0, 5)
                left = wrong_pixels(screen.capture())
                check(shown > 300 and left == 0,
                      f"{name} wiped the walker as a close does ({shown} pixels of it before, {left} after)")
                if shots and number == signal.SIGINT:
                    screen.save_png(os.path.join(shots, "x11-after-sigint.png"))
            finally:
                stop(walker)
    finally:
        stop(pattern)


def run_second_walker(args, display):
    """Runs another walker on the screen; its exit code, or None when it is still running after 10 s."""
    try:
        return subprocess.run([args.walker, *SCREEN], env=walker_environment(display), capture_output=True,
                              timeout=10).returncode
    except subprocess.TimeoutExpired:
        return None


def active_window():
    out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True, text=True).stdout
    found = re.findall(r"0x[0-9a-f]+", out)
    return int(found[0], 16) if found else None


def second_instance(args, display, shots):
    """A second walker on the screen brings the running one's control window to the front and ends."""
    first = subprocess.Popen([args.walker, *SCREEN], env=walker_environment(display), stderr=subprocess.PIPE,
                             text=True)
    cover = None
    try:
        form = screen.find_window("Form1")
        control = control_window.ControlWindow(form)
        wait_for(lambda: painted(control), 10)
        cover = start_pattern(args.client, display, (150, 90, 300, 200))
        check(wait_for(lambda: not painted(control), 5), "another window covers the control window")
        code = run_second_walker(args, display)
        check(code == 0, f"the second walker ends at once, with exit code 0 (got {code})")
        check(wait_for(lambda: painted(control), 5), "the running walker's window is in front")
        found = subprocess.run(["xdotool", "search", "--name", "^Form1$"], capture_output=True, text=True).stdout
        check(found.split() == [form] and first.poll() is None,
              f"one control window, the first one's, which runs on: {found.split()}")
        if shots:
            screen.save_png(os.path.join(shots, "x11-second-instance.png"))
    finally:
        stop(first)
        if cover:
            stop(cover)


def pointer_on_another_screen(args, display):
    """With the pointer on another screen of the display the walker walks straight; back, it follows."""
    screen.xdotool("mousemove", *map(str, BELOW))
    walker = subprocess.Popen([args.walker, *SCREEN], env=walker_environment(display), stderr=subprocess.PIPE,
                              text=True)
    try:
        form = screen.find_window("Form1")
        wait_for(lambda: painted(control_window.ControlWindow(form)), 10)
        screen.xdotool("key", "--window", form, "Return")
        wait_for(lambda: screen.window_name(form) != "Form1", 5)
        screen.xdotool("mousemove", "--screen", "1", "10", "10")
        # Two steps on, the walker has seen the pointer gone.
        first = title_position(form)
        wait_for(lambda: title_position(form) not in (None, first), 5)
        second = title_position(form)
        wait_for(lambda: title_position(form) not in (None, second), 5)
        before = position(screen.window_name(form))
        time.sleep(2.0)
        after = position(screen.window_name(form))
        check(before and after and after[0] < before[0] - 40 and after[1] == before[1],
              f"the pointer on screen 1, the walker went straight left: {before} to {after}")
        screen.xdotool("mousemove", "--screen", "0", *map(str, BELOW))
        wait_for(lambda: after is not None and (title_position(form) or (0, 0))[1] > after[1] + 10, 5)
        back = position(screen.window_name(form))
        check(back and back[1] > after[1] + 10, f"the pointer back below it, it follows again: {after} to {back}")
        screen.xdotool("key", "--window", form, "Escape")
    finally:
        stop(walker)


def compositor_warning(args, display, shots):
    """A compositing manager owns the screen: drawing on it, the program says once that the walker will
    not be seen; in its own window, the default, it says nothing."""
    owner = start_pattern(args.client, display, (700, 20, 200, 60), compositor=True)
    walker = None
    try:
        walker = subprocess.Popen([args.walker, *SCREEN], env=walker_environment(display), stderr=subprocess.PIPE,
                                  text=True)
        box = screen.find_window("walker")
        form = screen.find_window("Form1")
        if shots:
            # Only for the person looking at the picture: a moment for the message to paint.
            time.sleep(0.3)
            screen.save_png(os.path.join(shots, "x11-compositor-warning.png"))
        check(form is not None, "the control window is there behind the message")
        # The box goes on the key's press, so xdotool's release may find no window: its status says nothing.
        subprocess.run(["xdotool", "key", "--window", box, "Return"], capture_output=True)
        check(wait_for(lambda: not window_exists(box), 5), "Enter closes the message")
        check(walker.poll() is None, "the program runs on after the message")
        # Destroyed by someone else, the control window closes the program as a close would.
        screen.xdotool("windowclose", form)
        try:
            code = walker.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, f"with its window destroyed the program ends with exit code 0 (got {code})")

        walker = subprocess.Popen([args.walker], env=walker_environment(display), stderr=subprocess.PIPE, text=True)
        form = screen.find_window("Form1")
        time.sleep(1.0)
        boxes = subprocess.run(["xdotool", "search", "--name", "^walker$"], capture_output=True, text=True).stdout
        check(not boxes.split(), "in a window of its own the walker is seen there, and the program says nothing")
        check(close_politely(args, display, form, walker) == 0, "and it closes as ever")
    finally:
        if walker:
            stop(walker)
        stop(owner)


def differing_pixels(shot, other):
    """How many pixels of two screenshots of the same screen differ."""
    _, _, a = shot
    _, _, b = other
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]) if a != b else 0


def under_picom_with_damage(args, display, shots):
    """picom repainting only what it is told has changed, as it does unless told otherwise: drawing on the
    screen, the program says once, in one box, what may come of it; closed while walking, it leaves not
    one pixel of the walker anywhere on the screen."""
    picom = subprocess.Popen(["picom", "--backend", "xrender", "--config", "/dev/null"],
                             env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    pattern = walker = None
    try:
        check(wait_for(lambda: screen.selection_owned("_NET_WM_CM_S0"), 10), "picom claims the screen")
        pattern = start_pattern(args.client, display, PATTERN)
        wait_for(lambda: wrong_pixels(screen.capture(), limit=0) == 0, 10)
        before = settled(screen.capture, 0.3, 10)
        walker = subprocess.Popen([args.walker, *SCREEN], env=walker_environment(display), stderr=subprocess.PIPE,
                                  text=True)
        box = screen.find_window("walker")
        form = screen.find_window("Form1")
        boxes = subprocess.run(["xdotool", "search", "--name", "^walker$"], capture_output=True, text=True).stdout
        check(len(boxes.split()) == 1, "picom running, one box says what may come of drawing on the screen")
        # The box goes on the key's press, so xdotool's release may find no window: its status says nothing.
        subprocess.run(["xdotool", "key", "--window", box, "Return"], capture_output=True)
        wait_for(lambda: not window_exists(box), 5)
        screen.xdotool("key", "--window", form, "Return")
        check(wait_for(lambda: walker_shown(screen.capture()), 5), "the walker drawn on the screen is seen under picom")
        wait_for(lambda: (title_position(form) or START)[0] <= START[0] - 4 * 10, 10)
        boxes = subprocess.run(["xdotool", "search", "--name", "^walker$"], capture_output=True, text=True).stdout
        check(not boxes.split(), "walking, nothing more is said")
        code = close_politely(args, display, form, walker)
        check(code == 0, f"closed while walking, the program ends with exit code 0 (got {code})")
        wait_for(lambda: differing_pixels(screen.capture(), before) == 0, 5)
        left = differing_pixels(screen.capture(), before)
        check(before is not None and left == 0, f"and leaves nothing of the walker anywhere ({left} pixels differ)")
        if shots:
            screen.save_png(os.path.join(shots, "x11-picom-damage-closed.png"))
    finally:
        for process in (walker, pattern, picom):
            if process:
                stop(process)
        wait_for(lambda: not screen.selection_owned("_NET_WM_CM_S0"), 10)


def atoms(window, name):
    out = subprocess.run(["xprop", "-id", window, name], capture_output=True, text=True).stdout
    return set(a.strip() for a in out.partition("=")[2].split(",") if a.strip())


def managed_windows():
    """The windows in the window manager's client list."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True).stdout
    return re.findall(r"0x[0-9a-f]+", out.partition("#")[2])


def window_manager_announced():
    """Whether a window manager has put its check window on the root, as it does once it runs."""
    out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout
    return "window id" in out


def start_openbox(env):
    """openbox on the display of env, once it manages the screen; the process, and whether it does."""
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    # A manager still starting up drops the windows mapped meanwhile: it is ready once it has
    # announced itself on the root and taken a probe window into its client list. A probe
    # mapped in the moment between the two is missed, so a probe not taken is tried again.
    announced = wait_for(lambda: window_manager_announced(), 60)
    managed = []
    for _ in range(6):
        if not announced:
            break
        probe = subprocess.Popen(["xmessage", "-title", "walker test probe", "probe"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        managed = wait_for(lambda: managed_windows(), 10)
        stop(probe)
        wait_for(lambda: not managed_windows(), 10)
        if managed:
            break
    return manager, bool(managed)


def under_a_window_manager(args, display, shots):
    """Under a real window manager the window keeps its place and size and offers no maximize or resize."""
    with tempfile.TemporaryDirectory() as home:
        # The window manager's settings and caches stay out of the user's home.
        env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home)
        manager, managed = start_openbox(env)
        walker = None
        try:
            check(managed, "openbox manages the screen")
            walker = subprocess.Popen([args.walker, *SCREEN], env=walker_environment(display), stderr=subprocess.PIPE,
                                      text=True)
            form = screen.find_window("Form1")
            # A manager with caches still to fill can take some seconds to put up its frame.
            allowed = wait_for(lambda: atoms(form, "_NET_WM_ALLOWED_ACTIONS"), 20)
            offered = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"}
            check(allowed and not (allowed & offered), f"no maximize or resize is offered: {sorted(allowed)}")
            check({"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"} <= allowed,
                  "moving, minimizing and closing are")
            def frame_extents():
                out = subprocess.run(["xprop", "-id", form, "_NET_FRAME_EXTENTS"], capture_output=True,
                                     text=True).stdout.partition("=")[2]
                values = [int(v) for v in out.split(",") if v.strip()]
                # The manager may set zeros first, then the frame it has made.
                return values if len(values) == 4 and any(values) else None
            left, _, top, _ = wait_for(frame_extents, 20) or (0, 0, 0, 0)
            # xwininfo, since xdotool's geometry counts the frame in once more; read once the manager
            # has stopped moving the window.
            info = settled(lambda: subprocess.run(["xwininfo", "-id", form], capture_output=True, text=True).stdout,
                           0.2, 10) or ""
            place = re.search(r"Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+)", info)
            size = re.search(r"Width: (\d+)\s+Height: (\d+)", info)
            frame = (int(place.group(1)) - left, int(place.group(2)) - top) if place else None
            check(frame == (197, 117), f"the frame's corner is at (197, 117), as on Windows: {frame}")
            check(size and (int(size.group(1)), int(size.group(2))) == (146, 79), "the client area is 146 x 79")
            if shots:
                time.sleep(0.3)
                subprocess.run(["import", "-window", "root", "-crop", "170x120+180+100", "+repage",
                                os.path.join(shots, "x11-under-openbox.png")], check=True)
            # Another program's window takes the focus; a second walker gives it back to the first.
            other = subprocess.Popen(["xmessage", "-title", "walker test other", "other"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_for(lambda: active_window() not in (None, 0, int(form)), 10)
                before = active_window()
                code = run_second_walker(args, display)
                activated = wait_for(lambda: active_window() == int(form), 5)
                check(code == 0 and activated and before != int(form),
                      f"a second walker activates the first one's window through the manager and ends ({code})")
            finally:
                stop(other)
            subprocess.run([args.client, "close", form], check=True, env=dict(os.environ, DISPLAY=display))
            check(walker.wait(timeout=10) == 0, "closed through the window manager's protocol, it ends")
        finally:
            if walker:
                stop(walker)
            stop(manager)


def lost_display(args):
    """The X server goes away under the program: a clear message on stderr and exit code 1."""
    session = tempfile.mkdtemp()
    with open(os.path.join(session, "display"), "w+") as number, open(os.path.join(session, "log"), "w") as log:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(number.fileno()), "-screen", "0", "640x480x24",
                                   "-nolisten", "tcp", "-noreset"], pass_fds=[number.fileno()], stdout=log,
                                  stderr=log)
        walker = None
        try:
            display = ":" + wait_for(lambda: read_text(number.name), 10)
            walker = subprocess.Popen([args.walker, *SCREEN], env=walker_environment(display), stderr=subprocess.PIPE,
                                      text=True)
            found = wait_for(lambda: subprocess.run(["xdotool", "search", "--name", "^Form1$"],
                                                    env=dict(os.environ, DISPLAY=display),
                                                    capture_output=True).returncode == 0, 20)
            check(found, f"the program came up on a second server {display}")
            server.terminate()
            server.wait(timeout=10)
            try:
                _, err = walker.communicate(timeout=10)
                code = walker.returncode
            except subprocess.TimeoutExpired:
                err, code = "", None
            check(code == 1, f"the display lost, the program ends with exit code 1 (got {code})")
            check("connection to the X display" in err, f"and says why on stderr: {err.strip()!r}")
        finally:
            if walker:
                stop(walker)
            stop(server)


def prepare(more_arguments=None):
    """The command line, the private display (every tool run works on it) and the walk frames; None when
    no private display is named. more_arguments(parser) adds a script's own options."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--walker", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--frames", required=True)
    parser.add_argument("--shots")
    parser.add_argument("--manual", help="the manual page, whose signals the signal checks send")
    if more_arguments:
        more_arguments(parser)
    args = parser.parse_args()
    display = os.environ.get("WALKER_TEST_DISPLAY")
    if not display:
        print("WALKER_TEST_DISPLAY is not set: run this through tools/x11-session.sh", file=sys.stderr)
        return None
    os.environ["DISPLAY"] = display
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    with tempfile.TemporaryDirectory() as workdir:
        frames = walk_frames(args.frames, workdir)
    return args, display, frames


def main():
    prepared = prepare()
    if not prepared:
        return 2
    args, display, frames = prepared
    walk_stop_and_close(args, display, frames, args.shots)
    signals(args, display, args.shots)
    second_instance(args, display, args.shots)
    pointer_on_another_screen(args, display)
    compositor_warning(args, display, args.shots)
    under_picom_with_damage(args, display, args.shots)
    under_a_window_manager(args, display, args.shots)
    lost_display(args)
    print(f"{len(passes)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
