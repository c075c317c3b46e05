#!/usr/bin/env python3
"""Figures of the X11 program beside its peers, oneko and xpenguins, and beside the bare ticks that
floor it. Prints them; asserts nothing.

  python3 bench/x11_figures.py BUILD_DIR     (BUILD_DIR: build/bench; BENCH_SECONDS: 30 unless set)
  python3 bench/x11_figures.py NAME=BUILD_DIR NAME=BUILD_DIR ...   (builds side by side, one run)
  BENCH_RUNS=4 python3 bench/x11_figures.py ...   (four runs one after another: CPU means, each run listed)

Method: each program runs alone on a private Xvfb 1024x768x24 of its own, with no window manager, all
of them at the same time. Running: the walker started with Enter (its peers run from the start), the
pointer moved every 0.5 s, BENCH_SECONDS measured after 2 s to settle. Stopped: the walker stopped
with Esc (its peers left with the pointer still), BENCH_SECONDS again. The bare ticks (bench/bare,
built with the first build) do in each of the walker's ways of showing it the least X work a tick
asks for, with no program around it, on the walker's own frames (tools/frames_ppm); they start
ticking at once and never stop, so they have no stopped figures. CPU and context switches of the
program and of its X server come from /proc (see benchlib.py), memory from /proc/PID/status and
/proc/PID/smaps_rollup at the end of the running stretch. A second copy of each program, on an X
server of its own too, is run for the counts that would disturb those figures: heap allocations,
through the preloaded counter (AllocCounter.c), and system calls, through strace -c -f. CPU figures
move by a fifth or more from run to run; with BENCH_RUNS the whole run is made that many times, the
CPU and context switch rows give the means and each run's figures follow the table (the counts and
the memory come from the first run: they do not move).
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import types

sys.dont_write_bytecode = True  # no cache left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

# How the walker is shown, one row per mode: a column label and the program's extra arguments.
MODES = [
    ("walker --screen", ["--screen"]),
    ("walker --window", ["--window"]),
]

# The bare ticks of the first build (bench/bare): in each way of showing the walker, the least X work
# a tick asks for, written plainly in C with no program around it. A column label and the program.
BARE = [
    ("bare tick, screen", "bare_screen_tick"),
    ("bare tick, window", "bare_window_tick"),
]

# The peers, each with its Debian package.
PEERS = [
    ("oneko", ["oneko"], "oneko"),
    ("xpenguins -n 1", ["xpenguins", "-n", "1"], "xpenguins"),
]

SETTLE = 2.0


def read_counter(path):
    """Allocations and bytes so far, as AllocCounter.c keeps them."""
    with open(path, "rb") as f:
        data = f.read(24)
    return struct.unpack("=QQQ", data)[:2] if len(data) == 24 else (0, 0)


class Run(threading.Thread):
    """One program on its own X server. With probe, the counting copy: heap allocations and system
    calls over the running stretch; without, CPU, wake-ups and memory, running and stopped."""

    def __init__(self, label, argv, kind, seconds, probe, counter_library):
        super().__init__()
        self.label, self.argv, self.kind, self.seconds, self.probe = label, argv, kind, seconds, probe
        self.walker = kind == "walker"
        self.ticks = kind in ("walker", "bare")  # ten times a second
        self.counter_library = counter_library
        self.result, self.error = {}, None

    def run(self):
        try:
            with tempfile.TemporaryDirectory() as scratch, benchlib.PrivateX() as x:
                self.measure(x, scratch)
        except Exception as failure:  # reported in the table; the other programs' figures still count
            self.error = str(failure)

    def measure(self, x, scratch):
        env = dict(x.env)
        counter = os.path.join(scratch, "allocations")
        if self.probe:
            env["LD_PRELOAD"] = self.counter_library
            env["WALKER_ALLOC_COUNTER"] = counter
        log = open(os.path.join(scratch, "stderr"), "w+")
        program = subprocess.Popen(self.argv, env=env, stdout=subprocess.DEVNULL, stderr=log)
        env.pop("LD_PRELOAD", None)
        try:
            form = None
            if self.walker:
                form = benchlib.find_window(env, "Form1")
                if not form:
                    raise RuntimeError("its window did not appear")
                benchlib.key(env, form, "Return")
            else:
                time.sleep(1.0)
            mover = benchlib.move_pointer(env, SETTLE + self.seconds + 1)
            time.sleep(SETTLE)
            if program.poll() is not None:
                log.seek(0)
                raise RuntimeError(f"it exited with {program.returncode}: {log.read().strip()}")
            if self.probe:
                self.count(program.pid, counter, scratch)
            else:
                self.result["running"] = benchlib.measure([program.pid, x.pid], self.seconds)
                self.result["memory"] = benchlib.memory_kb(program.pid)
            mover.terminate()
            mover.wait()
            if self.probe or self.kind == "bare":
                return  # a bare tick does not stop
            if self.walker:
                benchlib.key(env, form, "Escape")
            time.sleep(SETTLE)
            self.result["stopped"] = benchlib.measure([program.pid, x.pid], self.seconds)
            self.result["memory"]["VmHWM"] = benchlib.memory_kb(program.pid)["VmHWM"]
        finally:
            program.terminate()
            program.wait(timeout=10)
            log.close()

    def count(self, pid, counter, scratch):
        summary = os.path.join(scratch, "strace")
        traced_from = time.monotonic()
        tracer = subprocess.Popen(["strace", "-c", "-f", "-o", summary, "-p", str(pid)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)  # attached to every thread before the stretch begins
        start, before = time.monotonic(), read_counter(counter)
        time.sleep(self.seconds)
        after, seconds = read_counter(counter), time.monotonic() - start
        # strace's stretch also holds the half second before; its counts are scaled to its own length.
        traced = time.monotonic() - traced_from
        tracer.send_signal(signal.SIGINT)
        tracer.wait(timeout=30)
        self.result["allocations_per_s"] = (after[0] - before[0]) / seconds
        self.result["bytes_per_s"] = (after[1] - before[1]) / seconds
        self.result["syscalls_per_s"] = {name: calls / traced for name, calls in benchlib.strace_summary(summary).items()}


def average(plain, each):
    """Puts into the first round's runs the means, over every round, of their CPU and context switches."""
    for i, r in enumerate(plain):
        done = [run[i].result for run in each if not run[i].error]
        for stretch in ("running", "stopped"):
            windows = [d[stretch] for d in done if stretch in d]
            if stretch in r.result and windows:
                r.result[stretch] = types.SimpleNamespace(
                    cpu_ms_per_s=[sum(w.cpu_ms_per_s[k] for w in windows) / len(windows) for k in range(2)],
                    switches_per_s=[sum(w.switches_per_s[k] for w in windows) / len(windows) for k in range(2)])


