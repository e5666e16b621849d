#!/usr/bin/env python3
"""The largest game document the whole chain carries intact: a config.dat of the given sizes
is read by the bundled movie ("ReadConfigData"), which echoes the answer back; the echo must
match the file. Reports, for each size, whether it arrived intact, how long it took and the
peak memory of the host's process tree (PSS, sampled). Not a test: run it by hand.

    python3 bench/documents/largest_document.py --host build/dev/app/quillmoor --sizes 16 64 128
"""

import argparse
import hashlib
import json
import os
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import harness  # noqa: E402


def tree_pss_kib(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        todo.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def measure(host_program, display, size_mib, timeout):
    text = ("0123456789abcdef" * 64 * 1024 * size_mib)[: size_mib * 1024 * 1024]
    expected = hashlib.sha256((text + "\r\n").encode()).hexdigest()
    with harness.TempFolder() as appdata:
        folder = os.path.join(appdata, "Orvanta Games", "Quillmoor")
        os.makedirs(folder)
        with open(os.path.join(folder, "config.dat"), "w") as config:
            config.write(text + "\r\n")
        script = json.dumps([["ReadConfigData", ""]])
        host = harness.LiveHost(display, appdata, "script=" + urllib.parse.quote(script),
                                host=host_program)
        peak, stop = [0], threading.Event()

        def sample():
            while not stop.is_set():
                peak[0] = max(peak[0], tree_pss_kib(host.proc.pid))
                stop.wait(0.2)

        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        start = time.monotonic()
        echo = host.wait_for(harness.is_command("echo:ConfigDataReadComplete"), timeout)
        elapsed = time.monotonic() - start
        stop.set()
        sampler.join()
        run = host.finish()
    intact = echo is not None and hashlib.sha256(echo.fields[1].encode()).hexdigest() == expected
    died = [line for line in run.log if "renderer ended" in line or "refus" in line
            or "limit" in line]
    return intact, elapsed, peak[0] / 1024, died


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="build/dev/app/quillmoor")
    parser.add_argument("--sizes", type=int, nargs="+", default=[1, 16, 64, 128])
    parser.add_argument("--timeout", type=float, default=180)
    args = parser.parse_args()
    with harness.VirtualDisplay() as display:
        print("size MiB | intact | seconds | peak PSS MiB | notes")
        for size in args.sizes:
            intact, elapsed, peak, notes = measure(os.path.abspath(args.host), display.display,
                                                   size, args.timeout)
            print(f"{size:8} | {str(intact):6} | {elapsed:7.1f} | {peak:12.0f} | "
                  f"{'; '.join(notes)[:200]}", flush=True)


if __name__ == "__main__":
    main()
