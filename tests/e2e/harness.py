"""Runs the real host, with the real player and movie, on a virtual display, and reads back
what crossed the channel from the host's trace."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse
from dataclasses import dataclass, field


HOST = os.environ.get("QLMR_HOST", "")


class VirtualDisplay:
    """An Xvfb server of our own; -noreset keeps settings alive between clients."""

    def __init__(self, width=1280, height=1024, window_manager=False):
        self.width, self.height = width, height
        self.window_manager = window_manager
        self.server = None
        self.wm = None
        self.display = None

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             f"{self.width}x{self.height}x24", "-noreset", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.server.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        if self.window_manager:
            self.wm = subprocess.Popen(["openbox"], env={**os.environ, "DISPLAY": self.display},
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc):
        for proc in (self.wm, self.server):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       check=True, timeout=30)


class DisplayTestCase(unittest.TestCase):
    """Tests that share one virtual display for the whole class."""

    window_manager = False

    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay(window_manager=cls.window_manager).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)


def unescape(field):
    out, i = [], 0
    while i < len(field):
        c = field[i]
        if c == "\\" and i + 1 < len(field):
            out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}[field[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


@dataclass
class Record:
    micros: int
    kind: str  # "command" or "invoke"
    fields: list


@dataclass
class HostRun:
    records: list = field(default_factory=list)
    returncode: int = None
    log: list = field(default_factory=list)

    def commands(self, name=None):
        return [r.fields for r in self.records
                if r.kind == "command" and (name is None or r.fields[0] == name)]

    def invokes(self):
        return [r.fields[0] for r in self.records if r.kind == "invoke"]

    def echoes(self):
        """(function, argument) of every call the movie reports it received."""
        return [(r.fields[0][len("echo:"):], r.fields[1]) for r in self.records
                if r.kind == "command" and r.fields[0].startswith("echo:")]


def invocation(name, argument):
    return (f'<invoke name="{name}" returntype="void"><arguments><string>{argument}'
            '</string></arguments></invoke>')


def movie_vars(script=None, **params):
    if script is not None:
        params["script"] = json.dumps(script)
    return "&".join(f"{k}={urllib.parse.quote(str(v), safe='')}" for k, v in params.items())


def host_env(display, appdata):
    env = dict(os.environ)
    env.update({
        "DISPLAY": display,
        "APPDATA": appdata,
        "QTWEBENGINE_CHROMIUM_FLAGS": env.get("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"),
        "QT_QUICK_BACKEND": "software",
        "QT_QPA_PLATFORM": "xcb",
    })
    env.pop("WAYLAND_DISPLAY", None)
    return env


class LiveHost:
    """The host running, its trace read as it comes: for tests that act on it while it runs."""

    def __init__(self, display, appdata, vars_query="", args=(), host=None, trace=True,
                 env=None):
        program = host or HOST
        assert program, "QLMR_HOST names the host program"
        options = ["--trace", "--movie-vars", vars_query] if trace else []
        self.proc = subprocess.Popen([program, *options, *args],
                                     env={**host_env(display, appdata), **(env or {})},
                                     stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, encoding="utf-8",
                                     start_new_session=True)
        self.run = HostRun()
        self.changed = threading.Condition()
        self.stdout_done = False
        self.readers = [threading.Thread(target=self._read_trace, daemon=True),
                        threading.Thread(target=self._read_errors, daemon=True)]
        for reader in self.readers:
            reader.start()

    def _read_errors(self):
        for line in self.proc.stderr:
            with self.changed:
                self.run.log.append(line.rstrip("\n"))

    def _read_trace(self):
        for line in self.proc.stdout:
            parts = line.rstrip("\n").split("\t")
            with self.changed:
                if len(parts) < 3 or parts[0] != "trace":
                    self.run.log.append(line.rstrip("\n"))
                else:
                    self.run.records.append(
                        Record(int(parts[1]), parts[2], [unescape(p) for p in parts[3:]]))
                self.changed.notify_all()
        with self.changed:
            self.stdout_done = True
            self.changed.notify_all()

    def wait_for(self, predicate, timeout, start=0):
        """The first record from index `start` on for which predicate holds, or None when the
        host ends or the timeout passes first."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for record in self.run.records[start:]:
                    if predicate(record):
                        return record
                start = len(self.run.records)
                left = deadline - time.monotonic()
                if self.stdout_done or left <= 0:
                    return None
                self.changed.wait(left)

    def wait_for_log(self, text, timeout):
        """True once a line of the log holds text."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.changed:
                if any(text in line for line in self.run.log):
                    return True
            if self.proc.poll() is not None and not any(r.is_alive() for r in self.readers):
                break
            time.sleep(0.1)
        with self.changed:
            return any(text in line for line in self.run.log)

    def finish(self, terminate=True, wait=15):
        """Ends the host (unless it is left to end by itself) and collects what it said."""
        if terminate and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
        try:
            self.run.returncode = self.proc.wait(wait)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.run.returncode = self.proc.wait()
        for reader in self.readers:
            reader.join(5)
        self.proc.stdout.close()
        self.proc.stderr.close()
        return self.run


def run_host(display, appdata, vars_query="", until=None, timeout=60, args=(), on_start=None):
    """Starts the host and reads its trace until `until(record)` is true, the host exits or the
    timeout passes; then ends the host if it still runs."""
    host = LiveHost(display, appdata, vars_query, args)
    if on_start:
        on_start(host.proc)
    if until:
        # A host that ends by itself has finished too; the caller looks at what it said.
        finished = host.wait_for(until, timeout) is not None or host.stdout_done
        host.finish(terminate=True)
    else:
        try:
            host.proc.wait(timeout)
            finished = True
        except subprocess.TimeoutExpired:
            finished = False
        host.finish(terminate=not finished)
    host.run.timed_out = not finished
    return host.run


def is_command(name):
    return lambda record: record.kind == "command" and record.fields[0] == name


class TempFolder:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="qlmr-e2e-")

    def __enter__(self):
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)
