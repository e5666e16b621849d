#!/usr/bin/env python3
"""Two ways to put the engine's web view on the screen, side by side in one run: the widget view
(what the game uses) and the Qt Quick item in a Qt Quick window. Each round starts view_spike
both ways, in turn, fullscreen on an Xvfb screen of its own with openbox, and measures the CPU
of the whole process tree, of its GUI thread and of the X server from SETTLE seconds after the
start for SECONDS seconds. Prints the medians and quick / widget.

    python3 bench/view/view_bench.py [--rounds 5] [--spike build/ci/bench/view/view_spike]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "channel"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from chain_bench import CLK_TCK, read_stat, tree_pids  # noqa: E402
from harness import VirtualDisplay  # noqa: E402


def ticks(pid, task=None):
    """CPU ticks of a process, or of one of its threads; 0 when it is gone."""
    stat = read_stat(pid) if task is None else read_stat(f"{pid}/task/{task}")
    return stat[2] if stat else 0


def sample(root, xserver):
    """CPU ticks of the whole tree, of its GUI (main) thread and of the X server."""
    pids, stats = tree_pids(root)
    return sum(stats[pid][2] for pid in pids), ticks(root, root), ticks(xserver)


def measure(spike, mode, display, xserver, settle, seconds):
    env = {**os.environ, "DISPLAY": display,
           "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu" + (" --no-sandbox" if os.geteuid() == 0
                                                            else "")}
    proc = subprocess.Popen([spike, mode], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(settle)
        before = sample(proc.pid, xserver)
        start = time.monotonic()
        time.sleep(seconds)
        after = sample(proc.pid, xserver)
        elapsed = time.monotonic() - start
        assert proc.poll() is None, f"view_spike {mode} ended early"
        return [(b - a) / CLK_TCK / elapsed for a, b in zip(before, after)]
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--spike", default=os.path.join(ROOT, "build/ci/bench/view/view_spike"))
    parser.add_argument("--settle", type=float, default=8)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--size", default="1280x1024")
    args = parser.parse_args()

    width, height = (int(v) for v in args.size.split("x"))
    results = {"widget": [], "quick": []}
    with VirtualDisplay(width, height, window_manager=True) as screen:
        for round_number in range(args.rounds):
            for mode in ("widget", "quick") if round_number % 2 == 0 else ("quick", "widget"):
                results[mode].append(measure(args.spike, mode, screen.display, screen.server.pid,
                                             args.settle, args.seconds))
                print(f"round {round_number + 1} {mode}: tree {results[mode][-1][0]:.3f}, GUI "
                      f"thread {results[mode][-1][1]:.3f}, X server {results[mode][-1][2]:.3f}"
                      " cores", flush=True)
    print(f"\nmedians of {args.rounds} rounds, cores | widget | quick | quick / widget")
    for index, name in enumerate(["whole tree", "GUI thread", "X server"]):
        widget = statistics.median(r[index] for r in results["widget"])
        quick = statistics.median(r[index] for r in results["quick"])
        print(f"{name} | {widget:.3f} | {quick:.3f} | {quick / widget if widget else 0:.2f}")


if __name__ == "__main__":
    main()
