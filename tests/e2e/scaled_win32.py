"""End to end on scaled screens: walker.exe in Wine sessions at 96, 120, 144 and 192 pixels per inch
(100, 125, 150 and 200 %), each a private screen and prefix with that LogPixels from its start.

  scaled_win32.py --walker EXE --pattern EXE --frames EXE --probe EXE --shots DIR --session tools/wine-session.sh
                  --prefix DIR

In each session: the control window as the scaled layout has it, all of it painted, its caption as
whole as the system draws it in a wider window; Space on the new window starts the walker, which is
placed, steps and follows the pointer in screen pixels and is drawn, pixel for pixel, at its whole
scale. Then each scaled window is held against the one at 96 scaled up.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import control_window  # noqa: E402
import scaled  # noqa: E402
import screen  # noqa: E402
from scaled import (DPIS, FAILURES, FORM_GREY, arguments, check, crop, each_scale, scaled_frames,  # noqa: E402
                    unlike_96_scaled, whole_scale, wrong_in_preview)
from screen import settled, wait_for  # noqa: E402
from win32_e2e import walk_frames  # noqa: E402

SCREEN_W, SCREEN_H = 1024, 768
POINTER = (900, 600)    # below the walker all the way
BORDER = 3              # Wine's frame, at every scale


def position(title):
    m = re.fullmatch(r"\(X:(-?\d+),Y:(-?\d+)\)", title or "")
    return (int(m.group(1)), int(m.group(2))) if m else None


def caption_text(shot, frame, client_top):
    """Where the caption's text is drawn: (first, last) column of its ink relative to the frame's left
    edge, and the first column of the caption's buttons; the icon, on the left, is the first run of
    columns that differ from the caption's colour."""
    left, top, right, _ = frame
    rows = range(top + BORDER, client_top - 1)
    cols = range(left + BORDER, right - BORDER)
    if not rows or not cols:
        return None
    ground = Counter(screen.pixel(shot, x, y) for y in rows for x in cols).most_common(1)[0][0]

    def column(x):
        return [screen.pixel(shot, x, y) for y in rows]

    runs = []
    for x in cols:
        if any(c != ground for c in column(x)):
            if runs and x <= runs[-1][1] + 2:
                runs[-1][1] = x
            else:
                runs.append([x, x])
    icon_end = runs[0][1] if runs else left

    def light(c):
        return min(c >> 16, (c >> 8) & 0xFF, c & 0xFF) >= 0xD0
    buttons = min((x for x in cols if x > icon_end and any(light(c) for c in column(x))), default=right)
    text = [r for r in runs[1:] if r[1] < buttons]
    if not text:
        return None
    return {"first": text[0][0] - left, "last": text[-1][1] - left, "buttons": buttons - left}


def caption_as_drawn_wide(pattern_exe, title, walker_window, caption_height):
    """The caption of a window with the control window's frame and this title, wide enough for all of it."""
    reference = subprocess.Popen(["wine", pattern_exe, "40", "620", "700", "120", title])
    try:
        def other():
            out = subprocess.run(["xdotool", "search", "--name", f"^{re.escape(title)}$"], capture_output=True,
                                 text=True).stdout.split()
            return next((w for w in out if w != walker_window), None)
        window = wait_for(other, 20)
        frame = control_window.frame(window)

        def drawn():
            return caption_text(screen.capture(), frame, frame[1] + caption_height)
        # Its caption is drawn once its text's ink holds still.
        return settled(lambda: json.dumps(drawn()), 0.3, 10) and drawn()
    finally:
        reference.kill()
        reference.wait()


