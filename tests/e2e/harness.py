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

    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay().__enter__()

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


def run_host(display, appdata, vars_query="", until=None, timeout=60, args=(), on_start=None):
    """Starts the host and reads its trace until `until(record)` is true, the host exits or the
    timeout passes; then ends the host if it still runs."""
    assert HOST, "QLMR_HOST names the host program"
    proc = subprocess.Popen([HOST, "--trace", "--movie-vars", vars_query, *args],
                            env=host_env(display, appdata), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, encoding="utf-8",
                            start_new_session=True)
    run = HostRun()
    done = threading.Event()

    def read_errors():
        for line in proc.stderr:
            run.log.append(line.rstrip("\n"))

    errors = threading.Thread(target=read_errors, daemon=True)
    errors.start()

    def read_trace():
        for line in proc.stdout:
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 3 or parts[0] != "trace":
                run.log.append(line.rstrip("\n"))
                continue
            record = Record(int(parts[1]), parts[2], [unescape(p) for p in parts[3:]])
            run.records.append(record)
            if until and until(record):
                done.set()
        done.set()

    reader = threading.Thread(target=read_trace, daemon=True)
    reader.start()
    if on_start:
        on_start(proc)
    finished = done.wait(timeout)
    if proc.poll() is None and not (finished and until is None):
        os.killpg(proc.pid, signal.SIGTERM)
    try:
        run.returncode = proc.wait(15)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        run.returncode = proc.wait()
    reader.join(5)
    errors.join(5)
    proc.stdout.close()
    proc.stderr.close()
    run.timed_out = not finished
    return run


def is_command(name):
    return lambda record: record.kind == "command" and record.fields[0] == name


class TempFolder:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="qlmr-e2e-")

    def __enter__(self):
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)
