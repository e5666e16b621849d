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
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TICKS = os.sysconf("SC_CLK_TCK")


def ticks(stat_path):
    """utime + stime of a /proc stat file, in clock ticks; 0 when it is gone."""
    try:
        with open(stat_path) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return 0


def tree(root_pid):
    """The pids of a process and its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [root_pid]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def tree_ticks(root_pid):
    total = 0
    for pid in tree(root_pid):
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        total += sum(ticks(f"/proc/{pid}/task/{task}/stat") for task in tasks)
    return total


def measure(spike, mode, display, xserver, settle, seconds):
    env = {**os.environ, "DISPLAY": display,
           "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu" + (" --no-sandbox" if os.geteuid() == 0
                                                            else "")}
    proc = subprocess.Popen([spike, mode], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        main = f"/proc/{proc.pid}/task/{proc.pid}/stat"
        before = (tree_ticks(proc.pid), ticks(main), ticks(f"/proc/{xserver}/stat"))
        start = time.monotonic()
        time.sleep(seconds)
        after = (tree_ticks(proc.pid), ticks(main), ticks(f"/proc/{xserver}/stat"))
        elapsed = time.monotonic() - start
        assert proc.poll() is None, f"view_spike {mode} ended early"
        return [(b - a) / TICKS / elapsed for a, b in zip(before, after)]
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

    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                             f"{args.size}x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        display = ":" + pipe.readline().strip()
    wm = subprocess.Popen(["openbox"], env={**os.environ, "DISPLAY": display},
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    results = {"widget": [], "quick": []}
    try:
        for round_number in range(args.rounds):
            for mode in ("widget", "quick") if round_number % 2 == 0 else ("quick", "widget"):
                results[mode].append(measure(args.spike, mode, display, xvfb.pid, args.settle,
                                             args.seconds))
                print(f"round {round_number + 1} {mode}: tree {results[mode][-1][0]:.3f}, GUI "
                      f"thread {results[mode][-1][1]:.3f}, X server {results[mode][-1][2]:.3f}"
                      " cores", flush=True)
    finally:
        wm.terminate()
        xvfb.terminate()
    print(f"\nmedians of {args.rounds} rounds, cores | widget | quick | quick / widget")
    for index, name in enumerate(["whole tree", "GUI thread", "X server"]):
        widget = statistics.median(r[index] for r in results["widget"])
        quick = statistics.median(r[index] for r in results["quick"])
        print(f"{name} | {widget:.3f} | {quick:.3f} | {quick / widget if widget else 0:.2f}")


if __name__ == "__main__":
    main()
