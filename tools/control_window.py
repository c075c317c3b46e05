#!/usr/bin/env python3
"""Where the control window and its button are on the screen, for the scripts that click them: the
window's frame as the X server has it (xwininfo; xdotool's geometry counts the position in twice for
these windows), the button's place in the client area from the program's own layout
(app/Form1Layout.h). No script writes the coordinates down.

On a scaled screen the layout is the program's scaled one: every edge times DPI / 96, rounded to the
nearest, halves away from zero.

As a command, on the display in DISPLAY:  control_window.py WINDOW_ID start-button|close-button|frame [DPI]
prints the point as "X Y", the frame as "LEFT TOP RIGHT BOTTOM".
"""
import os
import re
import subprocess
import sys

LAYOUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "Form1Layout.h")
# {"Name", TComponentKind::Kind, parent, left, top, width, height, ...
ROW = re.compile(r'\{"(\w+)",\s*TComponentKind::\w+,\s*(?:nullptr|"\w*"),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+)')


def scaled(value, dpi):
    """value at 96 dpi laid out at dpi, rounded as the program rounds."""
    product = value * dpi
    return (product + 48) // 96 if product >= 0 else -((48 - product) // 96)


def layout(path=LAYOUT, dpi=96):
    """Each component's (left, top, width, height) by name at dpi, each edge scaled; the panel's children
    are in the panel. The form's place on the screen is not scaled, its size is its client area's."""
    with open(path) as f:
        design = {m.group(1): tuple(int(v) for v in m.groups()[1:]) for m in ROW.finditer(f.read())}
    out = {}
    for name, (left, top, width, height) in design.items():
        if name == "Form1":
            out[name] = (left, top, scaled(width, dpi), scaled(height, dpi))
            continue
        x, y = scaled(left, dpi), scaled(top, dpi)
        out[name] = (x, y, scaled(left + width, dpi) - x, scaled(top + height, dpi) - y)
    return out


def frame(window):
    """The window on the screen, its frame included, as (left, top, right, bottom)."""
    out = subprocess.run(["xwininfo", "-id", str(window)], check=True, capture_output=True, text=True).stdout

    def value(label):
        return int(re.search(re.escape(label) + r":\s*(-?\d+)", out).group(1))

    left, top = value("Absolute upper-left X"), value("Absolute upper-left Y")
    return left, top, left + value("Width"), top + value("Height")


class ControlWindow:
    """The control window found on the screen, and its parts, on a screen of dpi pixels per inch."""

    def __init__(self, window, dpi=96):
        parts = layout(dpi=dpi)
        _, _, client_width, client_height = parts["Form1"]
        self.frame = frame(window)
        left, top, right, bottom = self.frame
        # The frame is as wide on the left, the right and the bottom; the caption adds to the top.
        border = (right - left - client_width) // 2
        self.client = (left + border, bottom - border - client_height)
        self.client_size = (client_width, client_height)
        self.parts = parts
        x, y, width, height = parts["BitBtn1"]
        self.start_button = (self.client[0] + x + width // 2, self.client[1] + y + height // 2)
        # The caption's close button, where Wine's default metrics put it: its middle 13 pixels in
        # from the frame's right edge and 11 down from its top.
        self.close_button = (right - 13, top + 11)


def main():
    window, part = sys.argv[1:3]
    control = ControlWindow(window, int(sys.argv[3]) if len(sys.argv) > 3 else 96)
    values = {"start-button": control.start_button, "close-button": control.close_button, "frame": control.frame}
    print(*values[part])


if __name__ == "__main__":
    main()
