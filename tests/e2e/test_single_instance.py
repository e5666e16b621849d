"""One game per user: a second start brings the running game to the front and ends at once,
touching nothing; a lock left by a killed game does not keep the next one from starting."""

import os
import signal
import subprocess
import time
import unittest

from harness import HOST, DisplayTestCase, LiveHost, TempFolder, host_env, is_command
from test_first_start import visible_windows, xdotool


def snapshot(folder):
    """Every file and folder under folder with its size and modification time."""
    entries = {}
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(root, name)
            status = os.lstat(path)
            entries[os.path.relpath(path, folder)] = (status.st_size, status.st_mtime_ns)
    return entries


class SingleInstance(DisplayTestCase):
    window_manager = True

    def game_windows(self):
        return [w for w in visible_windows(self.display.display) if w[3] >= 1024]

    def test_a_second_start_raises_the_first_and_ends_touching_nothing(self):
        with TempFolder() as appdata:
            first = LiveHost(self.display.display, appdata,
                             vars_query="script=" + '[["SaveLevelData","alice|1"]]')
            try:
                self.assertIsNotNone(first.wait_for(is_command("scriptDone"), 60),
                                     "\n".join(first.run.log[-20:]))
                windows = self.game_windows()
                self.assertEqual(len(windows), 1)
                xdotool(self.display.display, "windowminimize", "--sync", windows[0][0])
                time.sleep(0.5)
                self.assertEqual(self.game_windows(), [])
                data = os.path.join(appdata, "Orvanta Games")
                before = snapshot(data)

                # Every program the second start runs is noted: the player's engine must not be
                # among them.
                programs = os.path.join(appdata, "programs")
                second = subprocess.run(["strace", "-f", "-qq", "-e", "trace=execve", "-o",
                                         programs, HOST],
                                        env=host_env(self.display.display, appdata),
                                        capture_output=True, text=True, timeout=30)
                self.assertEqual(second.returncode, 0, second.stderr)
                self.assertEqual((second.stdout, second.stderr), ("", ""))
                with open(programs) as trace:
                    executed = trace.read()
                self.assertIn(os.path.basename(HOST), executed)
                self.assertNotIn("QtWebEngineProcess", executed)
                self.assertEqual(snapshot(data), before)

                # The first game came back to the front, and it is the only one.
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and not self.game_windows():
                    time.sleep(0.2)
                windows = self.game_windows()
                self.assertEqual(len(windows), 1, "the first game did not come back")
                active = xdotool(self.display.display, "getactivewindow")
                self.assertEqual(active, [windows[0][0]])
                self.assertIsNone(first.proc.poll())
            finally:
                first.finish()

    def test_a_lock_left_by_a_killed_game_does_not_block_the_next_start(self):
        with TempFolder() as appdata:
            killed = LiveHost(self.display.display, appdata)
            try:
                self.assertIsNotNone(killed.wait_for(is_command("movieReady"), 60))
                os.killpg(killed.proc.pid, signal.SIGKILL)
            finally:
                killed.finish()
            runtime = host_env(self.display.display, appdata)["XDG_RUNTIME_DIR"]
            self.assertTrue(os.path.exists(os.path.join(runtime, "quillmoor", "instance.lock")))
            next_game = LiveHost(self.display.display, appdata)
            try:
                self.assertIsNotNone(next_game.wait_for(is_command("movieReady"), 60),
                                     "\n".join(next_game.run.log[-20:]))
            finally:
                next_game.finish()


if __name__ == "__main__":
    unittest.main()
