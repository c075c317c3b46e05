"""The pieces the figure scripts share: what they read about a running process from /proc, a private X
server, the pointer, strace's summary, the tables.

CPU is the scheduler's own count of nanoseconds run, read from the process's CPU clock
(clock_getcpuclockid), which counts every thread, those that have ended too (else the first field of
/proc/PID/task/TID/schedstat, summed over the threads alive): /proc/PID/stat's utime and stime come in
10 ms clock ticks, too coarse for a program that runs 2 ms a second. Context switches, voluntary and
involuntary, are summed over the threads alive; every wake-up of a sleeping program is one, and a
thread that ends between two samples takes its switches with it.
"""
import ctypes
import os
import subprocess
import time


class PrivateX:
    """An Xvfb of the program's own, display number chosen by Xvfb."""

    def __enter__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.pid = self.server.pid
        self.env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE")}
        self.env["DISPLAY"] = f":{number}"
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait(timeout=10)


def _threads(pid):
    return os.listdir(f"/proc/{pid}/task")


def _read(path):
    try:
        with open(path) as f:
            return f.read()
    except (FileNotFoundError, ProcessLookupError):
        return ""  # a thread that ended meanwhile


_libc = ctypes.CDLL(None, use_errno=True)


def cpu_ns(pid):
    """The CPU time a process has used, in ns: its threads that have ended count too. The process's
    CPU clock where it can be had, else its live threads' schedstat summed."""
    clock = ctypes.c_int()
    if _libc.clock_getcpuclockid(pid, ctypes.byref(clock)) == 0:
        try:
            return time.clock_gettime_ns(clock.value)
        except OSError:
            pass  # the process has ended
    total = 0
    for tid in _threads(pid):
        fields = _read(f"/proc/{pid}/task/{tid}/schedstat").split()
        total += int(fields[0]) if fields else 0
    return total


def _status_fields(text):
    values = {}
    for line in text.splitlines():
        name, _, value = line.partition(":")
        values[name] = value.strip()
    return values


def context_switches(pid):
    total = 0
    for tid in _threads(pid):
        s = _status_fields(_read(f"/proc/{pid}/task/{tid}/status"))
        total += int(s.get("voluntary_ctxt_switches", 0)) + int(s.get("nonvoluntary_ctxt_switches", 0))
    return total


def memory_kb(pid):
    """RssAnon (private memory), PSS (shared pages divided among their users), RSS and peak RSS, in kB."""
    status = _status_fields(_read(f"/proc/{pid}/status"))
    rollup = _status_fields(_read(f"/proc/{pid}/smaps_rollup"))

    def kb(values, name):
        return int(values[name].split()[0]) if name in values else None

    return {"RssAnon": kb(status, "RssAnon"), "Pss": kb(rollup, "Pss"), "VmRSS": kb(status, "VmRSS"),
            "VmHWM": kb(status, "VmHWM")}


class Window:
    """The CPU and context switches of some processes over a stretch of time, per second."""

    def __init__(self, pids):
        self.pids = pids
        self.start = time.monotonic()
        self.cpu = [cpu_ns(p) for p in pids]
        self.switches = [context_switches(p) for p in pids]

    def close(self):
        elapsed = time.monotonic() - self.start
        self.seconds = elapsed
        self.cpu_ms_per_s = [(cpu_ns(p) - c) / 1e6 / elapsed for p, c in zip(self.pids, self.cpu)]
        self.switches_per_s = [(context_switches(p) - s) / elapsed for p, s in zip(self.pids, self.switches)]
        return self


def measure(pids, seconds):
    window = Window(pids)
    time.sleep(seconds)
    return window.close()


# The timer of the walker's control window: one tick every 100 ms while it runs.
TICKS_PER_SECOND = 10

# Where the pointer goes while the programs run, one stop every half second, as a user's would.
POINTER_STOPS = [(200, 150), (820, 600), (600, 220), (300, 650), (900, 120), (120, 500)]


def move_pointer(env, seconds):
    """Starts one xdotool that moves the pointer every 0.5 s for seconds: one X connection for the
    whole stretch, so the X server's figure holds as little of the bench's own work as can be."""
    steps = []
    for i in range(int(seconds * 2) + 1):
        x, y = POINTER_STOPS[i % len(POINTER_STOPS)]
        steps += ["mousemove", str(x), str(y), "sleep", "0.5"]
    return subprocess.Popen(["xdotool"] + steps, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def find_window(env, name, timeout=10.0):
    """The X window whose title is name exactly, or None once timeout has passed."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], env=env, capture_output=True, text=True)
        if found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.1)
    return None


def strace_summary(path):
    """The calls column of strace -c's summary, by system call."""
    calls = {}
    for line in _read(path).splitlines():
        fields = line.split()
        # % time, seconds, usecs/call, calls, [errors,] syscall
        if len(fields) >= 5 and fields[3].isdigit() and fields[-1] != "total":
            calls[fields[-1]] = int(fields[3])
    return calls


def labelled(arguments, unnamed):
    """(label, path) for each argument LABEL=PATH or PATH; a path without a label gets unnamed(number),
    counting from 1. The benches take several builds this way, since figures compare only within one run."""
    pairs = []
    for number, argument in enumerate(arguments, 1):
        label, _, path = argument.rpartition("=")
        pairs.append((label or unnamed(number), path))
    return pairs


def ms(value):
    return f"{value:.2f} ms"


def kb(value):
    return "-" if value is None else f"{value:,} kB"


def print_table(columns, rows):
    """A Markdown table: one column per program, one row per figure; rows are (label, [cells])."""
    print("| | " + " | ".join(columns) + " |")
    print("|---|" + "---|" * len(columns))
    for label, cells in rows:
        print(f"| {label} | " + " | ".join(cells) + " |")


def processes_in_prefix(prefix):
    """pid and name (comm) of every process whose WINEPREFIX is prefix."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        environ = _read_bytes(f"/proc/{entry}/environ")
        if f"WINEPREFIX={prefix}".encode() in environ.split(b"\0"):
            found.append((int(entry), _read(f"/proc/{entry}/comm").strip()))
    return found


def _read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""  # gone meanwhile, or not ours to read


def wine_process(prefix, name):
    """The newest process of prefix whose name starts with name, or None."""
    pids = [pid for pid, comm in processes_in_prefix(prefix) if comm.startswith(name)]
    return max(pids) if pids else None


def key(env, window, name):
    """Presses a key in window (xdotool, sent to the window's X window)."""
    subprocess.run(["xdotool", "key", "--window", window, name], env=env, check=True, stderr=subprocess.DEVNULL)


def close_window(env, window):
    """Alt+F4 in window. The window may be gone before the key is released, which xdotool reports
    as a failure: the program's exit is what tells."""
    subprocess.run(["xdotool", "key", "--window", window, "alt+F4"], env=env, stderr=subprocess.DEVNULL)
