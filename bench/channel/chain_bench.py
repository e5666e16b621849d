#!/usr/bin/env python3
"""The whole command chain, measured against a plain browser playing the same movie.

Two sides play the same QLMR.swf with the same web player files (the ruffle/ folder next to the
host), in bench mode: the movie sends "ReadConfigData", gets the answer through its
ConfigDataReadComplete callback, echoes it at once ("echo:ConfigDataReadComplete") and sends the
next one, N times, then "benchDone".

- host: the real host program (--trace) on an Xvfb display of its own. Its trace gives the
  time of every command and document on the host's clock.
- browser: Debian's Chromium, headless, on a page served here on 127.0.0.1. The page answers
  each ReadConfigData through a MessageChannel hop (a callback cannot be called from inside the
  FSCommand handler, and setTimeout(0) is clamped) and times the loop with performance.now().

Runs alternate host, browser, host, ... for --rounds rounds. Per run:
  start     process spawned -> first FSCommand ("movieReady") seen by the peer, seconds
  rtt       ReadConfigData seen -> echo of its answer seen, per trip: median and p95, ms
            (host: from the trace; browser: in the page)
  pss       PSS summed over the whole process tree (every descendant and every process of its
            session) right after "benchDone", MiB
  cpu       user+system CPU seconds of that tree at the same moment
  other CPU CPU seconds the rest of the machine used from spawn to that moment, and stolen the
            CPU seconds the hypervisor took meanwhile: a run with much of either was disturbed
            and is worth repeating
  probe     milliseconds a fixed loop took just before the run: the machine's speed at the
            time, which drifts when its neighbours are busy
Then, per round and side, a run in the movie's ordinary mode (its first screen, 30 frames a
second): the tree's CPU from --settle seconds after the start for --play-seconds while it plays,
then as long again out of sight: the host's window minimized (the host's virtual display has a
window manager for it), the browser's page behind a new tab opened over the DevTools pipe
(headless Chromium hides a background tab's page), or with --browser-on-screen the browser's
window on the host's screen, minimized like the host. Both pages say when they are hidden.
The host's display has the game's own size (--display-size), what a player's screen is
switched to, and the browser's window the same.
The player draws with the same renderer on both sides (canvas, which is what the host's view
gets without a GPU) unless --browser-renderer says otherwise.
Then the median over the runs of each side, and host/browser ratios.

Standard library only. Everything it starts is ended before it returns.
"""

import argparse
import collections
import fcntl
import http.server
import json
import math
import select
import os
import re
import shutil
import signal
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# What the player starts: the launcher, which becomes the game in the same process.
DEFAULT_HOST = os.path.join(REPO, "build", "bench", "app", "quillmoor")
CHROMIUM = "/usr/bin/chromium"
# A host built in another root (the Debian 13 root of tools/debian13) runs inside it through this.
IN_ROOT = os.path.join(REPO, "tools", "in-root")
CLK_TCK = os.sysconf("SC_CLK_TCK")
F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031)
# Trips left out of the "settled" figures, shown beside the main ones.
SETTLE_TRIPS = 50
# Other work on the machine during a run beyond this many CPU seconds marks the run disturbed.
DISTURBED_S = 0.5

# What the host reads from the data folder and the page answers with: a small config.dat as
# the game writes it. The host hands over the file's text, line end included.
CONFIG_TEXT = ("<config><sound>80</sound><music>65</music><fullscreen>1</fullscreen>"
               "<quality>high</quality><lastPlayer>Ada</lastPlayer></config>\r\n")

# The same player settings as the host's own page, so that both sides do the same work.
PLAYER_OPTIONS = {
    "allowScriptAccess": True,
    "autoplay": "on",
    "unmuteOverlay": "hidden",
    "splashScreen": False,
    "contextMenu": "off",
    "menu": False,
    "letterbox": "on",
    "scale": "showAll",
    "quality": "high",
    "wmode": "window",
    "backgroundColor": "#000000",
    "openUrlMode": "deny",
    "polyfills": False,
    "warnOnUnsupportedContent": False,
    "showSwfDownload": False,
    "logLevel": "warn",
    "backgroundExecutionMode": "none",
}

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>chain bench</title>
<style>html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden;background:#000}
ruffle-player{display:block;width:100%;height:100%}</style>
<script>
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = {publicPath: new URL("ruffle/", document.baseURI).href, polyfills: false};
</script>
<script src="ruffle/ruffle.js"></script>
</head><body><script>
"use strict";
const RUN = __RUN__, TRIPS = __TRIPS__, CONFIG = __CONFIG__, OPTIONS = __OPTIONS__;
const PARAMETERS = TRIPS > 0 ? "bench=" + TRIPS : "";
// The player names the renderer it chose in one console line; keep it for the report.
// The same line tells when the player's instance exists (its code and wasm loaded).
let renderer = "", playerUp = null;
const scriptStart = performance.now();
const consoleLog = console.log.bind(console);
console.log = (...args) => {
  const m = /Used renderer: ([^)]*)[)]/.exec(String(args[0]));
  if (m) { renderer = m[1]; playerUp = performance.now(); }
  consoleLog(...args);
};
function report(event, data) {
  fetch("report/" + RUN + "/" + event, {method: "POST", body: JSON.stringify(data)}).catch(() => {});
}
const sent = [], rtt = [];
const answers = [];
let mismatched = 0, unexpected = 0, player = null;
// The answer goes out after the FSCommand handler has returned, one task later.
const hop = new MessageChannel();
hop.port1.onmessage = () => {
  const arg = answers.shift();
  try {
    player.ruffle().callExternalInterface("ConfigDataReadComplete", arg);
  } catch (e) {
    report("error", {message: "callExternalInterface: " + e});
  }
};
function onFSCommand(command, arg) {
  const t = performance.now();
  switch (command) {
  case "movieReady":
    report("ready", {wall_ms: performance.timeOrigin + t, since_origin_ms: t,
                     origin_wall_ms: performance.timeOrigin, script_ms: scriptStart,
                     player_up_ms: playerUp});
    break;
  case "ReadConfigData":
    sent.push(t);
    answers.push(CONFIG);
    hop.port2.postMessage(0);
    break;
  case "echo:ConfigDataReadComplete":
    rtt.push(t - sent[rtt.length]);
    if (arg !== CONFIG) mismatched++;
    break;
  case "benchDone":
    report("done", {rtt_ms: rtt, renderer: renderer,
                    isolated: self.crossOriginIsolated, sent: sent.length, mismatched: mismatched,
                    unexpected: unexpected, total: String(arg)});
    break;
  default:
    unexpected++;
  }
  return true;
}
player = window.RufflePlayer.newest().createPlayer();
document.body.append(player);
player.ruffle().addFSCommandHandler(onFSCommand);
document.addEventListener("visibilitychange", () => report("visibility", {state: document.visibilityState}));
player.ruffle().load(Object.assign({url: "QLMR.swf", parameters: PARAMETERS}, OPTIONS))
  .catch((e) => report("error", {message: "load: " + e}));