def find_program(name):
    return shutil.which(name) or shutil.which(name, path="/usr/games")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    builds = benchlib.labelled(sys.argv[1:], lambda number: "walker")
    seconds = float(os.environ.get("BENCH_SECONDS", "30"))
    counter_library = os.path.abspath(os.path.join(builds[0][1], "bench", "libwalker_alloc_counter.so"))
    programs = []
    for name, build in builds:
        walker = os.path.join(build, "app", "walker")
        programs += [(label.replace("walker", name, 1), [walker] + args, "walker") for label, args in MODES]
    # The bare ticks show the walker's own frames, whose shapes cost the X server what the walker's do.
    scratch = tempfile.TemporaryDirectory()
    frames = os.path.join(scratch.name, "frames.ppm")
    made = subprocess.run([os.path.join(builds[0][1], "tools", "frames_ppm"), frames],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    for label, name in BARE:
        path = os.path.join(builds[0][1], "bench", name)
        if os.path.exists(path) and made:
            programs.append((label, [path, frames], "bare"))
        else:
            print(f"{label}: {path} or the frames for it not made, left out")
    for label, argv, package in PEERS:
        path = find_program(argv[0])
        if path:
            programs.append((label, [path] + argv[1:], "peer"))
        else:
            print(f"{label}: not installed (Debian package {package}; tools/install-deps.sh installs it), left out")
    have_strace = shutil.which("strace") is not None
    if not have_strace:
        print("strace: not installed (Debian package strace), system calls and allocations left out")

    runs = []
    for label, argv, kind in programs:
        runs.append(Run(label, argv, kind, seconds, False, counter_library))
        if have_strace:
            runs.append(Run(label, argv, kind, seconds, True, counter_library))
    rounds = max(1, int(os.environ.get("BENCH_RUNS", "1")))
    each = []  # per round, the plain runs in the order of programs
    for number in range(rounds):
        if number > 0:
            runs = [Run(label, argv, kind, seconds, False, counter_library) for label, argv, kind in programs]
        for r in runs:
            r.start()
        for r in runs:
            r.join()
        each.append([r for r in runs if not r.probe])
        if number == 0:
            plain = each[0]
            probes = {r.label: r for r in runs if r.probe}
    # Each run's figures, taken before the first round's are replaced by the means.
    listing = [[f"{run[i].result['running'].cpu_ms_per_s[0]:.2f}/{run[i].result['running'].cpu_ms_per_s[1]:.2f}"
                for run in each if not run[i].error and "running" in run[i].result] for i in range(len(plain))]
    if rounds > 1:
        average(plain, each)

    print(f"Each program alone on a private Xvfb 1024x768x24 without a window manager, all at once; "
          f"{seconds:.0f} s running (pointer moved every 0.5 s), then {seconds:.0f} s stopped "
          f"(walker: Esc; peers: pointer still). Per second of the stretch.")
    print()

    def cell(r, f):
        if r.error:
            return "failed"
        try:
            return f(r.result)
        except (KeyError, TypeError):
            return "-"

    def probe_cell(r, f):
        p = probes.get(r.label)
        if not p:
            return "-"
        if p.error:
            return "failed"
        return f(p.result, r.ticks)

    def allocations(p, ticks):
        per_s = p["allocations_per_s"]
        per_tick = f" ({per_s / benchlib.TICKS_PER_SECOND:.1f} per tick)" if ticks else ""
        return f"{per_s:.1f}{per_tick}"

    def syscalls(p, ticks):
        per_s = sum(p["syscalls_per_s"].values())
        per_tick = f" ({per_s / benchlib.TICKS_PER_SECOND:.1f} per tick)" if ticks else ""
        return f"{per_s:.1f}{per_tick}"

    rows = [
        ("own CPU per running second", lambda s: benchlib.ms(s["running"].cpu_ms_per_s[0])),
        ("X server's CPU meanwhile", lambda s: benchlib.ms(s["running"].cpu_ms_per_s[1])),
        ("context switches per second, running", lambda s: f"{s['running'].switches_per_s[0]:.1f}"),
        ("CPU per second stopped / idle", lambda s: benchlib.ms(s["stopped"].cpu_ms_per_s[0])),
        ("context switches per second, stopped / idle", lambda s: f"{s['stopped'].switches_per_s[0]:.1f}"),
        ("X server's CPU meanwhile (stopped / idle)", lambda s: benchlib.ms(s["stopped"].cpu_ms_per_s[1])),
        ("private memory (RssAnon)", lambda s: benchlib.kb(s["memory"]["RssAnon"])),
        ("PSS (smaps_rollup)", lambda s: benchlib.kb(s["memory"]["Pss"])),
        ("RSS", lambda s: benchlib.kb(s["memory"]["VmRSS"])),
        ("peak RSS (VmHWM)", lambda s: benchlib.kb(s["memory"]["VmHWM"])),
    ]
    table = [(label, [cell(r, f) for r in plain]) for label, f in rows]
    if have_strace:
        table.append(("heap allocations per running second", [probe_cell(r, allocations) for r in plain]))
        table.append(("system calls per running second", [probe_cell(r, syscalls) for r in plain]))
    benchlib.print_table([r.label for r in plain], table)
    if rounds > 1:
        print(f"\nCPU rows above: means of {rounds} runs. Each run, own CPU / X server's CPU per running second:")
        for r, figures in zip(plain, listing):
            print(f"  {r.label}: {', '.join(figures)} ms")

    for r in plain:
        if r.error:
            print(f"\n{r.label}: {r.error}")
    for r in plain:
        p = probes.get(r.label)
        if not (r.ticks and p and not p.error):
            continue
        top = sorted(p.result["syscalls_per_s"].items(), key=lambda kv: -kv[1])
        calls = ", ".join(f"{n / benchlib.TICKS_PER_SECOND:.1f} {name}" for name, n in top if n >= 0.5)
        print(f"\n{r.label}, per tick while running: {p.result['allocations_per_s'] / benchlib.TICKS_PER_SECOND:.1f} "
              f"heap allocations ({p.result['bytes_per_s'] / benchlib.TICKS_PER_SECOND:,.0f} bytes); system calls: {calls}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
