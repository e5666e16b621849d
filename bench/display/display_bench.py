"""Display-mode switches on Xorg with the dummy driver (run as root; not a test):
- the host's switch to windowed play and back to fullscreen (from the command to the notice, by
  the host's trace clock), against the same two mode changes made by xrandr alone;
- the time from the host's SIGKILL to the user's mode being back (the guard's work).

    QLMR_HOST=build/dev/app/quillmoor python3 bench/display/display_bench.py --rounds 20
"""

import argparse
import os
import signal
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import DummyXorg, LiveHost, is_command, movie_vars  # noqa: E402


def median_ms(values):
    return f"{statistics.median(values) * 1000:.1f} ms (min {min(values) * 1000:.1f})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=20)
    rounds = parser.parse_args().rounds
    with DummyXorg("1280x1024") as xorg, tempfile.TemporaryDirectory() as appdata:
        floor = []
        for _ in range(rounds):
            begin = time.monotonic()
            xorg.xrandr("--output", "DUMMY0", "--mode", "1024x768")
            xorg.xrandr("--output", "DUMMY0", "--mode", "1280x1024")
            floor.append(time.monotonic() - begin)

        script = [["game_fullscrn", "false"], ["game_fullscrn", "true"]] * rounds
        host = LiveHost(xorg.display, appdata, movie_vars(script))
        host.wait_for(is_command("scriptDone"), 300)
        switches, last = [], None
        for record in host.run.records:
            if record.kind == "command" and record.fields[0] == "game_fullscrn":
                last = record.micros
            elif record.kind == "invoke" and "SwitchFullscreenMarker" in record.fields[0] \
                    and last is not None:
                switches.append((record.micros - last) / 1e6)
                last = None
        pairs = [a + b for a, b in zip(switches[0::2], switches[1::2])]
        host.finish()
        xorg.wait_for_mode("1280x1024", 10)

        kills = []
        for _ in range(max(3, rounds // 4)):
            start = LiveHost(xorg.display, appdata, movie_vars([]))
            start.wait_for(lambda r: r.kind == "invoke", 60)
            xorg.wait_for_mode("1024x768", 10)
            begin = time.monotonic()
            os.killpg(start.proc.pid, signal.SIGKILL)
            xorg.wait_for_mode("1280x1024", 10)
            kills.append(time.monotonic() - begin)
            start.finish()
    print(f"host: windowed and back to fullscreen ({len(pairs)} pairs): {median_ms(pairs)}")
    print(f"floor: xrandr 1024x768 and back ({rounds}): {median_ms(floor)}")
    print(f"SIGKILL to the user's mode back ({len(kills)}), polled with xrandr: {median_ms(kills)}")


if __name__ == "__main__":
    main()