</script></body></html>
"""


# ----------------------------------------------------------------------------- processes

def read_stat(pid):
    """(ppid, session, cpu ticks) of one process, or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read().decode("latin-1")
    except OSError:
        return None
    rest = data[data.rfind(")") + 2:].split()
    # rest[0] is the state; ppid, pgrp, session follow; utime and stime are fields 14 and 15.
    return int(rest[1]), int(rest[3]), int(rest[11]) + int(rest[12])


def tree_pids(root):
    """The root, all its descendants and every process of its session (the root leads one)."""
    stats = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            st = read_stat(int(name))
            if st:
                stats[int(name)] = st
    found = {root} if root in stats else set()
    found |= {pid for pid, (_, sid, _) in stats.items() if sid == root}
    grew = True
    while grew:
        grew = False
        for pid, (ppid, _, _) in stats.items():
            if ppid in found and pid not in found:
                found.add(pid)
                grew = True
    return found, stats


def memory_of(pids):
    """PSS and RSS in KiB summed over these processes, from smaps_rollup."""
    pss = rss = 0
    counted = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
            counted += 1
        except OSError:
            pass
    return pss, rss, counted


def machine_busy_s():
    """CPU seconds the whole machine has spent busy (not idle, not waiting on I/O, not taken
    by the hypervisor) and stolen by the hypervisor."""
    with open("/proc/stat") as f:
        ticks = [int(x) for x in f.readline().split()[1:]]
    return (sum(ticks[:7]) - ticks[3] - ticks[4]) / CLK_TCK, ticks[7] / CLK_TCK


# The display server of the host's runs: its CPU is counted apart, neither the host's nor other work.
DISPLAY_SERVER = []


def cpu_of(pid):
    st = read_stat(pid)
    return st[2] / CLK_TCK if st else 0.0


def machine_counters():
    """What a run's disturbance is measured against: the machine's busy and stolen time, this
    script's own CPU and the display server's."""
    busy, stolen = machine_busy_s()
    own = os.times()
    return busy, stolen, own.user + own.system, sum(cpu_of(p) for p in DISPLAY_SERVER)


def speed_probe_ms():
    """How long a fixed piece of work takes right now: a machine whose neighbours take its
    shared resources gets slower without any process here using more CPU."""
    start = time.perf_counter()
    total = 0
    for i in range(300_000):
        total += i * i
    return (time.perf_counter() - start) * 1000.0


def wait_for_quiet(limit_s, cores=0.2):
    """Waits, at most limit_s, for a half second in which the machine is nearly idle; returns
    the seconds waited."""
    start = time.monotonic()
    while True:
        busy0, t0 = machine_busy_s()[0], time.monotonic()
        time.sleep(0.5)
        busy = (machine_busy_s()[0] - busy0) / (time.monotonic() - t0)
        waited = time.monotonic() - start
        if busy < cores or waited >= limit_s:
            return waited


def sample_tree(root, busy_at_spawn=None):
    """Memory and CPU of the tree; with the machine's busy time at spawn, also how much CPU went
    to everything else meanwhile (other work on the machine disturbs a run)."""
    pids, stats = tree_pids(root)
    pss, rss, counted = memory_of(pids)
    ticks = sum(stats[p][2] for p in pids if p in stats)
    sample = {"pss_mib": pss / 1024.0, "rss_mib": rss / 1024.0, "processes": counted,
              "cpu_s": ticks / CLK_TCK}
    if busy_at_spawn is not None:
        now = machine_counters()
        delta = [b - a for a, b in zip(busy_at_spawn, now)]
        sample["display_cpu_s"] = delta[3]
        # A process's own CPU time includes what the hypervisor stole from it; the machine's
        # busy time does not.
        sample["other_cpu_s"] = delta[0] + delta[1] - sample["cpu_s"] - delta[2] - delta[3]
        sample["stolen_s"] = delta[1]
    return sample


def end_tree(proc):
    """Ends a process started in a session of its own, with everything it started."""
    if proc is None:
        return
    for sig, grace in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 5.0)):
        pids, _ = tree_pids(proc.pid)
        if not pids and proc.poll() is not None:
            break
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            proc.poll()
            if not tree_pids(proc.pid)[0]:
                break
            time.sleep(0.05)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        pass
    left, _ = tree_pids(proc.pid)
    if left:
        print(f"warning: processes left behind: {sorted(left)}", file=sys.stderr)


class VirtualDisplay:
    """Xvfb of our own for the host, at the game's own screen size (what a player's display is
    switched to), with a window manager so that the game can be minimized; -noreset so that it
    stays the same between runs."""

    def __init__(self, size):
        self.size = size
        self.proc = None
        self.display = None
        self.window_manager = None

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.size + "x24", "-noreset",
             "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_fd)
        ready = threading.Event()
        number = []

        def read():
            with os.fdopen(read_fd) as pipe:
                number.append(pipe.readline().strip())
            ready.set()

        threading.Thread(target=read, daemon=True).start()
        if not ready.wait(15) or not number or not number[0]:
            end_tree(self.proc)
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number[0]
        DISPLAY_SERVER.append(self.proc.pid)
        self.window_manager = subprocess.Popen(
            ["openbox"], env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        DISPLAY_SERVER.append(self.window_manager.pid)
        return self

    def __exit__(self, *exc):
        for proc in (self.window_manager, self.proc):
            if proc.pid in DISPLAY_SERVER:
                DISPLAY_SERVER.remove(proc.pid)
            end_tree(proc)


# ----------------------------------------------------------------------------- statistics

def percentile(values, q):
    """Nearest rank."""
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[max(0, math.ceil(q * len(ordered)) - 1)]


def rtt_stats(rtt_ms, warmup):
    used = rtt_ms[warmup:]
    # The same without the first trips, which overlap the player's own start-up work.
    settled = rtt_ms[max(warmup, SETTLE_TRIPS):] or used
    return {"trips": len(rtt_ms), "used": len(used),
            "settled_median_ms": statistics.median(settled),
            "settled_p95_ms": percentile(settled, 0.95),
            "rtt_median_ms": statistics.median(used) if used else float("nan"),
            "rtt_p95_ms": percentile(used, 0.95),
            "rtt_max_ms": max(used) if used else float("nan"),
            "rtt_mean_ms": statistics.fmean(used) if used else float("nan")}


# ----------------------------------------------------------------------------- the host

def unescape(field):
    out, i = [], 0
    while i < len(field):
        if field[i] == "\\" and i + 1 < len(field):
            out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}.get(field[i + 1], field[i + 1]))
            i += 2
        else:
            out.append(field[i])
            i += 1
    return "".join(out)


