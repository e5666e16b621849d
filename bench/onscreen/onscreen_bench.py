#!/usr/bin/env python3
"""Keys and frames on the screen: the host against Debian's Chromium playing the same movie.

Each side gets an Xvfb screen of its own (default 1280x1024) with openbox. The host is started
as its tests start it (--disable-gpu for the engine, the Qt Quick backend left to the host) with
the benchmark's movie in place of QLMR.swf; Chromium in kiosk mode shows a page on 127.0.0.1
that plays the same movie in the same Ruffle files with the host's player settings. Both fill
their screen, so the stage is drawn at the same size on both sides.

The movie (movie/OnScreen.hx, built at 30 and 60 fps) redraws its whole stage every frame with
its frame number in big stripes and paints the lower half green while a key is down.
onscreen_probe watches the screen from --settle seconds after the movie started, for --seconds:

  frames/s     frames presented per second: distinct frame numbers read back after damage
               events on the program's top-level window
  gap          time between two presented frames, median and p95, ms
  dropped      frames the movie drew that never reached the screen (frame numbers skipped)
  press        key press (XTest, a physical key code) -> first read showing the green, ms
  release      key release -> first read without it, ms
  CPU          cores of the whole process tree over the watched seconds, and CPU ms per
               presented frame (the X server and the probe are counted on neither side)

Runs are interleaved: per round and rate, host then browser, the other way round in the next
round. Then medians per side and rate, and host/browser ratios.

    python3 bench/onscreen/onscreen_bench.py --rounds 2 --seconds 15
    python3 bench/onscreen/onscreen_bench.py --host-env QSG_RENDER_LOOP=basic   # one lever

Needs Debian's chromium (apt-get install chromium) and the probe and movies built
(ninja -C build/dev onscreen_probe). Standard library only; everything it starts is ended
before it returns.
"""

import argparse
import base64
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "bench", "channel"))
from chain_bench import (CHROMIUM, CLK_TCK, IN_ROOT, PLAYER_OPTIONS,  # noqa: E402
                         LoopbackServer, QuietHandler, Reports, VirtualDisplay,
                         add_root_arguments, cpu_of, end_tree,
                         host_data_and_env, percentile, speed_probe_ms, tree_pids,
                         wait_for_quiet)

BUILD = os.path.join(REPO, "build", "dev")
DEFAULT_HOST = os.path.join(BUILD, "app", "quillmoor")
DEFAULT_PROBE = os.path.join(BUILD, "bench", "onscreen", "onscreen_probe")
DEFAULT_SPIKE = os.path.join(BUILD, "bench", "view", "view_spike")
# A key no leg of the host or of the browser's kiosk acts on: A, by its X key code.
KEY_CODE = 38

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>on-screen bench</title>
<style>html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden;background:#000}
ruffle-player{display:block;width:100%;height:100%}</style>
<script>
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = {publicPath: new URL("ruffle/", document.baseURI).href, polyfills: false};
</script>
<script src="ruffle/ruffle.js"></script>
</head><body><script>
"use strict";
const RUN = __RUN__, OPTIONS = __OPTIONS__;
function report(event, data) {
  fetch("report/" + RUN + "/" + event, {method: "POST", body: JSON.stringify(data)}).catch(() => {});
}
const player = window.RufflePlayer.newest().createPlayer();
document.body.append(player);
player.ruffle().addFSCommandHandler((command) => {
  if (command === "movieReady") {
    // Keys reach the movie only while the player's element has focus: the host's page
    // gives it the same way.
    player.focus();
    report("ready", {focused: document.activeElement === player});
  }
  return true;
});
player.ruffle().load(Object.assign({url: "movie.swf"}, OPTIONS))
  .catch((e) => report("error", {message: "load: " + e}));
