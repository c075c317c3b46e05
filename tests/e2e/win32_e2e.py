"""End to end: walker.exe in a Wine virtual desktop, driven with xdotool and checked on screenshots.

Run inside tools/wine-session.sh:  win32_e2e.py WALKER_EXE PATTERN_EXE OUT_DIR FRAMES_EXE
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import control_window  # noqa: E402
import screen  # noqa: E402
from screen import settled, wait_for  # noqa: E402

PATTERN = (100, 380, 600, 580)              # the test's own window, under the walker's path
SPRITE_W = 54
START_X = 485                               # where the walker starts on a 1024 x 768 screen
FORM_GREY = 0xF0F0F0                        # the control window's face
FAILURES = []


def check(ok, message):
    print(("ok   " if ok else "FAIL ") + message, flush=True)
    if not ok:
        FAILURES.append(message)


def inside(rect, x, y):
    return rect[0] <= x < rect[2] and rect[1] <= y < rect[3]


def expected_background(desktop, x, y, window=PATTERN):
    if window and inside(window, x, y):
        return screen.unique_pattern(x - window[0], y - window[1])
    return desktop(x, y) if callable(desktop) else desktop


def stray_pixels(shot, desktop, allowed, control, window=PATTERN):
    """Pixels outside the control window (its frame, control) and outside `allowed` that differ from
    what lies beneath: the test's own window where it is, else the desktop, one colour or a pattern."""
    width, height, _ = shot
    stray = []
    for y in range(0, height):
        for x in range(0, width):
            if inside(control, x, y) or (allowed and inside(allowed, x, y)):
                continue
            if screen.pixel(shot, x, y) != expected_background(desktop, x, y, window):
                stray.append((x, y))
    return stray


def painted(control, shot=None):
    """Whether the control window shows its face on the screen."""
    return screen.pixel(shot or screen.capture(), control.client[0] + 1, control.client[1] + 1) == FORM_GREY


def pattern_painted(shot):
    """Whether the test's own window shows its pattern in its bottom corners, away from the walker's way."""
    left, top, right, bottom = PATTERN
    return all(screen.pixel(shot, x, bottom - 1) == screen.unique_pattern(x - left, bottom - 1 - top)
               for x in (left, right - 1))


def stopped_title(read):
    """The title once it holds still for three ticks' time, as a stopped walker's does; None if it never does."""
    return settled(read, 0.3, 10)


def walked(read, since_x, pixels):
    """Waits until the title shows the walker at least `pixels` left of since_x; whether it did."""
    return wait_for(lambda: (position(read()) or (since_x, 0))[0] <= since_x - pixels, 15)


def no_stray(desktop, control, window=PATTERN):
    """Waits until nothing of the walker is left on the screen; whether that came."""
    return wait_for(lambda: not stray_pixels(screen.capture(), desktop, None, control.frame, window), 10)


def sprite_pixels(shot, desktop, rect):
    count = 0
    for y in range(max(rect[1], 0), min(rect[3], 768)):
        for x in range(max(rect[0], 0), min(rect[2], 1024)):
            if screen.pixel(shot, x, y) != expected_background(desktop, x, y):
                count += 1
    return count


