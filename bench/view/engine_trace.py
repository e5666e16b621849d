#!/usr/bin/env python3
"""What the web engine's threads do while the movie plays: the engine's own trace, summed.

Starts the host as the chain benchmark does (its virtual screen of the game's size with a window
manager, --disable-gpu, a data folder of the run's own), waits for the player and --settle
seconds, then records the engine's trace events over its DevTools port (the Tracing domain of
the browser's endpoint) for --seconds. Prints, per thread, the events that took the most wall
time (nested events each count their whole time) with their rate, and beside it the CPU each
thread used meanwhile, from /proc.

    python3 bench/view/engine_trace.py                                  # build/ci's host
    python3 bench/view/engine_trace.py --root build/debian13/root \\
        --host /work/quillmoor/build/ci/app/quillmoor                   # Debian 13's, as root
    python3 bench/view/engine_trace.py --flags '--some-engine-switch'   # one change

--root runs the host inside that root folder with tools/in-root (same screen, same /tmp,
same process numbers). --save keeps the raw events as JSON for a trace viewer. Standard library
only; everything it starts is ended before it returns.
"""

import argparse
import collections
import json
import os
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "bench", "channel"))
sys.path.insert(0, os.path.join(REPO, "bench", "onscreen"))
from chain_bench import (CLK_TCK, IN_ROOT, VirtualDisplay, end_tree,  # noqa: E402
                         host_data_and_env, thread_ticks, tree_pids, wait_for_quiet)
from onscreen_bench import DevTools, free_port  # noqa: E402

DEFAULT_HOST = os.path.join(REPO, "build", "ci", "app", "quillmoor")
CATEGORIES = "viz,cc,gpu,benchmark,toplevel,renderer.scheduler,blink,skia"


def record(devtools, seconds, categories):
    """The engine's trace events over `seconds`."""
    events = []

    def collect(message):
        if message.get("method") == "Tracing.dataCollected":
            events.extend(message["params"]["value"])

    devtools.call("Tracing.start", {"traceConfig": {"includedCategories": categories.split(","),
                                                     "recordMode": "recordContinuously"},
                                    "transferMode": "ReportEvents"}, collect)
    time.sleep(seconds)
    devtools.call("Tracing.end", None, collect)
    while True:
        message = devtools.next_event()
        if message.get("method") == "Tracing.tracingComplete":
            return events
        collect(message)


def summarize(events, top):
    """(thread, event) -> (share of the recorded time, per second), over the recorded span."""
    names = {}
    for e in events:
        if e.get("ph") == "M" and e.get("name") == "thread_name":
            names[(e["pid"], e["tid"])] = e["args"]["name"]
    timed = [e for e in events if e.get("ph") == "X" and "dur" in e]
    if not timed:
        return 0.0, {}
    start = min(e["ts"] for e in timed)
    span_us = max(e["ts"] + e["dur"] for e in timed) - start
    by_thread = collections.defaultdict(collections.Counter)
    counts = collections.Counter()
    for e in timed:
        thread = names.get((e["pid"], e["tid"]), str(e["tid"]))
        by_thread[thread][e["name"]] += e["dur"]
        counts[(thread, e["name"])] += 1
    out = {}
    for thread, durations in by_thread.items():
        out[thread] = [(name, us / span_us, counts[(thread, name)] / (span_us / 1e6))
                       for name, us in durations.most_common(top)]
    return span_us / 1e6, out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default=DEFAULT_HOST, help="the launcher (default %(default)s)")
    parser.add_argument("--root", help="run the host inside this root folder (as root)")
    parser.add_argument("--flags", default="", help="more engine switches, after --disable-gpu")
    parser.add_argument("--settle", type=float, default=8, help="seconds after the player is up")
    parser.add_argument("--seconds", type=float, default=6, help="seconds recorded")
    parser.add_argument("--categories", default=CATEGORIES, help="default %(default)s")
    parser.add_argument("--top", type=int, default=8, help="events shown per thread")
    parser.add_argument("--save", help="write the raw events to this JSON file")
    parser.add_argument("--log", help="write the host's log to this file")
    parser.add_argument("--page-script", help="JavaScript run in the player's page before the "
                        "settling (a change to try on the page without building it)")
    args = parser.parse_args()

    command = ([IN_ROOT, args.root, args.host] if args.root else [args.host]) + ["--trace"]
    with VirtualDisplay("1024x768") as display:
        wait_for_quiet(20)
        appdata, env = host_data_and_env(display.display)
        port = free_port()
        env["QTWEBENGINE_REMOTE_DEBUGGING"] = f"127.0.0.1:{port}"
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = ("--disable-gpu " + args.flags).strip()
        log, proc = [], None
        try:
            proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, start_new_session=True)
            threading.Thread(target=lambda: [log.append(line.decode("utf-8", "replace"))
                                             for line in proc.stderr], daemon=True).start()
            deadline = time.monotonic() + 60
            while not any("Used renderer" in line for line in log):
                if time.monotonic() > deadline or proc.poll() is not None:
                    raise RuntimeError("the movie did not start; log:\n" + "".join(log[-20:]))
                time.sleep(0.1)
            devtools = DevTools(port, time.monotonic() + 20, target="browser")
            if args.page_script:
                page = DevTools(port, time.monotonic() + 20)
                print("page script:", page.evaluate(args.page_script))
                page.close()
            time.sleep(args.settle)
            pids, _ = tree_pids(proc.pid)
            before = thread_ticks(pids)
            t0 = time.monotonic()
            events = record(devtools, args.seconds, args.categories)
            elapsed = time.monotonic() - t0
            after = thread_ticks(tree_pids(proc.pid)[0])
            devtools.close()
        finally:
            end_tree(proc)
            shutil.rmtree(appdata, ignore_errors=True)

    if args.log:
        with open(args.log, "w") as f:
            f.writelines(log)
    if args.save:
        with open(args.save, "w") as f:
            json.dump({"traceEvents": events}, f)
    cpu = {key: (after[key] - before.get(key, 0)) / CLK_TCK / elapsed for key in after}
    print("CPU by process and thread while recording, cores (including the recording's own):")
    for (kind, thread), cores in sorted(cpu.items(), key=lambda kv: -kv[1]):
        if cores >= 0.005:
            print(f"  {kind:<22} {thread:<24} {cores:.3f}")
    span, threads = summarize(events, args.top)
    print(f"\nengine trace, {len(events)} events over {span:.1f} s: per thread, the events with "
          "the most wall time (share of the span, per second)")
    for thread in sorted(threads, key=lambda t: -threads[t][0][1]):
        rows = threads[thread]
        if rows[0][1] < 0.005:
            continue
        print(f"  {thread}")
        for name, share, rate in rows:
            print(f"    {share * 100:6.2f}%  {rate:7.1f}/s  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
