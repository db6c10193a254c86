"""A real desktop session for the program's tests: Xvfb with openbox, optionally weston
nested in it (a Wayland session whose input xdotool reaches through Xvfb), the program
started in it, and its windows and accessibility tree as the desktop sees them.

The tests run through tests/support/run-test.sh --isolated (HOME and XDG_* are a
fresh temporary directory) inside dbus-run-session, so the accessibility bus is the
test's own. With X_SESSION_SHOTS=<dir> they save screenshots there.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

# Generous: the machine may be loaded.
WAIT_SECONDS = 60


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def require_tools(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            fail(f"{tool} is missing: run scripts/install-deps.sh test")


class Session:
    """Xvfb + openbox; close() ends everything it started."""

    def __init__(self, grab, size="1280x1024"):
        require_tools("Xvfb", "openbox", "xdotool", "xprop")
        if not os.environ.get("TEST_ROOT"):
            fail("not run through tests/support/run-test.sh")
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            fail("no D-Bus session: run the test through tests/support/run-test.sh --keyring")
        self.grab = grab
        self.shots = os.environ.get("X_SESSION_SHOTS", "")
        # The window manager's own files go elsewhere: only the program's land in TEST_ROOT.
        self.dir = tempfile.mkdtemp(prefix="rerazidevara-desktop.")
        self.processes = []
        # Processes that ended as the test meant them to.
        self.ended = []
        self.env = dict(os.environ)
        try:
            self.start_display_retrying(size)
        except BaseException:
            # Nothing else would end what started before the failure.
            self.close()
            raise

    def start_display_retrying(self, size):
        # Under a loaded machine openbox has once given up at its start (status 1)
        # beside a healthy Xvfb. That is the harness's session failing, not the
        # program: a second display is tried, the first one's words kept on stderr.
        try:
            self.start_display(size)
        except Failure as first:
            print(f"desktop session: {first}; starting a second display", file=sys.stderr)
            self.stop_processes()
            self.processes.clear()
            self.ended.clear()
            self.start_display(size)

    def start_display(self, size):
        read_end, write_end = os.pipe()
        self.start("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24",
                            "-nolisten", "tcp"], pass_fds=(write_end,))
        os.close(write_end)
        display = self.await_value("Xvfb's display", lambda: _read_line(read_end))
        os.close(read_end)
        self.env = dict(os.environ, DISPLAY=f":{display}")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        wm = os.path.join(self.dir, "wm")
        os.makedirs(wm, exist_ok=True)
        self.start("openbox", ["openbox", "--sm-disable"],
                   env=dict(self.env, HOME=wm, XDG_CONFIG_HOME=wm, XDG_CACHE_HOME=wm,
                            XDG_DATA_HOME=wm))
        self.await_true("openbox", lambda: "window id" in self.x(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))

    # Processes -------------------------------------------------------------------

    def start(self, name, argv, env=None, pass_fds=()):
        log = open(os.path.join(self.dir, f"{name.replace(' ', '-')}.log"), "wb")
        process = subprocess.Popen(argv, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, pass_fds=pass_fds,
                                   start_new_session=True)
        process.name = name
        process.log_path = log.name
        log.close()
        self.processes.append(process)
        return process

    def log_of(self, process):
        with open(process.log_path, "rb") as log:
            return log.read().decode("utf-8", "replace")

    def logs(self):
        parts = []
        for process in self.processes:
            text = self.log_of(process).splitlines()[-40:]
            if text:
                parts.append(f"{process.name}:\n" + "\n".join(text))
        return "\n".join(parts)

    def close(self):
        self.stop_processes()
        shutil.rmtree(self.dir, ignore_errors=True)

    def stop_processes(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()

    # Waiting ---------------------------------------------------------------------

    def await_value(self, what, probe, seconds=WAIT_SECONDS, expected_end=None):
        """Polls probe until it returns something other than None or False; fails at once
        when one of the session's processes has ended meanwhile."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                value = probe()
            except (subprocess.CalledProcessError, LookupError, OSError):
                value = None
            if value not in (None, False):
                return value
            for process in self.processes:
                if process.poll() is not None and process is not expected_end and \
                        process not in self.ended:
                    said = "\n".join(self.log_of(process).splitlines()[-20:])
                    fail(f"waiting for {what}: {process.name} (pid {process.pid}) ended "
                         f"with status {process.returncode}" + (f", saying:\n{said}" if said else ""))
            if time.monotonic() > deadline:
                fail(f"timed out waiting for {what}")
            time.sleep(0.2)

    def await_true(self, what, probe, seconds=WAIT_SECONDS):
        self.await_value(what, lambda: True if probe() else None, seconds)

    def await_end(self, process, what):
        self.await_value(what, lambda: process.poll() is not None or None,
                         expected_end=process)
        self.ended.append(process)

    # The X side ------------------------------------------------------------------

    def x(self, *argv):
        try:
            return subprocess.run(argv, env=self.env, check=True, capture_output=True,
                                   timeout=30).stdout.decode("utf-8", "replace")
        except subprocess.TimeoutExpired:
            fail(f"{' '.join(argv)} did not end within 30 s")

    def windows_of(self, pid=None):
        """{title: window id} of the windows of process pid (of any process without one)
        that the window manager manages."""
        found = {}
        listing = self.x("xprop", "-root", "_NET_CLIENT_LIST")
        for window in listing.partition("#")[2].replace(",", " ").split():
            try:
                props = self.x("xprop", "-id", window, "_NET_WM_PID", "_NET_WM_NAME")
            except subprocess.CalledProcessError:
                continue
            if pid is not None and f"_NET_WM_PID(CARDINAL) = {pid}\n" not in props + "\n":
                continue
            for line in props.splitlines():
                if line.startswith("_NET_WM_NAME(UTF8_STRING) = "):
                    found[json.loads(line.partition(" = ")[2])] = window
        return found

    def await_window(self, process, title):
        return self.await_value(f"the window {title}",
                                lambda: self.windows_of(process.pid).get(title))

    def await_no_window(self, process, title):
        self.await_true(f"the window {title} to close",
                        lambda: title not in self.windows_of(process.pid))

    def activate(self, window):
        self.x("xdotool", "windowactivate", "--sync", window)

    def keys(self, *keys):
        self.x("xdotool", "key", "--delay", "80", *keys)
        time.sleep(0.3)

    def type_text(self, text):
        self.x("xdotool", "type", "--delay", "40", text)

    def shot(self, name):
        if self.shots:
            subprocess.run([self.grab, os.path.join(self.shots, f"{name}.png")], env=self.env,
                           check=True, timeout=30)


