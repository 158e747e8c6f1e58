#!/usr/bin/python3
"""Runs a command the way a screen reader's user runs the program: on its own
X display (Xvfb), with its own session bus and accessibility bus, and Qt's
accessibility bridge switched on.

    atspi_session.py COMMAND [ARG ...]

The command finds the display and the buses in its environment, and in
LUMOR_ATSPI_TREE and LUMOR_ATSPI_PYTHON the tree reader and the Python that
runs it. The command's exit status is returned; 77 (a skip) when a tool is
missing, with the package that brings it.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")


def missing_tools():
    missing = []
    if not shutil.which("Xvfb"):
        missing.append("Xvfb (xvfb)")
    if not shutil.which("dbus-daemon"):
        missing.append("dbus-daemon (dbus)")
    if not any(os.access(path, os.X_OK) for path in LAUNCHERS):
        missing.append("at-spi-bus-launcher (at-spi2-core)")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append(f"pyatspi for {sys.executable} (python3-pyatspi)")
    return missing


def read_line(stream, what, timeout=20.0):
    """The first line a starting server writes, or an error after timeout."""
    import selectors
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


def wait_for_accessibility_bus(env, timeout=20.0):
    """Waits until the session bus answers with the accessibility bus' address."""
    from gi.repository import Gio
    connection = Gio.DBusConnection.new_for_address_sync(
        env["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    deadline = time.monotonic() + timeout
    while True:
        try:
            reply = connection.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                                         Gio.DBusCallFlags.NO_AUTO_START, 2000, None)
            if reply.unpack()[0]:
                return
        except Exception:
            pass
        if time.monotonic() > deadline:
            raise RuntimeError(f"the accessibility bus did not start within {timeout:.0f} s")
        time.sleep(0.05)


def stop(process):
    """Ends a server this script started, and what it started in turn."""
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


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 1
    missing = missing_tools()
    if missing:
        print("Skipped: the accessibility bus test needs " + ", ".join(missing)
              + " (scripts/install-deps.sh installs them)")
        return SKIP
    launcher = next(path for path in LAUNCHERS if os.access(path, os.X_OK))
    servers = []
    with tempfile.TemporaryDirectory(prefix="lumor-atspi-") as runtime:
        os.chmod(runtime, 0o700)
        env = dict(os.environ)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            env.pop(key, None)
        env["XDG_RUNTIME_DIR"] = runtime
        env["HOME"] = env.get("HOME", runtime)
        try:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                                    start_new_session=True)
            servers.append(xvfb)
            env["DISPLAY"] = ":" + read_line(xvfb.stdout, "Xvfb")
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                    "--address=unix:dir=" + runtime],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                                   start_new_session=True)
            servers.append(bus)
            env["DBUS_SESSION_BUS_ADDRESS"] = read_line(bus.stdout, "the session bus")
            servers.append(subprocess.Popen([launcher, "--launch-immediately"], env=env, start_new_session=True,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for_accessibility_bus(env)
            # Under the sanitizers: the X and D-Bus client libraries keep
            # memory to the end of the process, which is no leak of ours, and
            # the X keyboard library copies strings by their length with
            # strndup from buffers that end without a zero, which the strict
            # string check takes for an overrun.
            asan = env.get("ASAN_OPTIONS", "")
            env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0:strict_string_checks=0"
            env.update({
                "QT_QPA_PLATFORM": "xcb",
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                "QT_ACCESSIBILITY": "1",
                "LUMOR_ATSPI_TREE": os.path.join(HERE, "atspi_tree.py"),
                "LUMOR_ATSPI_PYTHON": sys.executable,
            })
            return subprocess.run(argv[1:], env=env).returncode
        except RuntimeError as error:
            print(f"atspi_session: {error}", file=sys.stderr)
            return 1
        finally:
            for server in reversed(servers):
                stop(server)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