def walk_stop_close(walker_exe, pattern_exe, out):
    """Start, walk over the test's own window, stop and look, close and look again."""
    pattern = subprocess.Popen(["wine", pattern_exe, str(PATTERN[0]), str(PATTERN[1]),
                                str(PATTERN[2] - PATTERN[0]), str(PATTERN[3] - PATTERN[1])])
    screen.find_window("walker test pattern")
    screen.xdotool("mousemove", "900", "351")
    walker = subprocess.Popen(["wine", walker_exe])
    try:
        form = screen.find_window("Form1")
        control = control_window.ControlWindow(form)
        wait_for(lambda: (lambda shot: painted(control, shot) and pattern_painted(shot))(screen.capture()), 10)
        shot = screen.capture()
        desktop = screen.pixel(shot, 1020, 5)
        check(screen.window_name(form) == "Form1", "the title reads Form1 before the first tick")
        check(not stray_pixels(shot, desktop, None, control.frame), "nothing of the walker is drawn before Start")
        screen.save_png(os.path.join(out, "win32-created.png"))

        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1", "mousemove", "900", "351")
        walked(lambda: screen.window_name(form), START_X, 4 * 10)
        screen.save_png(os.path.join(out, "win32-running.png"))
        running = screen.window_name(form)
        check(re.fullmatch(r"\(X:-?\d+,Y:-?\d+\)", running) is not None, f"running, the title shows {running}")
        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1")
        title = stopped_title(lambda: screen.window_name(form))
        x, y = position(title) or (START_X, 0)
        check(x < START_X - 4 * 8, f"stopped after some ticks at {title}")
        # The last picture is one step back: 4 to the right, up to 2 up or down.
        drawn = (x + 4, y - 2, x + 4 + 54, y + 2 + 65)
        stopped = screen.capture()
        screen.save_png(os.path.join(out, "win32-stopped.png"))
        stray = stray_pixels(stopped, desktop, drawn, control.frame)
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
        no_stray(desktop, control)
        closed = screen.capture()
        screen.save_png(os.path.join(out, "win32-closed.png"))
        stray = stray_pixels(closed, desktop, None, control.frame)
        check(not stray, f"closing wipes the walker ({len(stray)} stray pixels)")
    finally:
        if walker.poll() is None:
            walker.kill()
        pattern.kill()
        pattern.wait()


def ends_at(process, timeout):
    """The process's exit code, or None when it is still running after timeout seconds."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def second_instance(walker_exe, pattern_exe, out):
    """A second walker on the desktop brings the running one's control window to the front and ends."""
    first = subprocess.Popen(["wine", walker_exe])
    cover = second = None
    try:
        form = screen.find_window("Form1")
        control = control_window.ControlWindow(form)
        wait_for(lambda: painted(control), 10)
        cover = subprocess.Popen(["wine", pattern_exe, "150", "90", "300", "200"])
        screen.find_window("walker test pattern")
        check(wait_for(lambda: not painted(control), 10), "another program's window covers the control window")
        second = subprocess.Popen(["wine", walker_exe])
        code = ends_at(second, 15)
        check(code == 0, f"a second walker ends at once, with exit code 0 (got {code})")
        check(wait_for(lambda: painted(control), 10), "the running walker's control window is in front")
        screen.save_png(os.path.join(out, "win32-second-instance.png"))
        found = subprocess.run(["xdotool", "search", "--name", "^Form1$"], capture_output=True, text=True).stdout
        check(found.split() == [form] and first.poll() is None,
              f"one control window, the first one's, which runs on ({found.split()})")
        screen.xdotool("mousemove", *map(str, control.close_button), "click", "1")
        code = ends_at(first, 15)
        check(code == 0, f"the first walker closes as usual ({code})")
    finally:
        for process in (first, second, cover):
            if process and process.poll() is None:
                process.kill()
                process.wait()


def end_of_session(walker_exe, out):
    """Ending the session closes the walker as a close does: the picture is wiped and the program ends."""
    screen.xdotool("mousemove", "900", "351")
    walker = subprocess.Popen(["wine", walker_exe])
    try:
        control = control_window.ControlWindow(screen.find_window("Form1"))
        wait_for(lambda: painted(control), 10)
        desktop = screen.pixel(screen.capture(), 1020, 5)
        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1", "mousemove", "900", "351")
        wait_for(lambda: len(stray_pixels(screen.capture(), desktop, None, control.frame, window=None)) > 600, 10)
        shown = len(stray_pixels(screen.capture(), desktop, None, control.frame, window=None))
        subprocess.run(["wine", "wineboot", "--end-session"], check=True, timeout=60)
        code = ends_at(walker, 15)
        check(code == 0, f"ending the session ends the program (exit code {code})")
        no_stray(desktop, control, window=None)
        screen.save_png(os.path.join(out, "win32-session-ended.png"))
        stray = stray_pixels(screen.capture(), desktop, None, control.frame, window=None)
        check(shown > 600 and not stray,
              f"ending the session wiped the walker ({shown} pixels of it before, {len(stray)} after)")
    finally:
        if walker.poll() is None:
            walker.kill()
            walker.wait()


def wallpaper_pattern(x, y):
    """The desktop's wallpaper in the wallpaper check: unlike the test window's pattern at every pixel."""
    return screen.unique_pattern(x, y) ^ 0xFFFFFF