def _read_line(fd):
    data = b""
    while not data.endswith(b"\n"):
        chunk = os.read(fd, 64)
        if not chunk:
            return None
        data += chunk
    return data.decode().strip()


def profile(name, host="127.0.0.1", port=22, units=()):
    """One entry of servers.json, in the file's own form."""
    return {"id": str(uuid.uuid4()).upper(), "name": name, "host": host, "port": port,
            "username": "tester", "auth": "私钥 / SSH Agent", "keyPath": "",
            "units": list(units)}


def write_profiles(profiles):
    directory = os.path.join(os.environ["XDG_DATA_HOME"], "ReraziDevara")
    os.makedirs(directory, mode=0o700, exist_ok=True)
    path = os.path.join(directory, "servers.json")
    with open(path, "w", encoding="utf-8") as out:
        out.write(json.dumps(profiles, ensure_ascii=False, separators=(",", ":"))
                  .replace("/", "\\/"))
    os.chmod(path, 0o600)


def program_env(session, **extra):
    env = dict(session.env, LANG="zh_CN.UTF-8", LC_ALL="",
               TMPDIR=os.path.join(os.environ["TEST_ROOT"], "tmp"))
    os.makedirs(env["TMPDIR"], exist_ok=True)
    env.update(extra)
    return env


def run(test):
    """Runs test(session) and turns a Failure into status 1 with the session's logs."""
    grab = sys.argv[2]
    session = None
    try:
        session = Session(grab)
        test(session, sys.argv[1])
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        if session:
            print(session.logs(), file=sys.stderr)
        sys.exit(1)
    finally:
        if session:
            session.close()
