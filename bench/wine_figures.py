#!/usr/bin/env python3
"""Figures of walker.exe under Wine. Prints them; asserts nothing.

  tools/wine-session.sh build/bench-win32 python3 bench/wine_figures.py build/bench-win32/app/walker.exe

Method: walker.exe in each of its ways of showing the walker (MODES: drawn on the screen, as it is
unless told, and in its own window with --window), one after the other, in the session's Wine virtual
desktop (1024x768, private Xvfb), started with a click on Start, the pointer moved every 0.5 s.
Running, then stopped with a click on Stop: BENCH_SECONDS each (30 unless set), after 2 s to settle. CPU and context switches of walker.exe, of wineserver, of explorer.exe (which
owns the virtual desktop and repaints its background where the walker asks) and of the X server come
from /proc (see benchlib.py); walker.exe's memory at the end of the running stretch. Then, still
running, strace -f follows walker.exe for at most 10 s: a write or writev to a pipe whose other end
wineserver holds is one request, that is one round trip (Wine's client sends each request on its
thread's request pipe and waits for the reply on another); mmap2 and munmap calls are counted beside.
Ticks are the stretch's length over the timer's 100 ms. BENCH_MODES=screen (or window) measures one
of the two ways only, as for a program that has but one.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import control_window  # noqa: E402

SETTLE = 2.0
TRACE_SECONDS = 10.0

# The ways walker.exe is measured: a name for BENCH_MODES, a label and the arguments that choose it.
MODES = [("screen", "drawn on the screen", []), ("window", "in its own window (--window)", ["--window"])]

# "TID TIME call(FD<pipe:[INODE]>, ..." as strace -f -y -ttt writes the start of a call.
CALL = re.compile(r"^\d+\s+([\d.]+)\s+(\w+)\((?:(\d+)<pipe:\[(\d+)\]>)?")


def pipe_inodes(pid):
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("pipe:["):
            inodes.add(target[6:-1])
    return inodes


def trace_calls(pid, server, seconds, scratch):
    """Per tick over seconds of walker.exe running: round trips to wineserver, mmap and munmap calls."""
    path = os.path.join(scratch, "trace")
    tracer = subprocess.Popen(["strace", "-f", "-y", "-ttt", "-s", "0", "-e", "trace=write,writev,mmap,mmap2,munmap",
                               "-o", path, "-p", str(pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)  # attached to every thread before the stretch begins
    start = time.time()
    time.sleep(seconds)
    end = time.time()
    server_pipes = pipe_inodes(server)
    tracer.send_signal(signal.SIGINT)
    tracer.wait(timeout=30)
    counts = {"round trips to wineserver": 0, "mmap2": 0, "munmap": 0}
    with open(path) as f:
        for line in f:
            m = CALL.match(line)
            if not m or not start <= float(m.group(1)) < end:
                continue
            call, inode = m.group(2), m.group(4)
            if call in ("write", "writev") and inode in server_pipes:
                counts["round trips to wineserver"] += 1
            elif call in ("mmap", "mmap2"):
                counts["mmap2"] += 1
            elif call == "munmap":
                counts["munmap"] += 1
    ticks = (end - start) * benchlib.TICKS_PER_SECOND
    return {name: n / ticks for name, n in counts.items()}, ticks


def click(env, form, part):
    """Clicks a part of the control window (control_window.py: start-button, close-button). Keys
    sent to the window of a program started after another one has closed were lost here, clicks
    are not."""
    x, y = getattr(control_window.ControlWindow(form), part.replace("-", "_"))
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=True,
                   stderr=subprocess.DEVNULL)


def title(env, form):
    found = subprocess.run(["xdotool", "getwindowname", form], env=env, capture_output=True, text=True)
    return found.stdout.strip()


def start_walking(env, form, press, timeout=10.0):
    """Presses Start with press() until the control window's title shows the walker's position: a
    press that comes while the window is still settling is lost. False when the walker has not started."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        press()
        for _ in range(10):
            time.sleep(0.1)
            if title(env, form).startswith("(X:"):
                return True
    return False


