#!/usr/bin/env python3
"""Figures of the X11 program on the private X server: CPU time per second and wake-ups while
running and while stopped, and peak resident memory. Prints them; asserts nothing.

  tools/x11-session.sh python3 bench/x11_figures.py build/native/app/walker [SECONDS]
"""
import os
import subprocess
import sys
import time

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        # Fields after the command name, which is in parentheses and may hold spaces.
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND  # utime + stime


def status(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, value = line.partition(":")
            values[name] = value.strip()
    return values


def switches(pid):
    s = status(pid)
    return int(s["voluntary_ctxt_switches"]), int(s["nonvoluntary_ctxt_switches"])


def measure(pid, seconds):
    cpu, (vol, nonvol), start = cpu_seconds(pid), switches(pid), time.time()
    time.sleep(seconds)
    elapsed = time.time() - start
    vol2, nonvol2 = switches(pid)
    return (cpu_seconds(pid) - cpu) / elapsed, (vol2 - vol) / elapsed, (nonvol2 - nonvol) / elapsed


def main():
    if not os.environ.get("WALKER_TEST_DISPLAY"):
        print("WALKER_TEST_DISPLAY is not set: run this through tools/x11-session.sh", file=sys.stderr)
        return 2
    walker, seconds = sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    env = dict(os.environ, DISPLAY=os.environ["WALKER_TEST_DISPLAY"])
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("XDG_SESSION_TYPE", None)
    process = subprocess.Popen([walker], env=env)
    try:
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--name", "^Form1$"], env=env, capture_output=True, text=True)
            if found.stdout.split():
                break
            time.sleep(0.1)
        form = found.stdout.split()[0]
        subprocess.run(["xdotool", "mousemove", "700", "700"], env=env, check=True, stderr=subprocess.DEVNULL)
        subprocess.run(["xdotool", "key", "--window", form, "Return"], env=env, check=True, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        running = measure(process.pid, seconds)
        subprocess.run(["xdotool", "key", "--window", form, "Escape"], env=env, check=True, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        stopped = measure(process.pid, seconds)
        peak = status(process.pid)["VmHWM"]
        for name, (cpu, vol, nonvol) in (("running", running), ("stopped", stopped)):
            print(f"{name}: CPU {cpu * 1000:.2f} ms per second ({cpu * 100:.3f} %), "
                  f"context switches {vol + nonvol:.1f}/s ({vol:.1f} voluntary, {nonvol:.1f} involuntary), "
                  f"over {seconds:.0f} s")
        print(f"peak resident memory (VmHWM): {peak}")
    finally:
        process.terminate()
        process.wait(timeout=10)
    return 0


if __name__ == "__main__":
    sys.exit(main())
