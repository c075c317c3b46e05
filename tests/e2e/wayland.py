"""Headless Wayland sessions with Xwayland for the end-to-end checks: weston, or sway, which will not run
as root and then runs as the unprivileged user nobody; with one output, or two side by side. A session
gives its X display, screenshots taken by the compositor (Xwayland's root window shows nothing, so X's
own screenshots cannot serve), and ends every process it started."""
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile

import screen
from screen import wait_for

WIDTH, HEIGHT = 1024, 768
# The second output, right of the first: sway's of another size; weston's the same size, since it makes
# outputs of one size only.
SECOND = {"sway": (800, 600), "weston": (WIDTH, HEIGHT)}


class Session:
    """kind is "weston" or "sway"; outputs 1, or 2 with the second right of the first. weston 10's headless
    backend makes one output, so two are made by its X11 backend on an Xvfb of the session's own. While in
    use, DISPLAY names the session's Xwayland, and outputs lists the outputs as (left, top, right,
    bottom)."""

    def __init__(self, kind, outputs=1):
        self.kind = kind
        self.display = None
        self.wayland = None
        self.outputs = [(0, 0, WIDTH, HEIGHT)]
        if outputs == 2:
            self.outputs.append((WIDTH, 0, WIDTH + SECOND[kind][0], SECOND[kind][1]))
        self._process = None
        self._host = None
        self._runtime = None
        self._before = None

    def __enter__(self):
        self._runtime = tempfile.mkdtemp(prefix=f"walker-{self.kind}-")
        try:
            (self._start_weston if self.kind == "weston" else self._start_sway)()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        self._before = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = self.display
        return self

    def __exit__(self, *exc):
        if self._before is not None:
            os.environ["DISPLAY"] = self._before
        if self._process:
            # The compositor's own clients (Xwayland, weston's shell) are in its process group.
            group = self._process.pid
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(group, sig)
                except ProcessLookupError:
                    break
                if wait_for(lambda: not _group_alive(group), 10):
                    break
            self._process.wait(timeout=10)
        if self._host:
            self._host.terminate()
            self._host.wait(timeout=10)
        if self._runtime:
            shutil.rmtree(self._runtime, ignore_errors=True)

    def environment(self):
        """What a program started in this session finds: its X display, and the Wayland one beside it."""
        return dict(os.environ, DISPLAY=self.display, WAYLAND_DISPLAY=self.wayland, XDG_SESSION_TYPE="wayland",
                    XDG_RUNTIME_DIR=self._runtime)

    def capture(self):
        """The whole output as (width, height, rgb bytes), as screen.capture() gives an X screen."""
        env = dict(os.environ, WAYLAND_DISPLAY=self.wayland, XDG_RUNTIME_DIR=self._runtime)
        if self.kind == "sway":
            ppm = subprocess.run(["grim", "-t", "ppm", "-"], env=env, capture_output=True, check=True,
                                 timeout=20).stdout
            return screen.parse_ppm(ppm)
        # weston-screenshooter writes a file named after the second it was taken into its working folder.
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["weston-screenshooter"], cwd=folder, env=env, capture_output=True, check=True, timeout=20)
            (name,) = os.listdir(folder)
            ppm = subprocess.run(["convert", os.path.join(folder, name), "-alpha", "off", "-depth", "8", "ppm:-"],
                                 capture_output=True, check=True).stdout
            return screen.parse_ppm(ppm)

    def save_png(self, path):
        width, height, rgb = self.capture()
        subprocess.run(["convert", "ppm:-", path], input=b"P6\n%d %d\n255\n" % (width, height) + rgb, check=True)

    def _environment(self):
        # Only what the compositor needs: it must not find the session it is started from.
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": self._runtime,
                "HOME": self._runtime}

    def _start_weston(self):
        log = os.path.join(self._runtime, "weston.log")
        self.wayland = "walker-test"
        env = self._environment()
        backend = ["--backend=headless-backend.so"]
        if len(self.outputs) == 2:
            env["DISPLAY"] = self._start_host(self.outputs[-1][2], HEIGHT)
            backend = ["--backend=x11-backend.so", "--output-count=2"]
        # --debug offers the screenshot protocol; --idle-time=0: an output gone idle stops repainting,
        # and a screenshot then never comes.
        self._process = subprocess.Popen(
            ["weston", *backend, "--use-pixman", f"--width={WIDTH}", f"--height={HEIGHT}",
             "--xwayland", "--debug", "--idle-time=0", f"--socket={self.wayland}", f"--log={log}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

        def listening():
            try:
                with open(log) as f:
                    found = re.search(r"xserver listening on display (:\d+)", f.read())
            except FileNotFoundError:
                return None
            return found.group(1) if found else None

        self.display = wait_for(listening, 20)
        if not self.display:
            raise AssertionError(f"weston did not offer an X display within 20 s: {_tail(log)}")
        self._wait_for_outputs()

    def _start_host(self, width, height):
        """An Xvfb for weston's outputs to be windows on; its display."""
        read, write = os.pipe()
        self._host = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
                                       "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as number:
            line = number.readline().strip()
        if not line:
            raise AssertionError("the Xvfb for weston's outputs did not start")
        return ":" + line

    def monitors(self):
        """Xwayland's RandR monitors as {name: ((left, top, right, bottom), primary)}."""
        listed = subprocess.run(["xrandr", "--listmonitors"], env=dict(os.environ, DISPLAY=self.display),
                                capture_output=True, text=True).stdout
        found = {}
        for star, w, h, x, y, name in re.findall(r"^\s*\d+: \+(\*?)\S+ (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)\s+(\S+)",
                                                   listed, re.M):
            left, top = int(x), int(y)
            found[name] = ((left, top, left + int(w), top + int(h)), star == "*")
        return found

    def _wait_for_outputs(self):
        wanted = sorted(self.outputs)
        if not wait_for(lambda: sorted(r for r, _ in self.monitors().values()) == wanted, 20):
            raise AssertionError(f"Xwayland did not show the outputs {wanted} within 20 s: {self.monitors()}")

    def make_primary(self, output):
        """Marks the output numbered output (0 for the first) primary in Xwayland's RandR, as a desktop's
        display settings do."""
        name = next(n for n, (r, _) in self.monitors().items() if r == self.outputs[output])
        subprocess.run(["xrandr", "--output", name, "--primary"], env=dict(os.environ, DISPLAY=self.display),
                       check=True)
        if not wait_for(lambda: self.monitors()[name][1], 5):
            raise AssertionError(f"{name} did not become primary: {self.monitors()}")

    def _start_sway(self):
        env = self._environment()
        env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        command = ["sway", "--config", os.path.join(self._runtime, "config")]
        user = pwd.getpwuid(os.getuid()).pw_name
        if os.geteuid() == 0:
            # sway refuses to run as root. nobody owns only this folder, which goes with the session; its
            # Xwayland then lets in the user that runs the checks.
            nobody = pwd.getpwnam("nobody")
            os.chown(self._runtime, nobody.pw_uid, nobody.pw_gid)
            command = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups", "--"] \
                + command
        told = os.path.join(self._runtime, "displays")
        second = ""
        if len(self.outputs) == 2:
            left, top, right, bottom = self.outputs[1]
            second = f"output HEADLESS-2 resolution {right - left}x{bottom - top} position {left} {top}\n"
        with open(os.path.join(self._runtime, "config"), "w") as config:
            config.write(f"""output HEADLESS-1 resolution {WIDTH}x{HEIGHT} position 0 0
{second}xwayland force
# The control window where it stands on other desktops, clear of the checks' pattern; the checks'
# other windows float as they ask.
for_window [title="^Form1$"] floating enable, move position 197 117
for_window [title="^walker test pattern$"] floating enable
exec sh -c 'xhost +SI:localuser:{user} >/dev/null; echo "$DISPLAY $WAYLAND_DISPLAY" >{told}.new && mv {told}.new {told}'
""")
        os.chmod(config.name, 0o644)
        log = open(os.path.join(self._runtime, "sway.log"), "w")
        with log:
            self._process = subprocess.Popen(command, env=env, stdout=log, stderr=log, start_new_session=True)

        def displays():
            try:
                with open(told) as f:
                    return f.read().split() or None
            except FileNotFoundError:
                return None

        found = wait_for(displays, 20)
        if not found or len(found) != 2:
            raise AssertionError(f"sway did not start Xwayland within 20 s: {_tail(log.name)}")
        self.display, self.wayland = found
        if len(self.outputs) == 2:
            # The headless backend starts with one output; sway makes more on request.
            sockets = [f for f in os.listdir(self._runtime) if f.startswith("sway-ipc.")]
            subprocess.run(["swaymsg", "create_output"], env=dict(env, SWAYSOCK=os.path.join(self._runtime, sockets[0])),
                           check=True, stdout=subprocess.DEVNULL)
        self._wait_for_outputs()


def _group_alive(group):
    try:
        os.killpg(group, 0)
    except ProcessLookupError:
        return False
    # Ended processes of the group that no one has waited for yet count as gone.
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[2]) == group and fields[0] != "Z":
                return True
    return False


def _tail(path):
    try:
        with open(path) as f:
            return " | ".join(f.read().splitlines()[-5:])
    except OSError:
        return "(no log)"


def missing_tools(kind):
    """The session's programs that are not installed (tools/install-deps.sh installs them)."""
    tools = {"weston": ["weston", "weston-screenshooter", "Xwayland", "Xvfb"],
             "sway": ["sway", "grim", "xhost", "Xwayland", "swaymsg"]}
    return [t for t in tools[kind] if not shutil.which(t)]