def session_x_server():
    """The Xvfb wine-session.sh started for this session: a child of the shell that runs us."""
    children = benchlib._read(f"/proc/{os.getppid()}/task/{os.getppid()}/children").split()
    for child in children:
        if benchlib._read(f"/proc/{child}/comm").strip() == "Xvfb":
            return int(child)
    return None


def run_mode(exe, arguments, seconds, env):
    """The figures of one run of walker.exe with arguments, or None when it did not start walking."""
    prefix = env["WINEPREFIX"]
    program = subprocess.Popen(["wine", exe] + arguments, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    form = None
    try:
        form = benchlib.find_window(env, "Form1", timeout=60)
        if not form:
            return None
        pid = benchlib.wine_process(prefix, "walker.exe")
        server = benchlib.wine_process(prefix, "wineserver")
        desktop = benchlib.wine_process(prefix, "explorer.exe")
        xserver = session_x_server()
        watched = [("walker.exe", pid), ("wineserver", server), ("explorer.exe (the desktop)", desktop),
                   ("X server", xserver)]
        watched = [(name, p) for name, p in watched if p]
        pids = [p for _, p in watched]

        if not start_walking(env, form, lambda: click(env, form, "start-button")):
            return None
        trace_seconds = min(seconds, TRACE_SECONDS)
        mover = benchlib.move_pointer(env, SETTLE + seconds + trace_seconds + 2)
        time.sleep(SETTLE)
        running = benchlib.measure(pids, seconds)
        memory = benchlib.memory_kb(pid)
        with tempfile.TemporaryDirectory() as scratch:
            per_tick, ticks = trace_calls(pid, server, trace_seconds, scratch)
        mover.terminate()
        mover.wait()
        click(env, form, "start-button")  # Stop, now
        time.sleep(SETTLE)
        stopped = benchlib.measure(pids, seconds)
        memory["VmHWM"] = benchlib.memory_kb(pid)["VmHWM"]
    finally:
        if form:
            click(env, form, "close-button")
        try:
            program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            program.terminate()
            program.wait(timeout=10)
    return watched, running, stopped, memory, per_tick, ticks


def main():
    if len(sys.argv) != 2 or "WINEPREFIX" not in os.environ:
        print(__doc__, file=sys.stderr)
        return 2
    exe = sys.argv[1]
    seconds = float(os.environ.get("BENCH_SECONDS", "30"))
    env = dict(os.environ)
    print(f"walker.exe under Wine {wine_version()}, in a 1024x768 virtual desktop on a private Xvfb: "
          f"{seconds:.0f} s running (pointer moved every 0.5 s), then {seconds:.0f} s stopped. Per second of the stretch.")
    status = 0
    chosen = os.environ.get("BENCH_MODES", "screen,window").split(",")
    for name, label, arguments in MODES:
        if name not in chosen:
            continue
        print()
        figures = run_mode(exe, arguments, seconds, env)
        if not figures:
            print(f"walker.exe {label}: left out, it did not start walking")
            status = 1
            continue
        watched, running, stopped, memory, per_tick, ticks = figures
        print(f"walker.exe {label}:")
        print()
        benchlib.print_table([name for name, _ in watched], [
            ("CPU per running second", [benchlib.ms(v) for v in running.cpu_ms_per_s]),
            ("context switches per second, running", [f"{v:.1f}" for v in running.switches_per_s]),
            ("CPU per second stopped", [benchlib.ms(v) for v in stopped.cpu_ms_per_s]),
            ("context switches per second, stopped", [f"{v:.1f}" for v in stopped.switches_per_s]),
        ])
        print()
        print(f"walker.exe memory: private (RssAnon) {benchlib.kb(memory['RssAnon'])}, "
              f"PSS {benchlib.kb(memory['Pss'])}, RSS {benchlib.kb(memory['VmRSS'])}, "
              f"peak RSS (VmHWM) {benchlib.kb(memory['VmHWM'])}")
        print(f"walker.exe per tick while running (strace -f over {ticks:.0f} ticks): "
              + ", ".join(f"{v:.1f} {name}" for name, v in per_tick.items()))
    return status


def wine_version():
    found = subprocess.run(["wine", "--version"], capture_output=True, text=True)
    return found.stdout.strip().removeprefix("wine-")


if __name__ == "__main__":
    sys.exit(main())