def host_data_and_env(display):
    """A data folder of the run's own with a config.dat in it, and the host's environment: what
    ./run gives the host without a GPU."""
    appdata = tempfile.mkdtemp(prefix="qlmr-bench-host-")
    folder = os.path.join(appdata, "Orvanta Games", "Quillmoor")
    os.makedirs(folder)
    with open(os.path.join(folder, "config.dat"), "w", newline="") as f:
        f.write(CONFIG_TEXT)
    runtime = os.path.join(appdata, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ)
    env.update({"DISPLAY": display, "APPDATA": appdata, "QT_QPA_PLATFORM": "xcb",
                "XDG_RUNTIME_DIR": runtime, "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
                # The page's console at debug level: the player names its renderer there.
                "QT_LOGGING_RULES": "quillmoor.player.debug=true"})
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("QT_QUICK_BACKEND", None)
    return appdata, env


def process_kind(pid):
    """The engine's --type of a process ("renderer", "gpu-process", "utility:AudioService",
    ...), or "main" for the program's own. Chromium rewrites the command line of the processes
    it forks as one string, so the switches are looked for anywhere in it."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            line = f.read()
    except OSError:
        return "?"
    kind = re.search(rb"(?:^|[\s\0])--type=([^\s\0]+)", line)
    if not kind:
        return "main"
    name = kind.group(1).decode()
    if name == "utility":
        sub = re.search(rb"--utility-sub-type=([^\s\0]+)", line)
        name += ":" + (sub.group(1).decode().rsplit(".", 1)[-1] if sub else "")
    return name


def thread_ticks(pids):
    """CPU ticks by (process kind, thread name) over these processes' threads (numbered pool
    threads counted together). A process forked from the engine's zygote keeps the zygote's
    command line: a zygote whose parent is a zygote is the page's renderer."""
    kinds = {pid: process_kind(pid) for pid in pids}
    out = collections.Counter()
    for pid in pids:
        kind = kinds[pid]
        if kind == "zygote":
            st = read_stat(pid)
            if st and kinds.get(st[0]) == "zygote":
                kind = "renderer"
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for task in tasks:
            st = read_stat(f"{pid}/task/{task}")
            try:
                with open(f"/proc/{pid}/task/{task}/comm") as f:
                    name = f.read().strip()
            except OSError:
                continue
            if st:
                out[(kind, name.rstrip("0123456789") or name)] += st[2]
    return out


def cpu_window(root, seconds):
    """Cores the tree used over the next `seconds`, in all (from the processes, which keep the
    time of threads that ended meanwhile) and by (process kind, thread)."""
    start_pids, start_stats = tree_pids(root)
    before = {pid: start_stats[pid][2] for pid in start_pids}
    threads_before = thread_ticks(start_pids)
    t0 = time.monotonic()
    time.sleep(seconds)
    pids, stats = tree_pids(root)
    threads_after = thread_ticks(pids)
    elapsed = time.monotonic() - t0
    ticks = sum(stats[pid][2] - before.get(pid, 0) for pid in pids if pid in stats)
    threads = {key: (threads_after[key] - threads_before.get(key, 0)) / CLK_TCK / elapsed
               for key in threads_after}
    return ticks / CLK_TCK / elapsed, threads


def measure_play(root, spawned, settle, seconds, hide, is_hidden):
    """CPU while the movie plays its first screen (from `settle` seconds after the spawn, for
    `seconds`), then while it is out of sight: `hide()` minimizes or hides it and
    `is_hidden(deadline)` waits until the page knows."""
    left = settle - (time.monotonic() - spawned)
    if left > 0:
        time.sleep(left)
    playing, threads = cpu_window(root, seconds)
    hide()
    if not is_hidden(time.monotonic() + 10):
        raise RuntimeError("the page was not told it is out of sight")
    time.sleep(2)
    return {"cpu_play_cores": playing, "cpu_hidden_cores": cpu_window(root, seconds)[0],
            "threads_play": {f"{kind} / {name}": cores for (kind, name), cores in threads.items()}}