def write_wallpaper(path, width=1024, height=768):
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray(width * 3)
        for x in range(width):
            c = wallpaper_pattern(x, y)
            row[3 * x:3 * x + 3] = bytes((c & 0xFF, (c >> 8) & 0xFF, c >> 16))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def walk_frames(frames_exe, workdir):
    """The four frames' opaque pixels as (dx, dy, colour), as the program holds them."""
    path = os.path.join(workdir, "frames.ppm")
    subprocess.run(["wine", frames_exe, path], check=True, timeout=60)
    with open(path, "rb") as f:
        width, height, rgb = screen.parse_ppm(f.read())
    shot = (width, height, rgb)
    frames = []
    for i in range(width // SPRITE_W):
        key = screen.pixel(shot, i * SPRITE_W, height - 1)
        frames.append([(x, y, c) for y in range(height) for x in range(SPRITE_W)
                       for c in [screen.pixel(shot, i * SPRITE_W + x, y)] if c != key])
    return frames


def wrong_pixels_around_walker(shot, region, background, frames, previous=True):
    """Pixels of the region that are neither background(x, y) nor part of a picture of the walker: the
    picture of one frame at one place, and (with previous) the rest of the picture of the tick before
    (the frame before, one step back), which the desktop may not have repainted yet. Also where the
    picture stands and which frame it is."""
    left, top, width, height = region
    rgb = shot[2]
    foreign = {}
    for y in range(height):
        for x in range(width):
            i = (y * width + x) * 3
            c = (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]
            if c != background(left + x, top + y):
                foreign[(left + x, top + y)] = c
    if not foreign:
        return 0, None

    def explained(at, f, among):
        return {(at[0] + dx, at[1] + dy) for dx, dy, c in frames[f] if among.get((at[0] + dx, at[1] + dy)) == c}

    low_x = min(p[0] for p in foreign)
    low_y = min(p[1] for p in foreign)
    best, placed = set(), None
    for f, frame in enumerate(frames):
        fx = min(p[0] for p in frame)
        fy = min(p[1] for p in frame)
        for i in range(-2, 3):
            for j in range(-2, 5):
                at = (low_x - fx + i, low_y - fy + j)
                got = explained(at, f, foreign)
                if len(got) > len(best):
                    best, placed = got, (at, f)
    if not placed:
        return len(foreign), None
    rest = {p: c for p, c in foreign.items() if p not in best}
    (ax, ay), f = placed
    if not previous:
        return len(rest), placed
    before = max((explained((ax + 4, ay + s), (f - 1) % len(frames), rest) for s in (-2, 0, 2)), key=len)
    return len(rest) - len(before), placed


def over_the_wallpaper(walker_exe, pattern_exe, frames_exe, out):
    """In a desktop of its own with a wallpaper that the desktop repaints exactly, a window of another
    program opens under the walking sprite; the walker is stopped on it, the window closes and takes the
    frozen picture with it, and the walker starts again. Every screen seen meanwhile must be the
    background with the walker's own picture on it, and not one pixel else."""
    with tempfile.TemporaryDirectory() as workdir:
        frames = walk_frames(frames_exe, workdir)
    write_wallpaper(os.path.join(os.environ["WINEPREFIX"], "drive_c", "walker-wallpaper.bmp"))
    key = r"HKCU\Control Panel\Desktop"

    def forget_wallpaper():
        for value in ("Wallpaper", "TileWallpaper"):
            subprocess.run(["wine", "reg", "delete", key, "/v", value, "/f"], capture_output=True)

    subprocess.run(["wine", "reg", "add", key, "/v", "Wallpaper", "/d", r"C:\walker-wallpaper.bmp", "/f"],
                   check=True, capture_output=True)
    subprocess.run(["wine", "reg", "add", key, "/v", "TileWallpaper", "/d", "0", "/f"], check=True,
                   capture_output=True)
    fast = screen.FastScreen()
    desktop = subprocess.Popen(["wine", "explorer", "/desktop=Wallpaper,1024x768", walker_exe])
    try:
        form = screen.find_window("Form1")
        control = control_window.ControlWindow(form)
        # A desktop reads its wallpaper when it starts, so the prefix's other desktops stay plain.
        forget_wallpaper()
        wait_for(lambda: not stray_pixels(fast.grab(0, 0, 1024, 768), wallpaper_pattern, None, control.frame,
                                          window=None), 10)
        seen = len(stray_pixels(fast.grab(0, 0, 1024, 768), wallpaper_pattern, None, control.frame, window=None))
        check(seen == 0, f"the desktop shows the wallpaper pixel for pixel ({seen} pixels differ)")
        screen.xdotool("mousemove", "900", "380")
        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1", "mousemove", "900", "380")
        walked(lambda: fast.title(form), START_X, 4 * 5)
        x, y = position(fast.title(form)) or (START_X, 351)
        # Reaching far to the left of the walker, so that the walker is still over it when Stop comes
        # however long the other program takes to start on a busy machine.
        window = (x - 200, y - 40, 340, 160)
        subprocess.Popen(["wine", "explorer", "/desktop=Wallpaper,1024x768", pattern_exe, *map(str, window)]).wait()
        screen.find_window("walker test pattern")
        region = (window[0] - 100, window[1] - 40, window[2] + 120, window[3] + 80)

        def window_painted():
            # The window's right-hand corners, which the walker, coming from their left, has not reached.
            corners = [(window[2] - 1, 0), (window[2] - 1, window[3] - 1)]
            return all(fast.grab(window[0] + cx, window[1] + cy, 1, 1)[2] == bytes(
                [(screen.unique_pattern(cx, cy) >> s) & 0xFF for s in (16, 8, 0)]) for cx, cy in corners)

        # A window is found by its title before it is on the screen.
        check(screen.wait_for(window_painted, 10), "the window of another program is on the screen")

        def in_window(px, py):
            return window[0] <= px < window[0] + window[2] and window[1] <= py < window[1] + window[3]

        def with_window(px, py):
            if in_window(px, py):
                return screen.unique_pattern(px - window[0], py - window[1])
            return wallpaper_pattern(px, py)

        over = watch(fast, region, 0.6)
        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1")
        # Over a window of another program Wine repaints the bounding box of the strip asked for, so
        # the frozen picture may be gone already; where it was drawn is known from the title.
        stopped = position(stopped_title(lambda: fast.title(form)))
        check(stopped and in_window(stopped[0] + 4, stopped[1] - 2) and in_window(stopped[0] + 57, stopped[1] + 66),
              f"the walker stopped on the window, at {stopped}")
        frozen = wrong_pixels_around_walker(fast.grab(*region), region, with_window, frames)
        check(frozen[0] == 0, f"stopped, the screen is the window with nothing but the walker on it ({frozen})")
        screen.xdotool("mousemove", str(window[0] + window[2] - 8), str(window[1] + window[3] - 8), "click", "1")
        wait_for(lambda: wrong_pixels_around_walker(fast.grab(*region), region, wallpaper_pattern, frames) == (0, None),
                 10)
        gone = wrong_pixels_around_walker(fast.grab(*region), region, wallpaper_pattern, frames)
        check(gone == (0, None), f"the window closed and took the frozen picture with it: {gone}")
        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1", "mousemove", "900", "380")
        started = watch(fast, region, 2.0)
        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1")
        stopped_title(lambda: fast.title(form))
        started.append(fast.grab(*region))
        ticks = (stopped[0] - position(fast.title(form))[0]) // 4
        screen.save_png(os.path.join(out, "win32-wallpaper-restarted.png"))
        for name, shots, background, steps in (("over the window", over, with_window, None),
                                               ("after Start", started, wallpaper_pattern, ticks)):
            results = [wrong_pixels_around_walker(shot, region, background, frames) for shot in shots]
            for i, (shot, result) in enumerate(zip(shots, results)):
                if result[0]:
                    save_ppm(os.path.join(out, f"win32-wallpaper-wrong-{name.replace(' ', '-')}-{i}.ppm"), shot)
            places = {r[1][0] for r in results if r[1]}
            worst = max(r[0] for r in results)
            print(f"      {name}: {len(shots)} different screens, the picture at {len(places)} places, "
                  f"wrong pixels per screen {[r[0] for r in results]}")
            check(worst == 0, f"{name}, every screen seen is the background with the walker's picture on it "
                              f"and nothing else ({worst} wrong pixels at worst)")
            if steps is not None:
                check(len(places) >= steps, f"{name}, the picture was seen at each of the {steps} places it "
                                            f"was drawn ({len(places)})")
        screen.xdotool("mousemove", *map(str, control.close_button), "click", "1")
        check(ends_at(desktop, 15) is not None, "the walker closes, and its desktop with it")
    finally:
        forget_wallpaper()
        if desktop.poll() is None:
            # The walker is the desktop's child, out of our reach but by name.
            subprocess.run(["wine", "taskkill", "/F", "/IM", os.path.basename(walker_exe)], capture_output=True)
            subprocess.run(["wine", "taskkill", "/F", "/IM", os.path.basename(pattern_exe)], capture_output=True)
            if ends_at(desktop, 15) is None:
                desktop.kill()
                desktop.wait()
        fast.close()


def save_ppm(path, shot):
    width, height, rgb = shot
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + rgb)