</script></body></html>
"""


# ----------------------------------------------------------------------------- the key's path

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class DevTools:
    """The page's DevTools over its WebSocket (the engine's remote debugging port), with as
    much of the WebSocket protocol as a few evaluations need: one unfragmented text message
    each way at a time."""

    def __init__(self, port, deadline, target="page"):
        """`target`: "page" (the page's own endpoint) or "browser" (the engine's, for Tracing)."""
        while True:
            try:
                if target == "browser":
                    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/version",
                                                timeout=2) as f:
                        targets = [json.load(f)]
                else:
                    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list",
                                                timeout=2) as f:
                        targets = [t for t in json.load(f) if t.get("type") == "page"]
                if targets and targets[0].get("webSocketDebuggerUrl"):
                    break
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise RuntimeError(f"no {target} on the DevTools port")
            time.sleep(0.2)
        url = urllib.parse.urlsplit(targets[0]["webSocketDebuggerUrl"])
        self.sock = socket.create_connection((url.hostname, url.port), timeout=10)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {url.path} HTTP/1.1\r\nHost: {url.netloc}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        answer = b""
        while b"\r\n\r\n" not in answer:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            answer += chunk
        head, self.buffer = answer.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("DevTools refused the WebSocket: " + head.decode("latin-1"))
        self.next_id = 0

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _message(self):
        payload = b""
        while True:
            first, second = self._read(2)
            size = second & 0x7F
            if size == 126:
                size = int.from_bytes(self._read(2), "big")
            elif size == 127:
                size = int.from_bytes(self._read(8), "big")
            payload += self._read(size)
            if first & 0x80:
                return payload

    def call(self, method, params=None, on_event=None):
        """Sends one command and returns its result; `on_event(message)` gets the events that
        arrive meanwhile."""
        self.next_id += 1
        data = json.dumps({"id": self.next_id, "method": method,
                           "params": params or {}}).encode()
        mask = os.urandom(4)
        size = len(data)
        head = bytes([0x81]) + (bytes([0x80 | size]) if size < 126 else
                                bytes([0x80 | 126]) + size.to_bytes(2, "big") if size < 65536 else
                                bytes([0x80 | 127]) + size.to_bytes(8, "big"))
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))
        while True:
            answer = json.loads(self._message())
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("DevTools: " + json.dumps(answer)[:300])
                return answer.get("result", {})
            if on_event and "method" in answer:
                on_event(answer)

    def next_event(self):
        """The next event the engine sends (a command's answers are not waited for here)."""
        return json.loads(self._message())

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("DevTools: " + json.dumps(result)[:300])
        return result["result"].get("value")

    def page_offset_us(self):
        """Microseconds to add to the page's clock (timeOrigin + now, ms) to get this machine's
        CLOCK_MONOTONIC, from the quickest of a few asks."""
        best = None
        for _ in range(15):
            before = time.monotonic()
            page_ms = self.evaluate("performance.timeOrigin + performance.now()")
            after = time.monotonic()
            if best is None or after - before < best[0]:
                best = (after - before, (before + after) / 2 * 1e6 - page_ms * 1000.0)
        return best[1]

    def close(self):
        self.sock.close()


# In the page, ahead of the player (capture on the window): when each key event was made (its
# timeStamp), when the page's script saw it, and when the next animation frame began and ran.
KEY_LOG = """(() => {
  const log = window.__onscreenKeys = [];
  const seen = (e) => {
    const entry = {type: e.type, stamp: e.timeStamp, handler: performance.now()};
    log.push(entry);
    requestAnimationFrame((frame) => { entry.frame = frame; entry.raf = performance.now(); });
  };
  window.addEventListener("keydown", seen, true);
  window.addEventListener("keyup", seen, true);
  return performance.timeOrigin;
})()"""


class KeyPath:
    """The key log in the page, installed before the watch and read after it."""

    def __init__(self, port, deadline):
        self.devtools = DevTools(port, deadline)
        self.origin = self.devtools.evaluate(KEY_LOG)

    def read(self):
        offset = self.devtools.page_offset_us()
        entries = self.devtools.evaluate("window.__onscreenKeys")
        self.devtools.close()
        mono = []
        for e in entries:
            to_us = {k: (self.origin + e[k]) * 1000.0 + offset for k in ("stamp", "handler", "frame", "raf")
                     if e.get(k) is not None}
            mono.append(dict(type=e["type"], **to_us))
        return mono


# ----------------------------------------------------------------------------- the sides

def install(app_dir, movie, folder):
    """The host and the player's files copied into folder with the benchmark's movie as
    QLMR.swf, which is what the host plays; the copied launcher's path."""
    for name in ("quillmoor", "quillmoor-host", "quillmoor-guard"):
        if os.path.exists(os.path.join(app_dir, name)):
            shutil.copy2(os.path.join(app_dir, name), folder)
    shutil.copy2(movie, os.path.join(folder, "QLMR.swf"))
    shutil.copytree(os.path.join(app_dir, "ruffle"), os.path.join(folder, "ruffle"))
    return os.path.join(folder, "quillmoor")


def tree_ticks(root):
    pids, stats = tree_pids(root)
    return {pid: stats[pid][2] for pid in pids if pid in stats}


def watch(probe, display, xserver, root, seconds, key, key_port=None):
    """Runs the probe on the display and the CPU window of the tree beside it; the probe's
    lines, the tree's and X server's CPU seconds over the probe's watch and, with key_port
    (the page's DevTools), the page's key log."""
    path = KeyPath(key_port, time.monotonic() + 20) if key_port else None
    env = dict(os.environ, DISPLAY=display)
    proc = subprocess.Popen([probe, "--seconds", str(seconds), "--key", str(key)], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines, before = [], None
    x_before = 0.0
    for line in proc.stdout:
        lines.append(line.split())
        if lines[-1][0] == "ready":
            before = tree_ticks(root)
            x_before = cpu_of(xserver)
    after = tree_ticks(root)
    x_after = cpu_of(xserver)
    error = proc.stderr.read()
    if proc.wait() != 0 or before is None:
        raise RuntimeError(f"probe failed ({proc.returncode}): {error.strip()}")
    cpu_s = sum(ticks - before.get(pid, 0) for pid, ticks in after.items()) / CLK_TCK
    return lines, cpu_s, x_after - x_before, path.read() if path else None


def run_host(launcher, display, probe, settle, seconds, timeout, extra_env, key_path=False):
    """`launcher`: the command that starts the host (its launcher, maybe behind
    tools/in-root)."""
    appdata, env = host_data_and_env(display.display)
    port = free_port() if key_path else None
    if port:
        env["QTWEBENGINE_REMOTE_DEBUGGING"] = f"127.0.0.1:{port}"
    # The page's console at debug level: the player's "Used renderer" line says it is up.
    env["QT_LOGGING_RULES"] = "quillmoor.page.debug=true"
    env.update(extra_env)
    log = []
    proc = None
    try:
        proc = subprocess.Popen(launcher, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, start_new_session=True)

        def read_errors():
            for raw in proc.stderr:
                log.append(raw.decode("utf-8", "replace").rstrip("\n"))

        threading.Thread(target=read_errors, daemon=True).start()
        deadline = time.monotonic() + timeout
        while not any("Used renderer" in line for line in log):
            if time.monotonic() > deadline:
                raise RuntimeError("host: the movie did not start; log:\n  " + "\n  ".join(log[-20:]))
            time.sleep(0.1)
        time.sleep(settle)
        return watch(probe, display.display, display.proc.pid, proc.pid, seconds, KEY_CODE, port)
    finally:
        end_tree(proc)
        shutil.rmtree(appdata, ignore_errors=True)


def make_server(movies, ruffle_dir, reports):
    """The page, the movies (/RUN/movie.swf, the run's rate in the run's name) and the player's
    files on loopback; the page's reports go to `reports`."""
    options = json.dumps(dict(PLAYER_OPTIONS, preferredRenderer="canvas"))

    class Handler(QuietHandler):
        def do_GET(self):
            pieces = urllib.parse.urlsplit(self.path).path.strip("/").split("/")
            if len(pieces) == 2 and pieces[1] == "page.html":
                page = PAGE.replace("__RUN__", json.dumps(pieces[0])).replace("__OPTIONS__", options)
                return self.send(200, page.encode(), "text/html; charset=utf-8")
            if len(pieces) == 2 and pieces[1] == "movie.swf":
                return self.send_file(movies.get(pieces[0].split("-")[0]))
            if len(pieces) == 3 and pieces[1] == "ruffle" and pieces[2] not in ("", ".", ".."):
                return self.send_file(os.path.join(ruffle_dir, pieces[2]))
            return self.send(404, b"not here")

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            pieces = urllib.parse.urlsplit(self.path).path.strip("/").split("/")
            if len(pieces) == 4 and pieces[1] == "report":
                reports.put(pieces[0], pieces[3], json.loads(body or b"null"))
                return self.send(204, b"")
            self.send(404, b"not here")

    server = LoopbackServer(Handler)
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    return server


def run_browser(server, reports, run_id, display, probe, settle, seconds, timeout, key_path=False):
    profile = tempfile.mkdtemp(prefix="qlmr-onscreen-chromium-")
    width, height = display.size.split("x")
    url = f"http://127.0.0.1:{server.server_address[1]}/{run_id}/page.html"
    args = [CHROMIUM, "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={profile}", "--autoplay-policy=no-user-gesture-required",
            "--ozone-platform=x11", "--test-type", "--password-store=basic",
            "--no-default-browser-check", "--kiosk", "--window-position=0,0",
            f"--window-size={width},{height}", url]
    port = free_port() if key_path else None
    if port:
        args.insert(1, f"--remote-debugging-port={port}")
    env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
    env["DISPLAY"] = display.display
    proc = None
    try:
        proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        ready = reports.wait(run_id, "ready", time.monotonic() + timeout)
        if not ready:
            raise RuntimeError("browser: the movie did not start")
        if not ready[2].get("focused"):
            raise RuntimeError("browser: the player did not take focus")
        time.sleep(settle)
        return watch(probe, display.display, display.proc.pid, proc.pid, seconds, KEY_CODE, port)
    finally:
        end_tree(proc)
        shutil.rmtree(profile, ignore_errors=True)


def run_spike(spike, way, server, reports, run_id, display, probe, settle, seconds, timeout,
              extra_env, key_path=False):
    """The browser's page in the engine's own views, without the host: view_spike's widget
    view (the one the host uses) or its Qt Quick window. What the host adds is then told apart
    from what the way to the screen costs."""
    appdata, env = host_data_and_env(display.display)
    url = f"http://127.0.0.1:{server.server_address[1]}/{run_id}/page.html"
    port = free_port() if key_path else None
    if port:
        env["QTWEBENGINE_REMOTE_DEBUGGING"] = f"127.0.0.1:{port}"
    if os.geteuid() == 0:
        # The engine's sandbox refuses root; the host makes the same choice for itself.
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    env.update(extra_env)
    proc = None
    errors = tempfile.TemporaryFile()
    try:
        proc = subprocess.Popen([spike, way, url], env=env, stdout=subprocess.DEVNULL,
                                stderr=errors, stdin=subprocess.DEVNULL, start_new_session=True)
        ready = reports.wait(run_id, "ready", time.monotonic() + timeout)
        if not ready:
            errors.seek(0)
            log = errors.read().decode("utf-8", "replace").strip().splitlines()[-20:]
            raise RuntimeError(f"{way}: the movie did not start; log:\n  " + "\n  ".join(log))
        if not ready[2].get("focused"):
            raise RuntimeError(f"{way}: the player did not take focus")
        time.sleep(settle)
        return watch(probe, display.display, display.proc.pid, proc.pid, seconds, KEY_CODE, port)
    finally:
        end_tree(proc)
        errors.close()
        shutil.rmtree(appdata, ignore_errors=True)


# ----------------------------------------------------------------------------- figures

def path_figures(reads, presses, releases, keys):
    """Where each key's time goes, ms, medians: X event sent -> the event's own time stamp in
    the page -> the page's script sees it -> the next animation frame runs -> the green (or its
    absence) on the screen."""
    out = {}
    for kind, times, wanted, name in (("press", presses, 1, "keydown"), ("release", releases, 0, "keyup")):
        legs = {"stamp": [], "script": [], "frame": [], "screen": []}
        for t in times:
            entry = next((e for e in keys if e["type"] == name and t - 2000 < e["handler"] < t + 500_000), None)
            seen = next((r[0] for r in reads if r[0] > t and r[3] == wanted), None)
            if entry is None or seen is None or "raf" not in entry:
                continue
            legs["stamp"].append((entry["stamp"] - t) / 1000.0)
            legs["script"].append((entry["handler"] - entry["stamp"]) / 1000.0)
            legs["frame"].append((entry["raf"] - entry["handler"]) / 1000.0)
            legs["screen"].append((seen - entry["raf"]) / 1000.0)
        for leg, values in legs.items():
            out[f"{kind}_{leg}_ms"] = statistics.median(values) if values else float("nan")
        out[f"{kind}_path_n"] = len(legs["stamp"])
    return out


def figures(lines, cpu_s, x_cpu_s, keys=None):
    """What one run's probe lines say."""
    reads = [(int(p[1]), int(p[2]), int(p[3]), int(p[4])) for p in lines if p[0] == "frame"]
    start = next(int(p[1]) for p in lines if p[0] == "ready")
    end = next(int(p[1]) for p in lines if p[0] == "end")
    damage = next(int(p[2]) for p in lines if p[0] == "end")
    presses = [int(p[1]) for p in lines if p[0] == "press"]
    releases = [int(p[1]) for p in lines if p[0] == "release"]
    seconds = (end - start) / 1e6
    # Where the stage was found, to check that both sides draw it at the same size.
    stage = next("%sx%s+%s+%s" % (p[3], p[4], p[1], p[2]) for p in lines if p[0] == "stage")

    shown, dropped, unreadable = [], 0, 0
    last = None
    for t, _, counter, _ in reads:
        if counter < 0:
            unreadable += 1
            continue
        if counter != last:
            if last is not None:
                dropped += (counter - last) % 65536 - 1
            shown.append(t)
            last = counter
    gaps = [(b - a) / 1000.0 for a, b in zip(shown, shown[1:])]

    def delays(times, wanted):
        out, missed = [], 0
        # A key let go as the watch ends has no read after it: not a miss.
        for t in (t for t in times if t < end - 500_000):
            seen = next((r[0] for r in reads if r[0] > t and r[3] == wanted), None)
            # Within half a second, or the movie did not see the key at all.
            if seen is None or seen - t > 500_000:
                missed += 1
            else:
                out.append((seen - t) / 1000.0)
        return out, missed

    press, press_missed = delays(presses, 1)
    release, release_missed = delays(releases, 0)
    frames = len(shown)
    path = path_figures(reads, presses, releases, keys) if keys is not None else {}
    return path | {
        "seconds": seconds, "stage": stage, "damage_events": damage, "reads": len(reads), "unreadable": unreadable,
        "fps": frames / seconds, "frames": frames, "dropped": dropped,
        "gap_median_ms": statistics.median(gaps) if gaps else float("nan"),
        "gap_p95_ms": percentile(gaps, 0.95), "gap_max_ms": max(gaps) if gaps else float("nan"),
        "keys": len(presses), "press_missed": press_missed, "release_missed": release_missed,
        "press_median_ms": statistics.median(press) if press else float("nan"),
        "press_p95_ms": percentile(press, 0.95),
        "press_min_ms": min(press) if press else float("nan"),
        "release_median_ms": statistics.median(release) if release else float("nan"),
        "release_p95_ms": percentile(release, 0.95),
        "cpu_cores": cpu_s / seconds, "cpu_ms_per_frame": cpu_s * 1000.0 / frames if frames else float("nan"),
        "x_cores": x_cpu_s / seconds, "press_ms": press, "release_ms": release,
    }


COLUMNS = [("fps", "frames/s", "{:.1f}"), ("gap_median_ms", "gap med", "{:.1f}"),
           ("gap_p95_ms", "gap p95", "{:.1f}"), ("dropped", "dropped", "{:.0f}"),
           ("press_median_ms", "press med", "{:.1f}"), ("press_p95_ms", "press p95", "{:.1f}"),
           ("release_median_ms", "rel med", "{:.1f}"), ("release_p95_ms", "rel p95", "{:.1f}"),
           ("cpu_cores", "CPU cores", "{:.3f}"), ("cpu_ms_per_frame", "CPU ms/fr", "{:.2f}"),
           ("x_cores", "X cores", "{:.3f}")]


def print_table(runs, rates, out, hosts=("host",)):
    def emit(text=""):
        print(text, file=out)

    head = "{:<9}{:<9}{:>5}".format("run", "side", "fps") + "".join(
        "{:>11}".format(title) for _, title, _ in COLUMNS)
    emit(head)
    emit("-" * len(head))

    def row(label, side, rate, values):
        emit("{:<9}{:<9}{:>5}".format(label, side, rate) + "".join(
            "{:>11}".format(fmt.format(values[key]) if key in values else "")
            for key, _, fmt in COLUMNS))

    for r in runs:
        row(str(r["round"]), r["side"], r["rate"], r)
    emit("-" * len(head))
    summary = {}
    for rate in rates:
        for side in (*hosts, "browser"):
            mine = [r for r in runs if r["side"] == side and r["rate"] == rate]
            # Key delays pooled over the runs: a median of two medians says less.
            med = {key: statistics.median(r[key] for r in mine) for key, _, _ in COLUMNS}
            for kind in ("press", "release"):
                pooled = [d for r in mine for d in r[kind + "_ms"]]
                med[kind + "_median_ms"] = statistics.median(pooled) if pooled else float("nan")
                med[kind + "_p95_ms"] = percentile(pooled, 0.95)
            summary[(side, rate)] = med
            row("median", side, rate, med)
        b = summary[("browser", rate)]
        for side in hosts:
            h = summary[(side, rate)]
            emit("{:<9}{:<9}{:>5}".format("ratio", side[:4] + "/b", rate) + "".join(
                "{:>11}".format("{:.2f}".format(h[key] / b[key]) if b[key] else "")
                for key, _, _ in COLUMNS))
    emit()
    emit("medians over runs; key delays pooled over the runs' presses (%d presses in all); "
         "missed keys: %d; unreadable reads: %d; stage on screen: %s" % (
             sum(r["keys"] for r in runs), sum(r["press_missed"] + r["release_missed"] for r in runs),
             sum(r["unreadable"] for r in runs),
             ", ".join(sorted({f"{r['side']} {r['stage']}" for r in runs}))))
    return summary


def print_path(runs, rates, out):
    legs = ("stamp", "script", "frame", "screen")
    print("\nwhere a key's time goes, ms (medians of the runs' medians): X event sent -> the "
          "event's time stamp in the page -> the page's script -> the next animation frame "
          "runs -> on the screen", file=out)
    print("{:<9}{:>5}{:>9}".format("side", "fps", "key") + "".join("{:>9}".format(p) for p in legs)
          + "{:>9}".format("keys"), file=out)
    for rate in rates:
        for side in sorted({r["side"] for r in runs}):
            mine = [r for r in runs if r["side"] == side and r["rate"] == rate and "press_path_n" in r]
            for kind in ("press", "release"):
                if not mine:
                    continue
                cells = "".join("{:>9.1f}".format(statistics.median(r[f"{kind}_{p}_ms"] for r in mine))
                                for p in legs)
                print("{:<9}{:>5}{:>9}".format(side, rate, kind) + cells + "{:>9}".format(
                    sum(r[f"{kind}_path_n"] for r in mine)), file=out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=2, help="rounds per rate (default 2)")
    parser.add_argument("--rates", type=int, nargs="+", default=[30, 60], choices=(30, 60))
    parser.add_argument("--seconds", type=float, default=15, help="watched per run (default 15)")
    parser.add_argument("--settle", type=float, default=4,
                        help="seconds from the movie's start to the watch (default 4)")
    parser.add_argument("--size", default="1280x1024", help="each side's screen (default %(default)s)")
    parser.add_argument("--host", default=DEFAULT_HOST, help="the launcher (default %(default)s)")
    parser.add_argument("--probe", default=DEFAULT_PROBE, help="default %(default)s")
    parser.add_argument("--host-env", action="append", default=[], metavar="NAME=VALUE",
                        help="set in the host's environment (again for more); a lever measured "
                             "alone, e.g. QSG_RENDER_LOOP=basic")
    parser.add_argument("--spike", default=DEFAULT_SPIKE, help="default %(default)s")
    parser.add_argument("--sides", nargs="+", default=["host", "browser"],
                        choices=("host", "root", "browser", "widget", "quick"),
                        help="widget and quick: the browser's page in view_spike's two views; "
                             "root: the host built in --root, run inside it")
    add_root_arguments(parser, "the side root")
    parser.add_argument("--timeout", type=float, default=60, help="seconds allowed for a start")
    parser.add_argument("--key-path", action="store_true",
                        help="also time each key in the page through its DevTools port (the "
                             "engine's remote debugging, on for both sides): when the page got "
                             "it and when its next animation frame ran")
    parser.add_argument("--json", help="also write every run's figures to this file")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    extra_env = dict(item.split("=", 1) for item in args.host_env)
    app_dir = os.path.dirname(os.path.abspath(args.host))
    movies = {rate: os.path.join(os.path.dirname(os.path.abspath(args.probe)), f"OnScreen{rate}.swf")
              for rate in args.rates}
    for needed in [args.host, args.probe, os.path.join(app_dir, "ruffle", "ruffle.js"),
                   CHROMIUM, *movies.values()]:
        if not os.path.exists(needed):
            hint = " (Debian's chromium package)" if needed == CHROMIUM else ""
            parser.error(f"missing: {needed}{hint}")

    if "root" in args.sides and not args.root:
        parser.error("the side root needs --root")
    # The root reaches the machine's /tmp (tools/in-root binds it): the host copied there
    # runs inside it under the same path.
    work = tempfile.mkdtemp(prefix="qlmr-onscreen-", dir="/tmp")
    runs = []
    server = None
    try:
        launchers = {}
        for rate in args.rates:
            folder = os.path.join(work, f"host{rate}")
            os.makedirs(folder)
            launchers[("host", rate)] = [install(app_dir, movies[rate], folder)]
            if "root" in args.sides:
                root = os.path.abspath(args.root)
                folder = os.path.join(work, f"root{rate}")
                os.makedirs(folder)
                inside = os.path.join(root, os.path.dirname(args.root_host).lstrip("/"))
                launchers[("root", rate)] = [IN_ROOT, root, install(inside, movies[rate], folder)]
        reports = Reports()
        server = make_server({f"fps{rate}": path for rate, path in movies.items()},
                             os.path.join(app_dir, "ruffle"), reports)
        with VirtualDisplay(args.size) as host_display, VirtualDisplay(args.size) as browser_display:
            for rnd in range(1, args.rounds + 1):
                for rate in args.rates:
                    order = args.sides if rnd % 2 else list(reversed(args.sides))
                    for side in order:
                        wait_for_quiet(20)
                        load = os.getloadavg()[0]
                        probe_ms = min(speed_probe_ms() for _ in range(3))
                        if side in ("host", "root"):
                            lines, cpu_s, x_s, keys = run_host(
                                launchers[(side, rate)], host_display, args.probe, args.settle,
                                args.seconds, args.timeout, extra_env, args.key_path)
                        elif side in ("widget", "quick"):
                            lines, cpu_s, x_s, keys = run_spike(
                                args.spike, side, server, reports, f"fps{rate}-r{rnd}-{side}",
                                browser_display, args.probe, args.settle, args.seconds,
                                args.timeout, extra_env, args.key_path)
                        else:
                            lines, cpu_s, x_s, keys = run_browser(
                                server, reports, f"fps{rate}-r{rnd}", browser_display, args.probe,
                                args.settle, args.seconds, args.timeout, args.key_path)
                        r = figures(lines, cpu_s, x_s, keys)
                        r.update(side=side, rate=rate, round=rnd, load_1min=load, speed_probe_ms=probe_ms)
                        runs.append(r)
                        print(f"round {rnd} {rate} fps {side}: {r['fps']:.1f} frames/s, dropped "
                              f"{r['dropped']}, press {r['press_median_ms']:.1f} ms, release "
                              f"{r['release_median_ms']:.1f} ms, CPU {r['cpu_cores']:.3f} cores "
                              f"(load {load:.2f}, probe {probe_ms:.1f} ms)", file=sys.stderr)
    finally:
        if server:
            server.shutdown()
            server.server_close()
        shutil.rmtree(work, ignore_errors=True)

    hosts = tuple(side for side in args.sides if side in ("host", "root"))
    if hosts and set(args.sides) == {*hosts, "browser"}:
        print_table(runs, args.rates, sys.stdout, hosts)
    else:
        for r in runs:
            print(json.dumps({k: v for k, v in r.items() if not k.endswith("_ms") or "median" in k
                              or "p95" in k}))
    if args.key_path:
        print_path(runs, args.rates, sys.stdout)
    if extra_env:
        print("host environment added: " + " ".join(args.host_env))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(runs, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
