"""Screen capture and window helpers for the end-to-end checks, on the X display in DISPLAY."""
import subprocess
import time


def capture():
    """The whole screen as (width, height, rgb bytes)."""
    return parse_ppm(subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                                    check=True, capture_output=True).stdout)


def parse_ppm(data):
    """A binary PPM file's bytes as (width, height, rgb bytes)."""
    # P6 header: magic, width, height, maxval, each separated by white space.
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def pixel(shot, x, y):
    width, _, rgb = shot
    i = (y * width + x) * 3
    return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]


def save_png(path):
    subprocess.run(["import", "-window", "root", path], check=True)


def unique_pattern(x, y):
    """The colour the test's pattern window paints at (x, y) of its client area."""
    return ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | (0x40 | (((x >> 8) & 7) << 3) | ((y >> 8) & 7))


def find_window(name, timeout=20.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        out = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], capture_output=True, text=True)
        ids = out.stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.1)
    raise AssertionError(f"no window named {name!r} appeared")


def window_name(window):
    return subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True,
                          check=True).stdout.strip()


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)
