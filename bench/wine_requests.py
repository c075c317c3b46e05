#!/usr/bin/env python3
"""The wineserver requests one tick of walker.exe makes, by name, from wineserver's own trace. Prints
them; asserts nothing.

  python3 bench/wine_requests.py PREFIX_DIR build/bench-win32/app/walker.exe [TICKS]

With BENCH_TICK_SEQUENCE=1 it also prints the requests of one tick in the order they came.
walker.exe runs once for each way of showing the walker (wine_figures.MODES).

Run it when no Wine process uses the prefix (wine-session.sh has made it, in PREFIX_DIR/wineprefix):
it starts a wineserver of its own with -d1, which writes every request of every client to its stderr,
on a private Xvfb, runs walker.exe there in the prefix's virtual desktop, presses Enter and reads the
trace. A tick is the stretch from one title request of walker.exe (set_window_text with its position)
to the next; the first 10 are left out, then TICKS (50 unless given) are counted, over every thread of
walker.exe. The trace slows wineserver down, so only the counts are figures here, not the times.
"""
import collections
import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402
from wine_figures import MODES, start_walking  # noqa: E402

SKIPPED_TICKS = 10

REQUEST = re.compile(r"^([0-9a-f]+): (\w+)\( ")
# Which Unix thread a Wine thread is, as the trace tells when each thread starts.
THREAD = re.compile(r"^([0-9a-f]+): init_(?:first_)?thread\( (?:unix_pid=\d+, )?unix_tid=(\d+)")
TITLE = re.compile(r'^[0-9a-f]+: set_window_text\( handle=\w+, text=L"\(X:')


def count_requests(trace_path, walker_pid, ticks):
    """Requests per tick by name once ticks ticks are in the trace, and the first counted tick's
    requests in order; None while the ticks are not there."""
    with open(trace_path, errors="replace") as f:
        lines = f.readlines()
    tasks = set(os.listdir(f"/proc/{walker_pid}/task"))
    ours = set()
    for line in lines:
        m = THREAD.match(line)
        if m and m.group(2) in tasks:
            ours.add(m.group(1))
    titles = [i for i, line in enumerate(lines) if TITLE.match(line) and line.split(":")[0] in ours]
    if len(titles) < SKIPPED_TICKS + ticks + 1:
        return None
    counts = collections.Counter()
    sequence = []
    for i in range(titles[SKIPPED_TICKS], titles[SKIPPED_TICKS + ticks]):
        m = REQUEST.match(lines[i])
        if m and m.group(1) in ours:
            counts[m.group(2)] += 1
            if i < titles[SKIPPED_TICKS + 1]:
                sequence.append(lines[i].rstrip()[len(m.group(1)) + 2:])
    return {name: n / ticks for name, n in counts.most_common()}, sequence


def requests_of(prefix, exe, arguments, ticks):
    """Requests per tick by name and one tick's in order, or a sentence saying why there are none."""
    with tempfile.TemporaryDirectory() as scratch, benchlib.PrivateX() as x:
        env = dict(x.env, WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        trace_path = os.path.join(scratch, "server.trace")
        with open(trace_path, "w") as trace:
            server = subprocess.Popen(["wineserver", "-f", "-d1"], env=env, stderr=trace, stdout=subprocess.DEVNULL)
        program = None
        found = None
        try:
            # The server is up once it has said so; a client started before would start one of its own.
            for _ in range(100):
                if "starting" in benchlib._read(trace_path):
                    break
                time.sleep(0.05)
            program = subprocess.Popen(["wine", exe] + arguments, env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            form = benchlib.find_window(env, "Form1", timeout=60)
            pid = benchlib.wine_process(prefix, "walker.exe")
            if not form or not pid:
                return "left out, walker.exe's window did not appear"
            # The program is the first in this session, where a key reaches it.
            if not start_walking(env, form, lambda: benchlib.key(env, form, "Return")):
                return "left out, the walker did not start"
            for _ in range(600):
                time.sleep(0.5)
                found = count_requests(trace_path, pid, ticks)
                if found:
                    break
        finally:
            subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
            server.wait(timeout=30)
            if program:
                program.wait(timeout=30)
    return found or "left out, the walker did not tick"


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    prefix = os.path.join(os.path.realpath(sys.argv[1]), "wineprefix")
    exe, ticks = sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 50
    if benchlib.processes_in_prefix(prefix):
        print(f"wineserver requests per tick: left out, Wine programs are running in {prefix}")
        return 0
    status = 0
    for _, label, arguments in MODES:
        found = requests_of(prefix, exe, arguments, ticks)
        if isinstance(found, str):
            print(f"wineserver requests per tick of walker.exe {label}: {found}")
            status = 1
            continue
        per_tick, sequence = found
        print(f"wineserver requests per tick of walker.exe {label} (wineserver -d1's trace, over {ticks} ticks): "
              f"{sum(per_tick.values()):.1f}: " + ", ".join(f"{n:.1f} {name}" for name, n in per_tick.items()))
        if os.environ.get("BENCH_TICK_SEQUENCE"):
            print("  one tick in order:")
            for request in sequence:
                print("    " + request[:160])
    return status


if __name__ == "__main__":
    sys.exit(main())
