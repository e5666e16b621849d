"""The game's display switch through the real Win32 backend, cross-built and run under wine on
the dummy Xorg server, whose modes really switch: the request to 1024x768 that
ChangeDisplaySettingsExA makes is the mode xrandr shows, and the user's mode comes back.

The same for a whole game session over the Windows backends (session_run.exe): the start
switches to the game's mode, game_fullscrn false hands the user's mode back and true takes the
game's again, the focus away hands it back, the way back takes it again, and after quit the
user's mode is there.

Usage: python3 display_switch.py WIN32_BACKEND_TESTS_EXE SESSION_RUN_EXE (WINEPREFIX set, as
tools/wine-tests does). wine's display is the one its server started with, so the server is restarted on the
dummy Xorg display here and stopped again at the end."""

import contextlib
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import DummyXorg  # noqa: E402

TESTS = sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("QLMR_WIN32_TESTS", "")
SESSION = sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("QLMR_SESSION_RUN", "")
START = "1280x1024"


class DisplaySwitch(unittest.TestCase):
    @contextlib.contextmanager
    def under_wine_on_dummy_xorg(self, argv):
        """Runs argv under wine on a dummy Xorg server of START; yields the server, the
        acknowledgement file's path, the process and a reader of its output up to a marker
        (the lines read are kept in .output). wine's server is moved to that display and back."""
        why = DummyXorg.unavailable()
        if why:
            self.skipTest(why)
        self.assertTrue(os.path.exists(argv[0]), argv[0])
        with DummyXorg(START, window_manager=False) as xorg, \
                tempfile.TemporaryDirectory() as folder:
            ack = os.path.join(folder, "seen")
            env = {**os.environ, "DISPLAY": xorg.display, "QLMR_X_SCREEN": START,
                   "QLMR_SWITCH_ACK": "Z:" + ack.replace("/", "\\")}
            subprocess.run(["wineserver", "-k"], env=env, check=False)
            subprocess.run(["wineserver", "-w"], env=env, check=False)
            try:
                proc = subprocess.Popen(["wine", *argv], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, env=env)
                output = []

                def read_until(*markers):
                    for line in proc.stdout:
                        output.append(line)
                        if line.startswith(markers):
                            return line
                    return ""

                read_until.output = output
                try:
                    yield xorg, ack, proc, read_until
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
            finally:
                subprocess.run(["wineserver", "-k"], env=env, check=False)
                subprocess.run(["wineserver", "-w"], env=env, check=False)

    def test_the_game_mode_is_the_x_servers_and_the_users_mode_comes_back(self):
        argv = [TESTS, "--gtest_filter=DisplayModeSwitchOnWin32.SwitchesTheXServerToTheGameAndBack"]
        with self.under_wine_on_dummy_xorg(argv) as (xorg, ack, proc, read_until):
            output = read_until.output
            self.assertTrue(read_until("QLMR-SWITCHED"), "".join(output))
            self.assertTrue(xorg.wait_for_mode("1024x768", 20), f"xrandr shows {xorg.mode()}")
            open(ack, "w").close()
            self.assertTrue(read_until("QLMR-RESTORED"), "".join(output))
            self.assertTrue(xorg.wait_for_mode(START, 20), f"xrandr shows {xorg.mode()}")
            output.append(proc.stdout.read())
            self.assertEqual(proc.wait(120), 0, "".join(output))
            self.assertIn("[  PASSED  ] 1 test", "".join(output))

    def test_a_whole_session_switches_the_x_server_and_gives_the_users_mode_back(self):
        expected = [("started", "1024x768"), ("windowed", START), ("fullscreen", "1024x768"),
                    ("away", START), ("back", "1024x768")]
        with self.under_wine_on_dummy_xorg([SESSION]) as (xorg, ack, proc, read_until):
            output = read_until.output
            for name, mode in expected:
                line = read_until("QLMR-STEP", "QLMR-FAILED")
                self.assertTrue(line.startswith("QLMR-STEP " + name), "".join(output))
                self.assertTrue(xorg.wait_for_mode(mode, 20),
                                f"{name}: xrandr shows {xorg.mode()}")
                open(f"{ack}.{name}", "w").close()
            output.append(proc.stdout.read())
            self.assertEqual(proc.wait(120), 0, "".join(output))
            self.assertIn("QLMR-STEP quit", "".join(output))
            self.assertTrue(xorg.wait_for_mode(START, 20), f"xrandr shows {xorg.mode()}")

if __name__ == "__main__":
    unittest.main(verbosity=2)
