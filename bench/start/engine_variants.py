#!/usr/bin/env python3
"""The game with one engine switch or environment setting changed, against the game as it is,
interleaved in one run: what each change does to the start, the memory and the CPU, per process
and thread, measured alone before it is kept.

Each round starts the game (`quillmoor --trace`) once per variant, in turn, on one Xvfb screen
of the game's size with openbox, and takes:

  start    spawn -> the movie's first command (movieReady) in the host's trace, seconds
  pss      PSS of the whole process tree SETTLE seconds after the spawn, MiB
  procs    processes in the tree then
  cpu      cores of the whole tree over the next SECONDS seconds, while the first screen plays
  threads  the same per (process kind, thread name), for --threads

A variant is NAME=SETTINGS, where SETTINGS is a space-separated list of engine switches
(`--foo=bar`, given to the engine after the game's own `--disable-gpu`, as ./run's environment
without a GPU does) and environment settings (`VAR=value`).

    cmake --preset dev -B build/bench && cmake --build build/bench
    python3 bench/start/engine_variants.py --rounds 5 'eager=--js-flags=--no-wasm-lazy-compilation'

The first variant is always the game unchanged ("as is"). Medians, and each variant / as is.
"""

import argparse
import collections
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "channel"))
from chain_bench import (DEFAULT_HOST, VirtualDisplay, cpu_window, end_tree,  # noqa: E402
                         host_data_and_env, memory_of, speed_probe_ms, tree_pids, wait_for_quiet)


def run(host, display, settings, settle, seconds, timeout):
    appdata, env = host_data_and_env(display)
    switches = [s for s in settings if s.startswith("--")]
    for s in settings:
        if not s.startswith("--"):
            name, _, value = s.partition("=")
            env[name] = value
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = " ".join(["--disable-gpu", *switches])
    first = []
    proc = None
    try:
        spawned = time.monotonic()
        proc = subprocess.Popen([host, "--trace"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, start_new_session=True)

        def read():
            for raw in proc.stdout:
                if not first and b"\tcommand\tmovieReady" in raw:
                    first.append(time.monotonic() - spawned)

        threading.Thread(target=read, daemon=True).start()
        while not first:
            if time.monotonic() - spawned > timeout or proc.poll() is not None:
                raise RuntimeError(f"no movieReady ({settings}), exit {proc.poll()}")
            time.sleep(0.02)
        time.sleep(max(0.0, settle - (time.monotonic() - spawned)))
        pids, _ = tree_pids(proc.pid)
        pss, _, procs = memory_of(pids)
        cpu, threads = cpu_window(proc.pid, seconds)
        return {"start": first[0], "pss": pss / 1024.0, "procs": procs,
                "cpu": cpu, "threads": threads}
    finally:
        end_tree(proc)
        shutil.rmtree(appdata, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("variants", nargs="*", help="NAME=SETTINGS (see above)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--host", default=DEFAULT_HOST)
    parser.add_argument("--settle", type=float, default=8)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--size", default="1024x768")
    parser.add_argument("--threads", action="store_true", help="also the CPU per thread")
    args = parser.parse_args()
    variants = [("as is", [])]
    for v in args.variants:
        name, _, settings = v.partition("=")
        variants.append((name, shlex.split(settings)))
    results = collections.defaultdict(list)
    with VirtualDisplay(args.size) as display:
        for rnd in range(1, args.rounds + 1):
            # Each round starts with another variant, so that none is always first after a rest.
            order = variants[rnd % len(variants):] + variants[:rnd % len(variants)]
            for name, settings in order:
                wait_for_quiet(20)
                probe = min(speed_probe_ms() for _ in range(3))
                r = run(os.path.abspath(args.host), display.display, settings, args.settle,
                        args.seconds, 90)
                r["probe"] = probe
                results[name].append(r)
                print(f"round {rnd} {name}: start {r['start']:.2f} s, PSS {r['pss']:.0f} MiB "
                      f"({r['procs']} processes), CPU {r['cpu']:.3f} cores, probe {probe:.1f} ms",
                      file=sys.stderr)

    def med(name, key):
        return statistics.median(r[key] for r in results[name])

    base = variants[0][0]
    print(f"{'variant':<24}{'start s':>9}{'PSS MiB':>9}{'procs':>6}{'CPU':>7}"
          f"{'start x':>9}{'PSS x':>7}{'CPU x':>7}")
    for name, _ in variants:
        print(f"{name:<24}{med(name, 'start'):>9.2f}{med(name, 'pss'):>9.0f}"
              f"{med(name, 'procs'):>6.0f}{med(name, 'cpu'):>7.3f}"
              f"{med(name, 'start') / med(base, 'start'):>9.2f}"
              f"{med(name, 'pss') / med(base, 'pss'):>7.2f}"
              f"{med(name, 'cpu') / med(base, 'cpu'):>7.2f}")
    if args.threads:
        keys = sorted({k for rs in results.values() for r in rs for k in r["threads"]})
        rows = []
        for key in keys:
            cells = [statistics.median(r["threads"].get(key, 0.0) for r in results[name])
                     for name, _ in variants]
            if max(cells) >= 0.002:
                rows.append((key, cells))
        print()
        print(f"{'process / thread':<44}" + "".join(f"{name[:12]:>13}" for name, _ in variants))
        for (kind, thread), cells in sorted(rows, key=lambda r: -r[1][0]):
            print(f"{(kind + ' / ' + thread)[:43]:<44}" + "".join(f"{c:>13.3f}" for c in cells))
    return 0


if __name__ == "__main__":
    sys.exit(main())