def position(title):
    m = re.fullmatch(r"\(X:(-?\d+),Y:(-?\d+)\)", title or "")
    return (int(m.group(1)), int(m.group(2))) if m else None


def watch(fast, region, seconds):
    """Every different picture the region shows during that time, read as fast as the server gives them."""
    shots = []
    until = time.time() + seconds
    while time.time() < until:
        shot = fast.grab(*region)
        if not shots or shot[2] != shots[-1][2]:
            shots.append(shot)
    return shots


def walker_seen(shot, region, background, frames):
    """How much of the walker's picture a screen shows at the place that best explains it (0 to 1), how many
    pixels differ from the background outside that place and the place one step back, and how many within
    the place one step back: the windows beneath repaint what the walker's window uncovers in their own
    time, so part of a picture can stay there for a moment."""
    _, placed = wrong_pixels_around_walker(shot, region, background, frames, previous=False)
    if not placed:
        return 0.0, 0, 0
    (ax, ay), f = placed
    left, top, width, height = region

    def at(x, y):
        return screen.pixel(shot, x - left, y - top)

    shown = sum(1 for dx, dy, c in frames[f] if at(ax + dx, ay + dy) == c)
    here = set((ax + dx, ay + dy) for dx, dy, _ in frames[f])
    stray = behind = 0
    for y in range(top, top + height):
        for x in range(left, left + width):
            if (x, y) in here or at(x, y) == background(x, y):
                continue
            if ax <= x < ax + SPRITE_W + 4 and ay - 2 <= y < ay + 65 + 2:
                behind += 1
            else:
                stray += 1
    return shown / len(frames[f]), stray, behind


