"""walker.exe under Wine where it answers in a message box: the box's text, and the program's exit code
once the box's OK is pressed. Run inside tools/wine-session.sh."""
import contextlib
import subprocess


@contextlib.contextmanager
def running(exe, args=()):
    """walker.exe started under Wine, ended at the latest when the block is left."""
    program = subprocess.Popen(["wine", exe, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        yield program
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def exit_code(program, timeout):
    """The program's exit code, or None when it has not ended within timeout seconds."""
    try:
        return program.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def run_answering(exe, args, probe, caption="walker", timeout=30):
    """(text of the box, or the probe's complaint; the program's exit code, or None when it did not end)."""
    with running(exe, args) as program:
        box = subprocess.run(["wine", probe, "box", caption], capture_output=True, text=True, timeout=timeout)
        code = exit_code(program, timeout)
    return box.stdout.replace("\r\n", "\n").rstrip("\n"), code