def in_session(args):
    """The checks inside one Wine session of args.at pixels per inch; writes what the comparison needs."""
    dpi = args.at
    s = whole_scale(dpi)
    name = f"win32-scaled-{dpi}"
    workdir = tempfile.mkdtemp()
    frames = scaled_frames(walk_frames(args.frames, workdir), s)
    screen.xdotool("mousemove", *map(str, POINTER))
    walker = subprocess.Popen(["wine", args.walker])
    try:
        form = screen.find_window("Form1")

        def shown():
            control = control_window.ControlWindow(form, dpi)
            return screen.pixel(screen.capture(), control.client[0] + 1, control.client[1] + 1) == FORM_GREY
        # Found once it is made, the window is looked at once it shows its face where its layout puts it.
        wait_for(shown, 10)
        control = control_window.ControlWindow(form, dpi)
        shot = screen.capture()
        screen.save_png(os.path.join(args.shots, f"{name}-created.png"))
        left, top, right, bottom = control.frame
        width, height = control.client_size
        caption_height = control.client[1] - top
        print(f"at {dpi}: frame {right - left} x {bottom - top}, client {width} x {height}")
        check(right - left == width + 2 * BORDER, f"the window is the scaled client area wide ({right - left})")
        client = crop(shot, control.client[0], control.client[1], width, height)

        # A part left unpainted shows black; nothing is black outside the button's caption and the preview.
        bx, by, bw, bh = control.parts["BitBtn1"]
        ix, iy, iw, ih = scaled.preview_box(dpi)
        black = sum(1 for y in range(height) for x in range(width) if client[y][x] == 0
                    and not (bx <= x < bx + bw and by <= y < by + bh) and not (ix <= x < ix + iw and iy <= y < iy + ih))
        check(black == 0, f"no unpainted part ({black} black pixels)")
        wrong = wrong_in_preview(client, dpi, frames)
        check(wrong == 0, f"the preview shows frame 0 at {s} x its size in the middle of its box ({wrong} wrong)")
        form1 = caption_text(shot, control.frame, control.client[1])

        desktop = screen.pixel(shot, SCREEN_W - 4, 5)
        start = ((SCREEN_W - 54 * s) // 2, (SCREEN_H - 65 * s) // 2)
        screen.xdotool("key", "space")
        check(wait_for(lambda: position(screen.window_name(form)), 10),
              f"Space on the new window starts the walker ({screen.window_name(form)})")
        wait_for(lambda: (position(screen.window_name(form)) or start)[0] <= start[0] - 12 * 4 * s, 20)
        screen.xdotool("key", "space")
        title = settled(lambda: screen.window_name(form), 0.3, 10)
        x, y = position(title) or (0, 0)
        ticks = (start[0] - x) // (4 * s)
        check(ticks >= 12 and start[0] - x == ticks * 4 * s and y == start[1] + ticks * 2 * s,
              f"from {start}, {ticks} steps of {4 * s} left and {2 * s} toward the pointer below: at {title}")
        stopped = screen.capture()
        screen.save_png(os.path.join(args.shots, f"{name}-stopped.png"))
        drawn = (x + 4 * s, y - 2 * s)
        best = None
        for i, pixels in enumerate(frames):
            here = {(drawn[0] + dx, drawn[1] + dy): c for dx, dy, c in pixels}
            misses = sum(1 for (px_, py_), c in here.items() if screen.pixel(stopped, px_, py_) != c)
            best = min(best or (misses, i), (misses, i))
        check(best[0] == 0, f"the last picture is frame {best[1]} at {s} x its size, pixel for pixel, at {drawn}"
                            f" ({best[0]} pixels differ)")
        rect = (drawn[0], drawn[1], drawn[0] + 54 * s, drawn[1] + 65 * s)
        stray = sum(1 for yy in range(SCREEN_H) for xx in range(SCREEN_W)
                    if not (rect[0] <= xx < rect[2] and rect[1] <= yy < rect[3])
                    and not (left <= xx < right and top <= yy < bottom)
                    and screen.pixel(stopped, xx, yy) != desktop)
        check(stray == 0, f"nothing of the walker elsewhere ({stray} pixels)")

        shown = caption_text(stopped, control.frame, control.client[1])
        whole = caption_as_drawn_wide(args.pattern, title, form, caption_height)
        print(f"  the title {title}: shown {shown}, drawn wide {whole}")
        wide = caption_as_drawn_wide(args.pattern, "Form1", form, caption_height)
        check(form1 is not None and wide is not None and (form1["first"], form1["last"]) == (wide["first"], wide["last"]),
              f"the caption showed Form1 whole ({form1}, drawn wide {wide})")
        subprocess.run(["wine", args.probe, "close", title], check=True, timeout=30)
        walker.wait(timeout=15)
        check(walker.returncode == 0, f"closed, the program ends (exit code {walker.returncode})")
        with open(args.json, "w") as f:
            json.dump({"dpi": dpi, "client": client, "caption": shown, "whole": whole}, f)
    finally:
        if walker.poll() is None:
            walker.kill()
            walker.wait()
    return 1 if FAILURES else 0


def against_96(results):
    """Each scaled control window against the one at 96 scaled up, and its title against the one at 96."""
    for dpi in DPIS[1:]:
        wrong = unlike_96_scaled(results[dpi]["client"], results[96]["client"], dpi)
        check(wrong == 0, f"at {dpi} the control window is the one at 96 scaled ({wrong} pixels differ)")
        shown, whole = results[dpi]["caption"], results[dpi]["whole"]
        shown96, whole96 = results[96]["caption"], results[96]["whole"]
        part = (shown["last"] - shown["first"]) / (whole["last"] - whole["first"])
        part96 = (shown96["last"] - shown96["first"]) / (whole96["last"] - whole96["first"])
        check(part >= part96 - 0.03, f"at {dpi} the title shows {part:.0%} of its text, as much as at 96 ({part96:.0%})")


def main():
    args = arguments("--walker", "--pattern", "--frames", "--probe")
    if args.at:
        return in_session(args)
    results = each_scale(lambda dpi: ["env", f"WALKER_WINE_DPI={dpi}", args.session, args.prefix], __file__,
                         ["--walker", args.walker, "--pattern", args.pattern, "--frames", args.frames,
                          "--probe", args.probe, "--shots", args.shots])
    if all(dpi in results for dpi in DPIS):
        against_96(results)
    print(f"{len(FAILURES)} failed" if FAILURES else "all checks on scaled screens passed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