def in_its_own_window(walker_exe, pattern_exe, frames_exe, out):
    """walker.exe --window over the test's own window: no message, nothing shown before Start; the walker
    seen, one frame at one place and nothing else, in every screen while it walks, and exact when stopped
    and after a restart; a click on it reaches the window beneath; closing leaves nothing."""
    with tempfile.TemporaryDirectory() as workdir:
        frames = walk_frames(frames_exe, workdir)
    pattern = subprocess.Popen(["wine", pattern_exe, str(PATTERN[0]), str(PATTERN[1]),
                                str(PATTERN[2] - PATTERN[0]), str(PATTERN[3] - PATTERN[1])])
    screen.find_window("walker test pattern")
    # Level with the walker's start, so it walks straight left over the pattern window.
    screen.xdotool("mousemove", "900", "351")
    walker = subprocess.Popen(["wine", walker_exe, "--window"])
    fast = screen.FastScreen()
    try:
        form = screen.find_window("Form1")
        control = control_window.ControlWindow(form)
        wait_for(lambda: (lambda shot: painted(control, shot) and pattern_painted(shot))(screen.capture()), 10)
        boxes = subprocess.run(["xdotool", "search", "--name", "^walker$"], capture_output=True, text=True).stdout
        check(not boxes.split(), "in a window of its own, nothing is said at start")
        shot = screen.capture()
        desktop = screen.pixel(shot, 1020, 5)
        check(not stray_pixels(shot, desktop, None, control.frame), "nothing of the walker is shown before Start")

        def background(x, y):
            return expected_background(desktop, x, y)

        region = (150, 330, 400, 200)

        def stopped_exactly(name):
            at = position(fast.title(form))
            shot = fast.grab(*region)
            wrong, placed = wrong_pixels_around_walker(shot, region, background, frames, previous=False)
            ticks = (485 - at[0]) // 4 if at else 0
            # The picture stands one step back: 4 to the right, and up to 2 up or down while the pointer
            # went to the button and back.
            steps = [((at[0] + 4, at[1] + dy), ticks % 4) for dy in (-2, 0, 2)] if at else []
            check(at and wrong == 0 and placed in steps,
                  f"{name}, the screen shows frame {ticks % 4} exactly one step back from {at} and nothing else: "
                  f"{wrong} wrong, the picture at {placed}")
            screen.save_png(os.path.join(out, f"win32-window-{name}.png"))
            return placed[0] if placed else (0, 0), frames[ticks % 4], at

        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1", "mousemove", "900", "351")
        walking = watch(fast, region, 2.0)
        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1")
        stopped_title(lambda: fast.title(form))
        # Looked at once stopped, so that the walker does not walk on meanwhile.
        results = [walker_seen(shot, region, background, frames) for shot in walking]
        # Until the first tick the window is not shown.
        while results and results[0][0] == 0:
            results.pop(0)
            walking.pop(0)
        for i, (shot, result) in enumerate(zip(walking, results)):
            if result[0] < 1 or result[1]:
                save_ppm(os.path.join(out, f"win32-window-wrong-{i}.ppm"), shot)
        least = min(r[0] for r in results) if results else 0
        whole = sum(1 for r in results if r[0] == 1)
        stray = max(r[1] for r in results) if results else 0
        remnants = sum(1 for r in results if r[2])
        print(f"      walking: {len(results)} different screens, {whole} with the picture whole, at least {least:.0%} "
              f"of it in each; {remnants} with part of a picture still where the walker was a step before")
        # Wine shows a move of a layered window in steps of a few milliseconds, some with part of the new
        # picture over the old one: seen is most of a picture, and nothing stray.
        check(len(results) >= 10 and least >= 0.5 and stray == 0,
              f"walking, every screen shows the walker and nothing else but, for a moment, part of a picture a "
              f"step behind ({least:.0%} of the picture at least, {stray} stray pixels at worst)")
        _, _, first_stop = stopped_exactly("stopped")
        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1", "mousemove", "900", "351")
        walked(lambda: fast.title(form), (first_stop or (START_X, 0))[0], 4 * 8)
        screen.xdotool("mousemove", *map(str, control.start_button), "click", "1")
        stopped_title(lambda: fast.title(form))
        drawn, frame, at = stopped_exactly("restarted")

        # A click on an opaque pixel of the walker reaches the pattern window, which closes on a click.
        dx, dy, _ = frame[len(frame) // 2]
        screen.xdotool("mousemove", str(drawn[0] + dx), str(drawn[1] + dy), "click", "1")
        check(screen.wait_for(lambda: pattern.poll() is not None, 10),
              "a click on the walker reaches the window beneath it, which closes")
        check(walker.poll() is None and at and position(fast.title(form)) == at, "and the walker stands where it stood")
        screen.xdotool("mousemove", *map(str, control.close_button), "click", "1")
        code = ends_at(walker, 15)
        check(code == 0, f"closed, the program ends (exit code {code})")
        no_stray(desktop, control, window=None)
        stray = stray_pixels(screen.capture(), desktop, None, control.frame, window=None)
        screen.save_png(os.path.join(out, "win32-window-closed.png"))
        check(not stray, f"closing leaves nothing of the walker ({len(stray)} stray pixels)")
    finally:
        fast.close()
        for process in (walker, pattern):
            if process.poll() is None:
                process.kill()
                process.wait()


def main():
    walker_exe, pattern_exe, out, frames_exe = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    walk_stop_close(walker_exe, pattern_exe, out)
    second_instance(walker_exe, pattern_exe, out)
    end_of_session(walker_exe, out)
    over_the_wallpaper(walker_exe, pattern_exe, frames_exe, out)
    in_its_own_window(walker_exe, pattern_exe, frames_exe, out)
    print(f"{len(FAILURES)} failed" if FAILURES else "all end-to-end checks passed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
