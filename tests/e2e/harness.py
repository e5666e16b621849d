"""Runs the real host, with the real player and movie, on a virtual display, and reads back
what crossed the channel from the host's trace."""

import json
import os
import re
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


def start_window_manager(display):
    """openbox on display: minimizing, activation and fullscreen need a window manager."""
    return subprocess.Popen(["openbox"], env={**os.environ, "DISPLAY": display},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop_processes(processes, wait):
    """Terminates each process still running, killing it after wait seconds."""
    for proc in processes:
        if proc and proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(wait)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


def install_copy(folder, movie=None):
    """The program and its player's files copied into folder, with the bundled movie or the
    given one as QLMR.swf; the copied program's path."""
    source = os.path.dirname(HOST)
    shutil.copy2(HOST, folder)
    # The program the player starts becomes the game beside it.
    game = os.path.join(source, "quillmoor-host")
    if os.path.exists(game):
        shutil.copy2(game, folder)
    shutil.copy2(movie or os.path.join(source, "QLMR.swf"), os.path.join(folder, "QLMR.swf"))
    shutil.copytree(os.path.join(source, "ruffle"), os.path.join(folder, "ruffle"))
    return os.path.join(folder, os.path.basename(HOST))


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
            self.wm = start_window_manager(self.display)
        return self

    def __exit__(self, *exc):
        stop_processes((self.wm, self.server), 5)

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

    def warnings(self):
        """The log's warnings, the page's console left aside: the movie's own chatter."""
        return [line for line in self.log
                if "quillmoor.page" not in line and "warning" in line.lower()]

    def echoes(self):
        """(function, argument) of every call the movie reports it received."""
        return [(r.fields[0][len("echo:"):], r.fields[1]) for r in self.records
                if r.kind == "command" and r.fields[0].startswith("echo:")]

    def game_echoes(self):
        """The echoes less the focus notices, which come whenever the window's activation
        changes (the first as it becomes active at start) and so at no fixed place."""
        return [e for e in self.echoes() if e[0] != NOTICE_FUNCTION]

    def game_invokes(self):
        """The host's calls less the focus notices."""
        return [i for i in self.invokes() if f'name="{NOTICE_FUNCTION}"' not in i]


def invocation(name, argument):
    return (f'<invoke name="{name}" returntype="void"><arguments><string>{argument}'
            '</string></arguments></invoke>')


def movie_vars(script=None, **params):
    if script is not None:
        params["script"] = json.dumps(script)
    return "&".join(f"{k}={urllib.parse.quote(str(v), safe='')}" for k, v in params.items())


def host_env(display, appdata):
    # A runtime folder of the test's own: the one game per user is one game per test.
    runtime = os.path.join(appdata, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ)
    env.update({
        "XDG_RUNTIME_DIR": runtime,
        "DISPLAY": display,
        "APPDATA": appdata,
        "QTWEBENGINE_CHROMIUM_FLAGS": env.get("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"),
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
        # A variable given as None is taken out of the host's environment.
        environment = {**host_env(display, appdata), **(env or {})}
        environment = {name: value for name, value in environment.items() if value is not None}
        self.proc = subprocess.Popen([program, *options, *args],
                                     env=environment,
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


class DummyXorg:
    """An Xorg server with the dummy video driver, whose modes really switch (Xvfb's cannot),
    started at `start_mode` from tests/e2e/xorg-dummy.conf, with openbox. Xorg needs root."""

    CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xorg-dummy.conf")
    OUTPUT = "DUMMY0"

    def __init__(self, start_mode="1280x1024", window_manager=True):
        self.start_mode = start_mode
        self.window_manager = window_manager
        self.folder = None
        self.server = None
        self.wm = None
        self.display = None

    @staticmethod
    def unavailable():
        """Why this machine cannot run one, or None."""
        if os.geteuid() != 0:
            return "Xorg with the dummy driver is started as root"
        if not shutil.which("Xorg") or not os.path.exists(
                "/usr/lib/xorg/modules/drivers/dummy_drv.so"):
            return "xserver-xorg-core and xserver-xorg-video-dummy are not installed"
        return None

    def config_text(self):
        """The repository's configuration with the start mode first among the modes."""
        lines = []
        with open(self.CONFIG) as config:
            for line in config:
                words = line.split()
                if words and words[0] == "Modes":
                    modes = [m for m in words[1:] if m.strip('"') != self.start_mode]
                    line = line[:line.index("Modes")] + " ".join(
                        ["Modes", f'"{self.start_mode}"', *modes]) + "\n"
                lines.append(line)
        return "".join(lines)

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="qlmr-xorg-")
        config = os.path.join(self.folder, "xorg.conf")
        with open(config, "w") as out:
            out.write(self.config_text())
        for number in range(40, 100):
            if not os.path.exists(f"/tmp/.X{number}-lock") and \
                    not os.path.exists(f"/tmp/.X11-unix/X{number}"):
                break
        self.display = f":{number}"
        self.server = subprocess.Popen(
            ["Xorg", self.display, "-config", config, "-noreset", "-nolisten", "tcp",
             "-novtswitch", "-sharevts", "-logfile", os.path.join(self.folder, "xorg.log")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while subprocess.run(["xdpyinfo", "-display", self.display], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if self.server.poll() is not None or time.monotonic() > deadline:
                self.__exit__()
                raise RuntimeError("Xorg did not start; see its log in " + self.folder)
            time.sleep(0.1)
        if self.mode() != self.start_mode:
            self.__exit__()
            raise RuntimeError(f"Xorg started at {self.mode()}, not {self.start_mode}")
        if self.window_manager:
            self.wm = start_window_manager(self.display)
            time.sleep(0.5)
        return self

    def __exit__(self, *exc):
        stop_processes((self.wm, self.server), 10)
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)

    def xrandr(self, *args):
        return subprocess.run(["xrandr", "-display", self.display, *args], capture_output=True,
                              text=True, timeout=30, check=True).stdout

    def mode(self):
        """The output's mode as WIDTHxHEIGHT."""
        for line in self.xrandr().splitlines():
            if line.startswith(self.OUTPUT + " connected"):
                for word in line.split():
                    if "+" in word and "x" in word:
                        return word.split("+")[0]
        return None

    def wait_for_mode(self, mode, timeout):
        """True once the output shows the mode."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.mode() == mode:
                return True
            time.sleep(0.05)
        return self.mode() == mode

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       check=True, timeout=30)


class NestedWeston:
    """A Wayland session: weston with its x11 backend (which gives it a seat) in a window of an
    X display, on a socket of its own in a runtime folder of its own; with xwayland, an
    Xwayland display for X clients too (its name in xwayland_display)."""

    def __init__(self, x_display, width=1280, height=1024, xwayland=False, headless=False):
        self.x_display = x_display
        # weston's headless backend: no window, and no seat (no keyboard, pointer or touch).
        self.headless = headless
        self.width, self.height = width, height
        self.xwayland = xwayland
        self.xwayland_display = None
        self.runtime = None
        self.proc = None
        # The default name: a client finds it without WAYLAND_DISPLAY.
        self.socket = "wayland-0"

    @staticmethod
    def unavailable(xwayland=False):
        if not shutil.which("weston"):
            return "weston is not installed"
        if xwayland and not shutil.which("Xwayland"):
            return "Xwayland is not installed"
        return None

    def __enter__(self):
        self.runtime = tempfile.mkdtemp(prefix="qlmr-runtime-")
        os.chmod(self.runtime, 0o700)
        env = {**os.environ, "XDG_RUNTIME_DIR": self.runtime}
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DISPLAY", None)
        if self.x_display:
            env["DISPLAY"] = self.x_display
        self.log = open(os.path.join(self.runtime, "weston.log"), "w")
        self.proc = subprocess.Popen(
            ["weston", "--backend=" + ("headless" if self.headless else "x11") + "-backend.so",
             f"--socket={self.socket}", "--use-pixman",
             f"--width={self.width}", f"--height={self.height}", "--idle-time=0",
             *(["--xwayland"] if self.xwayland else [])],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(self.runtime, self.socket)) or \
                (self.xwayland and not self.xwayland_display):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.__exit__()
                raise RuntimeError("weston did not start")
            if self.xwayland:
                # weston says where X clients find the Xwayland it starts on their first call.
                with open(os.path.join(self.runtime, "weston.log")) as log:
                    found = re.search(r"xserver listening on display (:\d+)", log.read())
                self.xwayland_display = found.group(1) if found else None
            time.sleep(0.1)
        time.sleep(0.5)
        return self

    def env(self):
        """What a client of this session needs."""
        return {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket,
                "QT_QPA_PLATFORM": "wayland"}

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.runtime:
            self.log.close()
            shutil.rmtree(self.runtime, ignore_errors=True)


# What the movie hears first: the host starts in fullscreen and says so.
STARTUP_NOTICE = ("SwitchFullscreenMarker", "true")
# The function that tells the movie of focus changes: "gainedFocus" and "lostFocus".
NOTICE_FUNCTION = "notifyGame"


def game_area(window, game=(1024, 768)):
    """(x, y, scale) of the game inside a window given as (id, x, y, width, height): the whole
    game area at its own size, or, in a window larger than it (fullscreen on a screen whose
    mode was not switched), scaled to fit with its aspect kept and centred."""
    _, x, y, width, height = window
    if width == game[0] and height >= game[1]:
        return x, y, 1.0
    scale = min(width / game[0], height / game[1])
    return (x + round((width - game[0] * scale) / 2), y + round((height - game[1] * scale) / 2),
            scale)