def minimize(env, side, *search):
    """Minimizes the visible windows that `xdotool search` finds on env's display."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", *search], env=env,
                           capture_output=True, text=True).stdout.split()
    if not found:
        raise RuntimeError(f"{side}: its window is not to be found")
    for window in found:
        subprocess.run(["xdotool", "windowminimize", "--sync", window], env=env, timeout=10)


def run_host_play(host, display, settle, seconds, timeout, side="host"):
    """The host (a command: the launcher, maybe behind tools/in-root) playing the movie's
    first screen, then minimized."""
    appdata, env = host_data_and_env(display)
    log = []
    proc = None
    try:
        spawned = time.monotonic()
        proc = subprocess.Popen([*host, "--trace"], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, start_new_session=True)

        def read_errors():
            for raw in proc.stderr:
                log.append(raw.decode("utf-8", "replace").rstrip("\n"))

        threading.Thread(target=read_errors, daemon=True).start()

        def wait_log(text, deadline):
            while time.monotonic() < deadline:
                if any(text in line for line in log):
                    return True
                time.sleep(0.1)
            return False

        if not wait_log("Used renderer", spawned + timeout):
            raise RuntimeError("host: the movie did not start; log:\n  " + "\n  ".join(log[-20:]))

        result = {"side": side}
        result.update(measure_play(proc.pid, spawned, settle, seconds,
                                   lambda: minimize(env, "host", "--name", "^Quillmoor$"),
                                   lambda deadline: wait_log("page hidden", deadline)))
        return result
    finally:
        end_tree(proc)
        shutil.rmtree(appdata, ignore_errors=True)


def run_host(host, display, trips, timeout, warmup, side="host"):
    appdata, env = host_data_and_env(display)

    lines = []            # (monotonic read time, raw trace line)
    log = []
    done = threading.Event()
    result = {"side": side}
    proc = None
    try:
        busy0 = machine_counters()
        t0 = time.monotonic()
        proc = subprocess.Popen([*host, "--trace", "--movie-vars", f"bench={trips}"], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        # Room for a whole run of trace lines: the host must never wait on a full pipe.
        try:
            fcntl.fcntl(proc.stdout.fileno(), F_SETPIPE_SZ, 1 << 20)
        except OSError:
            pass

        def read_trace():
            # As little work as possible while the loop runs: this reader shares the two cores
            # with the host. Lines are parsed once the run is over.
            for raw in proc.stdout:
                lines.append((time.monotonic(), raw))
                if b"\tcommand\tbenchDone\t" in raw:
                    result["sample"] = sample_tree(proc.pid, busy0)
                    done.set()
            done.set()

        def read_errors():
            for raw in proc.stderr:
                line = raw.decode("utf-8", "replace").rstrip("\n")
                if "player_up" not in result and "New Ruffle instance created" in line:
                    result["player_up"] = time.monotonic()
                log.append(line)

        readers = [threading.Thread(target=read_trace, daemon=True),
                   threading.Thread(target=read_errors, daemon=True)]
        for r in readers:
            r.start()
        finished = done.wait(timeout)
        if not finished or "sample" not in result:
            raise RuntimeError("host: no benchDone within %.0f s (exit %s); log:\n  %s" % (
                timeout, proc.poll(), "\n  ".join(log[-20:])))
    finally:
        end_tree(proc)
        shutil.rmtree(appdata, ignore_errors=True)

    records = []          # (monotonic read time, trace micros, kind, fields)
    for now, raw in lines:
        parts = raw.decode("utf-8", "replace").rstrip("\n").split("\t")
        if len(parts) < 4 or parts[0] != "trace":
            continue
        records.append((now, int(parts[1]), parts[2], [unescape(p) for p in parts[3:]]))
    if not any(r[2] == "command" and r[3][0] == "movieReady" for r in records):
        raise RuntimeError("host: its trace has no movieReady")
    first = next(r for r in records if r[2] == "command" and r[3][0] == "movieReady")
    result["start_s"] = first[0] - t0
    result["start_trace_s"] = first[1] / 1e6  # since the host's clock started (its main window)
    result["window_s"] = result["start_s"] - result["start_trace_s"]
    if "player_up" in result:
        result["player_up_s"] = result.pop("player_up") - t0
    asks = [r for r in records if r[2] == "command" and r[3][0] == "ReadConfigData"]
    echoes = [r for r in records if r[2] == "command" and r[3][0] == "echo:ConfigDataReadComplete"]
    # The answers; the window manager's focus brings the movie other calls besides.
    invokes = [r for r in records if r[2] == "invoke" and '"ConfigDataReadComplete"' in r[3][0]]
    if len(asks) != trips or len(echoes) != trips or len(invokes) != trips:
        raise RuntimeError(f"host: {len(asks)} asks, {len(invokes)} answers, {len(echoes)} echoes "
                           f"for {trips} trips")
    bad = sum(1 for e in echoes if len(e[3]) < 2 or e[3][1] != CONFIG_TEXT)
    rtt = [(e[1] - a[1]) / 1000.0 for a, e in zip(asks, echoes)]
    # Where a trip goes: inside the host (command in -> document out) and outside it (document
    # out -> echo in: web channel to the page, player call, movie, web channel back).
    inside = [(i[1] - a[1]) / 1000.0 for a, i in zip(asks, invokes)]
    outside = [(e[1] - i[1]) / 1000.0 for i, e in zip(invokes, echoes)]
    result.update(rtt_stats(rtt, warmup))
    result["mismatched"] = bad
    result["renderer"] = next((line.split("Used renderer: ", 1)[1].split(")")[0]
                               for line in log if "Used renderer: " in line), "")
    result["inside_median_ms"] = statistics.median(inside[warmup:])
    result["inside_p95_ms"] = percentile(inside[warmup:], 0.95)
    result["outside_median_ms"] = statistics.median(outside[warmup:])
    result["outside_p95_ms"] = percentile(outside[warmup:], 0.95)
    result["rtt_ms"] = rtt
    result["inside_ms"] = inside
    result.update(result.pop("sample"))
    return result


# ----------------------------------------------------------------------------- the browser

class Reports:
    """What pages POST, by run and event."""

    def __init__(self):
        self.lock = threading.Condition()
        self.events = {}

    def put(self, run, event, data):
        with self.lock:
            self.events.setdefault(run, {})[event] = (time.time(), time.monotonic(), data)
            self.lock.notify_all()

    def wait(self, run, event, deadline, on_error=True):
        with self.lock:
            while True:
                got = self.events.get(run, {})
                if event in got:
                    return got[event]
                if on_error and "error" in got:
                    raise RuntimeError("browser page: " + json.dumps(got["error"][2]))
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.lock.wait(min(left, 0.5))


FILE_TYPES = {".js": "text/javascript", ".wasm": "application/wasm", ".map": "application/json",
              ".swf": "application/x-shockwave-flash", ".html": "text/html; charset=utf-8"}


class QuietHandler(http.server.BaseHTTPRequestHandler):
    """The benchmarks' loopback pages: HTTP/1.1, no request log, nothing cached; a subclass may
    add headers to every answer."""
    protocol_version = "HTTP/1.1"
    extra_headers = ()

    def log_message(self, *args):
        pass

    def send(self, code, body, ctype="text/plain"):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in self.extra_headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def send_file(self, file):
        """The file with its type, or 404 when there is none or it cannot be read."""
        try:
            with open(file or "", "rb") as f:
                body = f.read()
        except OSError:
            return self.send(404, b"not here")
        self.send(200, body, FILE_TYPES.get(os.path.splitext(file)[1], "application/octet-stream"))


class LoopbackServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    """On 127.0.0.1, a port of its own, a thread per connection."""
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, handler):
        super().__init__(("127.0.0.1", 0), handler)

    def handle_error(self, request, client_address):
        # A browser ended at the end of its run drops its idle connections: not news.
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            super().handle_error(request, client_address)


def make_server(app_dir, trips, reports, on_done, renderer):
    ruffle_dir = os.path.join(app_dir, "ruffle")
    movie = os.path.join(app_dir, "QLMR.swf")

    class Handler(QuietHandler):
        # Cross-origin isolated: performance.now() then has microseconds, not 0.1 ms steps.
        extra_headers = (("Cross-Origin-Opener-Policy", "same-origin"),
                         ("Cross-Origin-Embedder-Policy", "require-corp"),
                         ("Cross-Origin-Resource-Policy", "same-origin"))

        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            parts = path.strip("/").split("/")
            if len(parts) == 2 and parts[1] in ("bench.html", "play.html"):
                page = (PAGE.replace("__RUN__", json.dumps(parts[0]))
                        .replace("__TRIPS__", str(trips if parts[1] == "bench.html" else 0))
                        .replace("__CONFIG__", json.dumps(CONFIG_TEXT))
                        .replace("__OPTIONS__", json.dumps(
                            dict(PLAYER_OPTIONS, **({"preferredRenderer": renderer} if renderer else {})))))
                return self.send(200, page.encode(), FILE_TYPES[".html"])
            if len(parts) == 2 and parts[1] == "QLMR.swf":
                return self.send_file(movie)
            if len(parts) == 3 and parts[1] == "ruffle" and parts[2] not in ("", ".", ".."):
                return self.send_file(os.path.join(ruffle_dir, parts[2]))
            return self.send(404, b"not here")

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            parts = urllib.parse.urlsplit(self.path).path.strip("/").split("/")
            if len(parts) == 4 and parts[1] == "report":
                run, event = parts[0], parts[3]
                try:
                    data = json.loads(body or b"null")
                except ValueError:
                    data = {"raw": body.decode("utf-8", "replace")}
                if event == "done":
                    on_done(run)
                reports.put(run, event, data)
                return self.send(204, b"")
            self.send(404, b"not here")

    return LoopbackServer(Handler)


class DevToolsPipe:
    """Chromium's DevTools protocol over --remote-debugging-pipe (it reads fd 3, writes fd 4):
    JSON messages ended by a NUL byte."""

    def __init__(self):
        def high(fd):
            # Above 4, so that moving the child's ends onto 3 and 4 overwrites none of them.
            moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
            os.close(fd)
            return moved

        self.to_child, self.ours_write = map(high, os.pipe())
        self.ours_read, self.from_child = map(high, os.pipe())
        self.buffer = b""
        self.next_id = 0

    def child_setup(self):
        # dup2 leaves the new descriptors open across exec.
        os.dup2(self.to_child, 3)
        os.dup2(self.from_child, 4)

    def started(self):
        os.close(self.to_child)
        os.close(self.from_child)

    def call(self, method, params=None, session=None, timeout=10):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.ours_write, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            while b"\0" not in self.buffer:
                if time.monotonic() > deadline:
                    raise RuntimeError(f"browser: no answer to {method}")
                ready, _, _ = select.select([self.ours_read], [], [], 0.5)
                if ready:
                    chunk = os.read(self.ours_read, 65536)
                    if not chunk:
                        raise RuntimeError("browser: its DevTools pipe closed")
                    self.buffer += chunk
            raw, self.buffer = self.buffer.split(b"\0", 1)
            answer = json.loads(raw)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(f"browser: {method}: {answer['error']}")
                return answer.get("result", {})

    def close(self):
        for fd in (self.ours_write, self.ours_read):
            try:
                os.close(fd)
            except OSError:
                pass


class Browser:
    def __init__(self, app_dir, trips, window_size, renderer=None):
        self.window_size = window_size
        self.reports = Reports()
        self.procs = {}
        self.busy_at_spawn = {}
        self.samples = {}
        self.server = make_server(app_dir, trips, self.reports, self._done, renderer)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.2},
                                       daemon=True)
        self.thread.start()

    def _done(self, run):
        # Sampled before the page is told its report arrived, at the same point as the host.
        proc = self.procs.get(run)
        if proc is not None:
            self.samples[run] = sample_tree(proc.pid, self.busy_at_spawn.get(run))

    def close(self):
        self.server.shutdown()
        self.server.server_close()

    def arguments(self, profile, run_id, page, on_screen=False):
        url = f"http://127.0.0.1:{self.port}/{run_id}/{page}"
        common = [CHROMIUM, "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", f"--user-data-dir={profile}/data",
                  "--autoplay-policy=no-user-gesture-required",
                  "--window-size=" + self.window_size.replace("x", ",")]
        if not on_screen:
            return common[:1] + ["--headless"] + common[1:] + [url]
        return common + ["--ozone-platform=x11", "--test-type", "--password-store=basic",
                         "--no-default-browser-check", "--window-position=0,0", f"--app={url}"]

    def run_play(self, run_id, settle, seconds, timeout, display=None):
        """The movie's first screen playing in the page, then the page out of sight: headless,
        behind a new tab (headless Chromium tells a page in a background tab that it is hidden);
        with `display`, the browser shows its window there, as the host does, and is minimized
        like the host."""
        profile = tempfile.mkdtemp(prefix="qlmr-bench-chromium-")
        pipe = DevToolsPipe()
        proc = None
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        if display:
            env["DISPLAY"] = display
            env.pop("WAYLAND_DISPLAY", None)
        try:
            args = self.arguments(profile, run_id, "play.html", on_screen=bool(display))
            args.insert(1, "--remote-debugging-pipe")
            spawned = time.monotonic()
            proc = subprocess.Popen(args, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    stdin=subprocess.DEVNULL, start_new_session=True,
                                    # Python's own descriptors are closed at exec anyway;
                                    # closing the rest would close the pipe's 3 and 4.
                                    preexec_fn=pipe.child_setup, close_fds=False)
            pipe.started()
            if not self.reports.wait(run_id, "ready", spawned + timeout):
                raise RuntimeError("browser: the movie did not start")

            def hide():
                if not display:
                    pipe.call("Target.createTarget", {"url": "about:blank"})
                    return
                minimize(env, "browser", "--class", "chromium")

            def is_hidden(deadline):
                got = self.reports.wait(run_id, "visibility", deadline)
                return bool(got) and got[2].get("state") == "hidden"

            result = {"side": "browser"}
            result.update(measure_play(proc.pid, spawned, settle, seconds, hide, is_hidden))
            return result
        finally:
            end_tree(proc)
            pipe.close()
            shutil.rmtree(profile, ignore_errors=True)

    def run(self, run_id, trips, timeout, warmup):
        profile = tempfile.mkdtemp(prefix="qlmr-bench-chromium-")
        log_path = os.path.join(profile, "chromium.log")
        args = self.arguments(profile, run_id, "bench.html")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        result = {"side": "browser"}
        proc = None
        try:
            with open(log_path, "wb") as log:
                self.busy_at_spawn[run_id] = machine_counters()
                wall0 = time.time()
                t0 = time.monotonic()
                proc = subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
                self.procs[run_id] = proc
                deadline = t0 + timeout
                ready = self.reports.wait(run_id, "ready", deadline)
                done = self.reports.wait(run_id, "done", deadline) if ready else None
            if not ready or not done or run_id not in self.samples:
                with open(log_path, "rb") as f:
                    tail = f.read().decode("utf-8", "replace").splitlines()[-20:]
                raise RuntimeError("browser: no %s within %.0f s; chromium said:\n  %s" % (
                    "movieReady" if not ready else "benchDone", timeout, "\n  ".join(tail)))
        finally:
            end_tree(proc)
            self.procs.pop(run_id, None)
            shutil.rmtree(profile, ignore_errors=True)

        arrived_wall, arrived_mono, data = ready
        result["start_s"] = data["wall_ms"] / 1000.0 - wall0
        result["start_post_s"] = arrived_mono - t0  # when its report reached us, for comparison
        result["start_page_s"] = data["since_origin_ms"] / 1000.0  # since navigation began
        result["navigation_s"] = data["origin_wall_ms"] / 1000.0 - wall0
        if data.get("player_up_ms") is not None:
            result["player_up_s"] = (data["origin_wall_ms"] + data["player_up_ms"]) / 1000.0 - wall0
        body = done[2]
        rtt = body["rtt_ms"]
        if len(rtt) != trips or body["sent"] != trips:
            raise RuntimeError(f"browser: {body['sent']} asks, {len(rtt)} echoes for {trips} trips")
        result.update(rtt_stats(rtt, warmup))
        result["mismatched"] = body["mismatched"]
        result["renderer"] = body.get("renderer", "")
        result["isolated"] = body.get("isolated")
        result["rtt_ms"] = rtt
        result.update(self.samples.pop(run_id))
        return result


# ----------------------------------------------------------------------------- report

COLUMNS = [("player_up_s", "player s", "{:.3f}"), ("start_s", "start s", "{:.3f}"), ("rtt_median_ms", "rtt med ms", "{:.3f}"),
           ("rtt_p95_ms", "rtt p95 ms", "{:.3f}"), ("rtt_max_ms", "rtt max ms", "{:.2f}"),
           ("pss_mib", "PSS MiB", "{:.1f}"), ("rss_mib", "RSS MiB", "{:.1f}"),
           ("processes", "procs", "{:.0f}"), ("cpu_s", "CPU s", "{:.2f}"),
           ("other_cpu_s", "other CPU s", "{:.2f}"), ("stolen_s", "stolen s", "{:.2f}"),
           ("probe_ms", "probe ms", "{:.1f}")]


PLAY_KEYS = ("cpu_play_cores", "cpu_hidden_cores")


def summarize(runs, plays=(), on_screen=False, hosts=("host",)):
    """Medians per side, each host side's ratios to the browser and its goals: the start at most
    0.6x the browser's, the memory at most 0.75x, the CPU while playing at most 1.0x of the
    headless browser or 0.95x of the browser on screen."""
    cpu_goal = 0.95 if on_screen else 1.0
    summary = {}
    for side in (*hosts, "browser"):
        mine = [r for r in runs if r["side"] == side]
        keys = [key for key, _, _ in COLUMNS]
        if side != "browser":
            keys += ["inside_median_ms", "inside_p95_ms", "outside_median_ms", "outside_p95_ms",
                     "window_s", "display_cpu_s"]
        else:
            keys += ["navigation_s"]
        keys += ["settled_median_ms", "settled_p95_ms"]
        summary[side] = {key: statistics.median(r[key] for r in mine if key in r)
                         if any(key in r for r in mine) else float("nan") for key in keys}
        summary[side]["renderers"] = sorted({r.get("renderer", "") for r in mine})
        for key in PLAY_KEYS:
            values = [p[key] for p in plays if p["side"] == side]
            summary[side][key] = statistics.median(values) if values else float("nan")
        if plays:
            names = {name for p in plays if p["side"] == side for name in p["threads_play"]}
            summary[side]["threads_play"] = {
                name: statistics.median(p["threads_play"].get(name, 0.0)
                                        for p in plays if p["side"] == side)
                for name in names}
    summary["ratios"], summary["goals_by_host"] = {}, {}
    for side in hosts:
        ratio = {key: (summary[side][key] / summary["browser"][key]
                       if summary["browser"][key] else float("nan"))
                 for key in [k for k, _, _ in COLUMNS] + list(PLAY_KEYS)
                 if key not in ("processes", "other_cpu_s", "stolen_s", "probe_ms")}
        h = summary[side]
        goals = {
            "start_at_most_0.6x": ratio["start_s"] <= 0.6,
            "memory_at_most_0.75x": ratio["pss_mib"] <= 0.75,
            "rtt_median_at_most_0.5ms": h["rtt_median_ms"] <= 0.5,
            "rtt_p95_at_most_3ms": h["rtt_p95_ms"] <= 3.0,
        }
        if plays:
            goals["cpu_playing_at_most_%sx" % cpu_goal] = ratio["cpu_play_cores"] <= cpu_goal
            goals["cpu_minimized_under_0.05_cores"] = h["cpu_hidden_cores"] < 0.05
        summary["ratios"][side] = ratio
        summary["goals_by_host"][side] = goals
    # The first host's, under the names they always had.
    summary["ratio"] = summary["ratios"][hosts[0]]
    summary["goals"] = summary["goals_by_host"][hosts[0]]
    return summary


def print_table(runs, plays, summary, args, xvfb_pss, out, hosts=("host",)):
    def emit(*items):
        print(*items, file=out)

    head = "{:<8}{:<9}".format("run", "side") + "".join("{:>12}".format(t) for _, t, _ in COLUMNS)
    emit(head)
    emit("-" * len(head))

    def row(label, side, values):
        cells = "".join("{:>12}".format(fmt.format(values[k]) if k in values else "")
                        for k, _, fmt in COLUMNS)
        emit("{:<8}{:<9}".format(label, side) + cells)

    disturbed = [r for r in runs if r.get("other_cpu_s", 0) > DISTURBED_S]
    for r in runs:
        row(str(r["round"]) + ("*" if r in disturbed else ""), r["side"], r)
    emit("-" * len(head))
    for side in (*hosts, "browser"):
        row("median", side, summary[side])
    for side in hosts:
        ratio = summary["ratios"][side]
        emit("{:<8}{:<9}".format("ratio", side[:4] + "/b") + "".join(
            "{:>12}".format("{:.2f}".format(ratio[k]) if k in ratio else "") for k, _, _ in COLUMNS))
    b = summary["browser"]
    emit()
    retried = sum(r["attempt"] - 1 for r in runs)
    if disturbed or retried:
        emit(f"* disturbed: other processes used more than {DISTURBED_S} CPU s during the run "
             f"({len(disturbed)} of {len(runs)} runs kept; {retried} runs repeated for it)")
    emit(f"trips per run: {args.trips}; statistics over trips {args.warmup + 1}..{args.trips} "
         f"({'nothing discarded' if args.warmup == 0 else f'first {args.warmup} discarded'})")
    for side in hosts:
        h = summary[side]
        emit("%s: without the first %d trips of each run: rtt median/p95 %.3f/%.3f ms (browser "
             "%.3f/%.3f ms)" % (side, max(SETTLE_TRIPS, args.warmup), h["settled_median_ms"],
                                h["settled_p95_ms"], b["settled_median_ms"], b["settled_p95_ms"]))
        emit("%s: trip split (median of runs): inside the host %.3f ms (p95 %.3f), outside "
             "(web channel, page, player, movie) %.3f ms (p95 %.3f)" % (
                 side, h["inside_median_ms"], h["inside_p95_ms"], h["outside_median_ms"],
                 h["outside_p95_ms"]))
        emit("%s: start, medians: main window %.3f s, player instance %.3f s, movieReady %.3f s"
             % (side, h["window_s"], h["player_up_s"], h["start_s"]))
        emit("%s: player renderer %s; its Xvfb (not in its figures): %.2f CPU s per run (median)"
             % (side, ",".join(h["renderers"]) or "?", h["display_cpu_s"]))
    emit("browser: start, medians: navigation %.3f s, player instance %.3f s, movieReady %.3f s; "
         "player renderer %s" % (b["navigation_s"], b["player_up_s"], b["start_s"],
                                 ",".join(b["renderers"]) or "?"))
    emit("the hosts' Xvfb (headless Chromium needs none): %.1f MiB PSS" % xvfb_pss)
    if plays:
        emit()
        emit("CPU, cores, the movie's first screen: playing (seconds %g to %g after the start), "
             "then %s, %g s each" % (
                 args.settle, args.settle + args.play_seconds,
                 "both minimized, the browser's window on the host's screen (the X server's "
                 "own CPU counted on neither side)" if args.browser_on_screen else
                 "minimized (host) or in a background tab (headless browser)", args.play_seconds))
        for p in plays:
            emit("  round %d %-8s playing %.3f  out of sight %.3f" % (
                p["round"], p["side"], p["cpu_play_cores"], p["cpu_hidden_cores"]))
        for side in (*hosts, "browser"):
            emit("  median   %-8s playing %.3f  out of sight %.3f" % (
                side, summary[side]["cpu_play_cores"], summary[side]["cpu_hidden_cores"]))
        for side in hosts:
            ratio = summary["ratios"][side]
            emit("  ratio    %-8s playing %.2f  out of sight %.2f" % (
                side[:6] + "/b", ratio["cpu_play_cores"], ratio["cpu_hidden_cores"]))
        emit()
        emit("CPU playing by process and thread, cores, medians (threads under 0.002 left out; "
             "medians do not add up to the tree's exactly):")
        sides = (*hosts, "browser")
        threads = {side: summary[side]["threads_play"] for side in sides}
        names = [n for n in set().union(*threads.values())
                 if max(threads[side].get(n, 0.0) for side in sides) >= 0.002]
        emit("  %-44s" % "process / thread" + "".join(" %8s" % side[:8] for side in sides))
        for name in sorted(names, key=lambda n: tuple(-threads[side].get(n, 0.0) for side in sides)):
            emit("  %-44s" % name[:44] + "".join(
                " %8s" % ("%.3f" % threads[side][name] if name in threads[side] else "-")
                for side in sides))
    emit()
    for side in hosts:
        emit(f"goals ({side}): " + "; ".join(
            f"{name.replace('_', ' ')}: {'yes' if met else 'NO'}"
            for name, met in summary["goals_by_host"][side].items()))


def add_root_arguments(parser, side):
    """--root and --root-host: a host side built in another root folder."""
    parser.add_argument("--root", help=side + ": the game built in this root folder (the Debian "
                        "13 root of tools/debian13, say), run inside it with tools/in-root on "
                        "the same screen; needs root")
    parser.add_argument("--root-host", default="/work/quillmoor/build/ci/app/quillmoor",
                        help="with --root: its launcher, as a path inside the root "
                             "(default %(default)s)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5, help="host+browser pairs (default 5)")
    parser.add_argument("--trips", type=int, default=300, help="round trips per run (default 300)")
    parser.add_argument("--warmup", type=int, default=0,
                        help="leave the first N trips of each run out of the statistics (default 0)")
    parser.add_argument("--host", default=DEFAULT_HOST, help="the host program (default %(default)s)")
    parser.add_argument("--timeout", type=float, default=0,
                        help="seconds allowed per run (default 60 + 0.1 per trip)")
    parser.add_argument("--browser-renderer", default="canvas",
                        choices=("auto", "webgpu", "wgpu-webgl", "webgl", "canvas"),
                        help="the player's renderer in the browser (default canvas: what the "
                             "host's view, without GPU, ends up with; auto lets the player choose, "
                             "which in headless Chromium is wgpu-webgl on a software GL)")
    parser.add_argument("--quiet-wait", type=float, default=20,
                        help="before each run, wait up to this many seconds for the machine to "
                             "be nearly idle (default 20)")
    parser.add_argument("--retries", type=int, default=2,
                        help="run again, up to this many times, a run that other work on the "
                             "machine disturbed (default 2); the last attempt counts")
    parser.add_argument("--play-seconds", type=float, default=10,
                        help="per round and side, a run of the movie's first screen measured "
                             "this many seconds playing and as long out of sight; 0: none "
                             "(default 10)")
    parser.add_argument("--settle", type=float, default=8,
                        help="seconds from the start to the CPU measurement (default 8)")
    parser.add_argument("--display-size", default="1024x768",
                        help="the host's virtual screen (default 1024x768: the game's own size, "
                             "which a player's display is switched to; the browser's window has "
                             "the same size)")
    parser.add_argument("--browser-on-screen", action="store_true",
                        help="the browser's play runs show its window on the host's virtual "
                             "screen (not headless; the window manager's frame leaves its page "
                             "a little smaller than the screen), so that it too puts every "
                             "frame on a display, and are minimized like the host")
    add_root_arguments(parser, "a second host side, \"root\"")
    parser.add_argument("--other-host", help="a second host side, \"other\": another launcher "
                        "on this machine (the portable bundle's, say), interleaved the same way")
    parser.add_argument("--json", action="store_true",
                        help="print the results as JSON on stdout (the table goes to stderr)")
    parser.add_argument("--keep-trips", action="store_true", help="with --json: every trip time")
    args = parser.parse_args()
    # Ended from outside: still end everything this started (the finally blocks run).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if args.rounds < 1 or args.trips < 1 or not 0 <= args.warmup < args.trips or args.retries < 0:
        parser.error("need rounds >= 1, trips >= 1, 0 <= warmup < trips and retries >= 0")
    host = os.path.abspath(args.host)
    app_dir = os.path.dirname(host)
    for needed in (host, os.path.join(app_dir, "QLMR.swf"), os.path.join(app_dir, "ruffle", "ruffle.js"),
                   CHROMIUM):
        if not os.path.exists(needed):
            hint = " (Debian's chromium package: apt-get install chromium)" if needed == CHROMIUM else ""
            parser.error(f"missing: {needed}{hint}")
    timeout = args.timeout or 60 + 0.1 * args.trips
    commands = {"host": [host]}
    if args.root:
        root = os.path.abspath(args.root)
        if not os.access(os.path.join(root, args.root_host.lstrip("/")), os.X_OK):
            parser.error(f"missing: {args.root_host} in {root}")
        commands["root"] = [IN_ROOT, root, args.root_host]
    if args.other_host:
        if not os.access(args.other_host, os.X_OK):
            parser.error(f"missing: {args.other_host}")
        commands["other"] = [os.path.abspath(args.other_host)]
    hosts = tuple(commands)

    runs = []
    plays = []
    browser = None
    xvfb_pss = float("nan")
    try:
        with VirtualDisplay(args.display_size) as display:
            browser = Browser(app_dir, args.trips, args.display_size,
                              None if args.browser_renderer == "auto" else args.browser_renderer)
            for rnd in range(1, args.rounds + 1):
                for side in (*hosts, "browser"):
                    for attempt in range(1, args.retries + 2):
                        waited = wait_for_quiet(args.quiet_wait)
                        load = os.getloadavg()[0]
                        probe = min(speed_probe_ms() for _ in range(3))
                        if side in commands:
                            r = run_host(commands[side], display.display, args.trips, timeout,
                                         args.warmup, side)
                        else:
                            r = browser.run(f"r{rnd}a{attempt}", args.trips, timeout, args.warmup)
                        r.update(round=rnd, attempt=attempt, load_1min=load, probe_ms=probe,
                                 waited_for_quiet_s=waited)
                        print(f"round {rnd} {side}: start {r['start_s']:.3f} s, rtt median "
                              f"{r['rtt_median_ms']:.3f} ms p95 {r['rtt_p95_ms']:.3f} ms, PSS "
                              f"{r['pss_mib']:.0f} MiB, other CPU {r['other_cpu_s']:.2f} s",
                              file=sys.stderr)
                        if r["other_cpu_s"] <= DISTURBED_S:
                            break
                    runs.append(r)
                    if args.play_seconds > 0:
                        wait_for_quiet(args.quiet_wait)
                        if side in commands:
                            p = run_host_play(commands[side], display.display, args.settle,
                                              args.play_seconds, timeout, side)
                        else:
                            p = browser.run_play(f"p{rnd}", args.settle, args.play_seconds,
                                                 timeout, display.display
                                                 if args.browser_on_screen else None)
                        p.update(round=rnd)
                        print(f"round {rnd} {side}: CPU playing {p['cpu_play_cores']:.3f} cores, "
                              f"out of sight {p['cpu_hidden_cores']:.3f}", file=sys.stderr)
                        plays.append(p)
            xvfb_pss = memory_of([display.proc.pid])[0] / 1024.0
    finally:
        if browser:
            browser.close()

    summary = summarize(runs, plays, args.browser_on_screen, hosts)
    if args.json:
        if not args.keep_trips:
            for r in runs:
                r.pop("rtt_ms", None)
                r.pop("inside_ms", None)
        json.dump({"trips": args.trips, "rounds": args.rounds, "warmup": args.warmup,
                   "host": host, "xvfb_pss_mib": xvfb_pss, "runs": runs, "plays": plays,
                   "summary": summary},
                  sys.stdout, indent=1)
        print()
    print_table(runs, plays, summary, args, xvfb_pss, sys.stderr if args.json else sys.stdout,
                hosts)
    return 0


if __name__ == "__main__":
    sys.exit(main())
