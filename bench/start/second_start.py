#!/usr/bin/env python3
"""A second start of the game, against a bare Qt Widgets program (not a test):

- second start: the game already runs (started here, playing its movie); the same program is
  launched again with the same user, display and runtime folder, finds the first, asks it to
  come to the front and ends. Timed from the spawn to the end of the process.
- floor: bench_bare_qt, which makes its QApplication (platform plugin, connection to the
  display) and ends, launched the same way with the same environment.

Beside them, for the breakdown, the same program with --version: it loads the same libraries
(Qt WebEngine among them) and answers before it needs a display.

The three alternate, second start, floor, --version, --rounds times, after one unmeasured launch of
each (the first run of a program pays for reading it from disk). Every launch must end with
status 0 and print nothing. Then the median (and the fastest) of each and their ratio.

    cmake --preset dev -B build/bench && cmake --build build/bench
    python3 bench/start/second_start.py --rounds 20

Standard library only; the game and the Xvfb server it starts are ended before it returns.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import LiveHost, VirtualDisplay, host_env, is_command  # noqa: E402


def launch(program, env, *args, prints=False):
    """Seconds from spawn to exit of one run of program; fails on a status, or on any output
    unless it is expected to print."""
    begin = time.monotonic()
    done = subprocess.run([program, *args], env=env, capture_output=True, timeout=60)
    elapsed = time.monotonic() - begin
    if done.returncode != 0 or done.stderr or (done.stdout and not prints):
        raise RuntimeError(f"{program} ended with {done.returncode}: "
                           f"{(done.stdout + done.stderr).decode(errors='replace')[:400]}")
    return elapsed


def describe(values):
    return f"{statistics.median(values) * 1000:.1f} ms (min {min(values) * 1000:.1f})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--host", default=os.environ.get(
        "QLMR_HOST", os.path.join(REPO, "build", "bench", "app", "quillmoor")))
    parser.add_argument("--bare", default=None,
                        help="the floor program (default: bench_bare_qt of the host's build)")
    args = parser.parse_args()
    host = os.path.abspath(args.host)
    bare = args.bare or os.path.join(os.path.dirname(os.path.dirname(host)), "bench", "start",
                                     "bench_bare_qt")
    for program in (host, bare):
        if not os.access(program, os.X_OK):
            sys.exit(f"not built: {program}")

    with VirtualDisplay() as display, tempfile.TemporaryDirectory() as appdata:
        first = LiveHost(display.display, appdata, host=host, trace=True)
        try:
            if first.wait_for(is_command("movieReady"), 120) is None:
                sys.exit("the first game did not start:\n" + "\n".join(first.run.log[-20:]))
            env = host_env(display.display, appdata)
            launch(host, env)
            launch(bare, env)
            second, floor, loading = [], [], []
            for _ in range(args.rounds):
                second.append(launch(host, env))
                floor.append(launch(bare, env))
                loading.append(launch(host, env, "--version", prints=True))
            if first.proc.poll() is not None:
                sys.exit("the first game ended during the runs")
        finally:
            first.finish()

    print(f"second start ({args.rounds}): {describe(second)}")
    print(f"bare Qt Widgets program ({args.rounds}): {describe(floor)}")
    print(f"the host with --version ({args.rounds}): {describe(loading)}")
    print(f"ratio of the medians: {statistics.median(second) / statistics.median(floor):.2f}")


if __name__ == "__main__":
    main()
