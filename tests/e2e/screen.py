"""Screen capture and window helpers for the end-to-end checks, on the X display in DISPLAY."""
import ctypes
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


_pattern_rows = {}


def pattern_rows(width, height):
    """What a pattern window of width x height shows, row by row as rgb bytes, made once for each size."""
    if (width, height) not in _pattern_rows:
        rows = []
        for y in range(height):
            row = bytearray(width * 3)
            for x in range(width):
                c = unique_pattern(x, y)
                row[x * 3:x * 3 + 3] = bytes(((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF))
            rows.append(bytes(row))
        _pattern_rows[(width, height)] = rows
    return _pattern_rows[(width, height)]


def pattern_differs(shot, bounds):
    """The pixels of the pattern window at bounds (left, top, width, height) in shot that show something
    else, as {(x, y): colour}."""
    width, _, rgb = shot
    left, top, pattern_width, height = bounds
    differs = {}
    for y, want in enumerate(pattern_rows(pattern_width, height)):
        start = ((top + y) * width + left) * 3
        row = rgb[start:start + pattern_width * 3]
        if row == want:
            continue
        for x in range(pattern_width):
            if row[x * 3:x * 3 + 3] != want[x * 3:x * 3 + 3]:
                differs[(left + x, top + y)] = pixel(shot, left + x, top + y)
    return differs


def wait_for(predicate, timeout, step=0.05):
    """The predicate's first true value within timeout seconds, else its value at the end."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def settled(read, hold, timeout, step=0.05):
    """read()'s value once it has stayed the same for hold seconds, within timeout; None when it never
    holds that long. A walker stopped holds its title; a running one changes it ten times a second."""
    deadline = time.time() + timeout
    value = read()
    since = time.time()
    while time.time() < deadline:
        time.sleep(step)
        now = read()
        if now != value:
            value, since = now, time.time()
        elif time.time() - since >= hold:
            return value
    return None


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


class FastScreen:
    """The X display in DISPLAY read through Xlib itself: a part of the screen or a window's title in
    a few milliseconds, quick enough to see every tick of the walker."""

    class _Image(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                    ("bits_per_pixel", ctypes.c_int)]

    def __init__(self):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(FastScreen._Image)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(FastScreen._Image)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x = x
        self._display = x.XOpenDisplay(None)
        if not self._display:
            raise AssertionError("cannot open the X display")
        self._root = x.XDefaultRootWindow(self._display)

    def close(self):
        self._x.XCloseDisplay(self._display)

    def grab(self, left, top, width, height):
        """The pixels of that part of the screen as (width, height, rgb bytes), as capture() gives the whole."""
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self._x.XGetImage(self._display, self._root, left, top, width, height, all_planes, z_pixmap)
        if not image:
            raise AssertionError("the X server sent no image")
        try:
            img = image.contents
            # Blue, green, red and a spare byte per pixel, rows unpadded: a 24-bit TrueColor screen.
            if img.bits_per_pixel != 32 or img.byte_order != 0 or img.bytes_per_line != width * 4:
                raise AssertionError(f"unexpected image layout: {img.bits_per_pixel} bits, order {img.byte_order}")
            raw = ctypes.string_at(img.data, img.bytes_per_line * height)
        finally:
            self._x.XDestroyImage(image)
        rgb = bytearray(width * height * 3)
        rgb[0::3] = raw[2::4]
        rgb[1::3] = raw[1::4]
        rgb[2::3] = raw[0::4]
        return width, height, bytes(rgb)

    def title(self, window):
        name = ctypes.c_void_p()
        if not self._x.XFetchName(self._display, int(window), ctypes.byref(name)) or not name.value:
            return None
        try:
            return ctypes.string_at(name.value).decode("utf-8", "replace")
        finally:
            self._x.XFree(name)


def selection_owned(name):
    """Whether a client owns the selection, as a compositing manager owns _NET_WM_CM_S0."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XGetSelectionOwner.restype = ctypes.c_ulong
    x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the X display")
    try:
        return x.XGetSelectionOwner(display, x.XInternAtom(display, name.encode(), 0)) != 0
    finally:
        x.XCloseDisplay(display)
