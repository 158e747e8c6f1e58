#!/usr/bin/python3
"""Runs a command on a desktop as a user meets it: its own X display (Xvfb,
1024x768), the openbox window manager, and a busy process on the same
processor core as the command, so that the window manager and the program
race as on a loaded machine. Runs at once take different cores while there
are enough.

    openbox_session.py COMMAND [ARG ...]

The command finds the display in DISPLAY and LUMOR_WM_SESSION set. Its exit
status is returned; 77 (a skip) when a tool is missing, with the package that
brings it. LUMOR_WM_LOAD=0 leaves the busy process out. A command still
running after LUMOR_WM_LIMIT seconds (600 unless set) is killed and the run
fails, so that nothing waits on it for longer.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile

SKIP = 77


def missing_tools():
    missing = []
    if not shutil.which("Xvfb"):
        missing.append("Xvfb (xvfb)")
    if not shutil.which("openbox"):
        missing.append("openbox (openbox)")
    return missing


def read_line(stream, what, timeout=20.0):
    """The first line a starting server writes, or an error after timeout."""
    import selectors
    import time
    selector = selectors.DefaultSelector()
    selector.register(stream, selectors.EVENT_READ)
    data = b""
    deadline = time.monotonic() + timeout
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not selector.select(left):
            raise RuntimeError(f"{what} did not start within {timeout:.0f} s")
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            raise RuntimeError(f"{what} ended before it started")
        data += chunk
    return data.split(b"\n")[0].decode().strip()


def stop(process):
    """Ends a process this script started, and what it started in turn."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, 15)
        process.wait(timeout=5)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(process.pid, 9)
        except ProcessLookupError:
            pass
        process.wait()


def claim_core(cores):
    """The highest of cores that no other run holds, and what holds it for this
    run until this process ends. A name in the abstract socket namespace is
    the machine's claim on a core: nothing is left on disk, so nothing another
    user made can be in the way, and the kernel lets go of it with the process,
    however that ends. With every core held, the highest is shared."""
    for core in sorted(cores, reverse=True):
        claim = None
        try:
            claim = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            claim.bind(f"\0lumor-chooser-focus-core-{core}")
            return core, claim
        except OSError:
            if claim:
                claim.close()
    return max(cores), None


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 1
    missing = missing_tools()
    if missing:
        print("Skipped: the keyboard test under a window manager needs " + ", ".join(missing)
              + " (scripts/install-deps.sh installs them)")
        return SKIP
    # One core of those this process may use: the command and the busy
    # process share it. Another run at once (a second checkout's suite) takes
    # another core, so that two programs and two busy processes do not meet
    # on one.
    core, claim = claim_core(os.sched_getaffinity(0))

    def pinned():
        os.sched_setaffinity(0, {core})
    servers = []
    with tempfile.TemporaryDirectory(prefix="lumor-wm-") as runtime:
        os.chmod(runtime, 0o700)
        env = dict(os.environ)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            env.pop(key, None)
        env["XDG_RUNTIME_DIR"] = runtime
        # openbox reads and writes its settings under HOME: a scratch one.
        env["HOME"] = runtime
        env["XDG_CONFIG_HOME"] = os.path.join(runtime, "config")
        env["XDG_CACHE_HOME"] = os.path.join(runtime, "cache")
        try:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                                    start_new_session=True)
            servers.append(xvfb)
            env["DISPLAY"] = ":" + read_line(xvfb.stdout, "Xvfb")
            servers.append(subprocess.Popen(["openbox", "--sm-disable"], env=env, start_new_session=True,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            if env.get("LUMOR_WM_LOAD", "1") != "0":
                servers.append(subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=pinned,
                                                start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            asan = env.get("ASAN_OPTIONS", "")
            # The X client libraries keep memory to the end of the process.
            env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0:strict_string_checks=0"
            env.update({"QT_QPA_PLATFORM": "xcb", "LUMOR_WM_SESSION": "openbox"})
            limit = float(env.get("LUMOR_WM_LIMIT", "600"))
            try:
                return subprocess.run(argv[1:], env=env, preexec_fn=pinned, timeout=limit).returncode
            except subprocess.TimeoutExpired:
                print(f"openbox_session: {argv[1]} did not end within {limit:.0f} s and was killed", file=sys.stderr)
                return 1
        except RuntimeError as error:
            print(f"openbox_session: {error}", file=sys.stderr)
            return 1
        finally:
            for server in reversed(servers):
                stop(server)
            if claim:
                claim.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
