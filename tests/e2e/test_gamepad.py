"""A pad in the player's hand, through the game and the bundled movie: SDL's virtual pad stands
in for one. The game is started as the tests' host (QLMR_TEST_HOST), the program as it ships
with a test pad added, moved by the commands a test appends to the file that QLMR_TEST_PADS
names. The movie reports every key and mouse button that reaches it."""

import os
import time
import unittest

from harness import TempFolder, game_area
from test_first_start import OnTheGame, xdotool
from test_focus import OtherApplication, inputs, start_and_wait_for_the_front, wait_for_notice

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")
TEST_HOST = os.environ.get("QLMR_TEST_HOST", "")
# The movie's key codes.
LEFT, UP, RIGHT, DOWN, SPACE, ENTER, ESCAPE = 37, 38, 39, 40, 32, 13, 27


class Pad:
    """The test pad: each call appends commands for it to the file the host reads."""

    def __init__(self, path):
        self.path = path
        open(path, "w").close()

    def __call__(self, *commands):
        # One at a time: the host reads the file 60 times a second, and SDL reports a pad's
        # state as it finds it at each reading (a press and its release in one would be none).
        for command in commands:
            with open(self.path, "a") as f:
                f.write(command + "\n")
            time.sleep(0.08)

    def at_once(self, *commands):
        """The commands together: the host carries out one at each reading of the pads."""
        with open(self.path, "a") as f:
            f.write("".join(command + "\n" for command in commands))


class Pads(OnTheGame):
    def heard(self, host, start, expected, timeout=5):
        """Waits until the movie reported as many inputs as expected from record start on; the
        key events compared by kind and key code."""
        deadline = time.monotonic() + timeout
        while len(inputs(host, start)) < len(expected) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.3)  # and nothing more
        got = [" ".join(i.split()[:2]) for i in inputs(host, start)]
        self.assertEqual(got, expected, inputs(host, start))

    def test_a_virtual_pad_plays_the_movie(self):
        self.assertTrue(TEST_HOST, "QLMR_TEST_HOST names the tests' host")
        display = self.display.display
        with TempFolder() as appdata:
            pad = Pad(os.path.join(appdata, "pad-commands"))
            host = start_and_wait_for_the_front(self, display, appdata,
                                                env={"QLMR_TEST_PADS": pad.path},
                                                program=TEST_HOST)
            try:
                window = self.game_window()
                # The stage has the keyboard once the movie has had a click.
                self.click(window, (850, 620))
                pad("attach Test Pad")
                self.assertTrue(host.wait_for_log("a pad is here: Test Pad", 10),
                                "\n".join(host.run.log[-20:]))

                # The left stick holds an arrow while it is pushed beyond its dead zone, the
                # d-pad too; A, Start and B give Space, Enter and Escape.
                seen = len(host.run.records)
                pad("axis leftx 8000")  # within the dead zone
                pad("axis leftx 30000")
                time.sleep(0.5)
                pad("axis leftx 0", "button dpup down", "button dpup up")
                pad("button a down", "button a up", "button start down", "button start up",
                    "button b down", "button b up")
                self.heard(host, seen, [f"keyDown {RIGHT}", f"keyUp {RIGHT}", f"keyDown {UP}",
                                        f"keyUp {UP}", f"keyDown {SPACE}", f"keyUp {SPACE}",
                                        f"keyDown {ENTER}", f"keyUp {ENTER}",
                                        f"keyDown {ESCAPE}", f"keyUp {ESCAPE}"])

                self.display.screenshot(os.path.join(ARTIFACTS, "gamepad-heard.png"))

                # The right stick moves the pointer; the right trigger clicks where it is.
                seen = len(host.run.records)
                pad("axis rightx -32767")
                time.sleep(0.4)
                pad("axis rightx 0", "axis righttrigger 32767", "axis righttrigger -32768")
                self.heard(host, seen, ["mouseDown left", "mouseUp left"])
                x, y, scale = game_area(window)
                where = dict(part.split(":") for part in
                             xdotool(display, "getmouselocation")[:2])
                stage_x = (int(where["x"]) - x) / scale
                stage_y = (int(where["y"]) - y) / scale
                click = inputs(host, seen)[0].split()
                self.assertLess(stage_x, 850 - 100, "the pointer did not move left")
                self.assertAlmostEqual(int(click[2]), stage_x, delta=2)
                self.assertAlmostEqual(int(click[3]), stage_y, delta=2)

                # Pulled out while the stick is pushed: the key goes up.
                seen = len(host.run.records)
                pad("axis lefty -32767")
                time.sleep(0.3)
                pad("detach")
                self.heard(host, seen, [f"keyDown {UP}", f"keyUp {UP}"])
                self.assertTrue(host.wait_for_log("a pad went away: Test Pad", 10))

                # Away from the game, the pad lets go and does nothing until the game is back.
                seen = len(host.run.records)
                pad("attach Test Pad", "button dpdown down")
                self.assertTrue(host.wait_for_log("a pad is here: Test Pad", 10))
                away = len(host.run.records)
                other = OtherApplication(display)
                try:
                    other.take_focus()
                    self.assertIsNotNone(wait_for_notice(host, "lostFocus", away))
                    pad("button dpleft down", "button dpleft up", "button dpdown up")
                    time.sleep(0.5)
                    self.heard(host, seen, [f"keyDown {DOWN}", f"keyUp {DOWN}"])
                    xdotool(display, "windowactivate", "--sync", window[0])
                    self.assertIsNotNone(wait_for_notice(host, "gainedFocus", away))
                    seen = len(host.run.records)
                    pad("button dpleft down", "button dpleft up")
                    self.heard(host, seen, [f"keyDown {LEFT}", f"keyUp {LEFT}"])
                finally:
                    other.close()
            finally:
                run = host.finish()
            self.assertFalse(run.warnings(), "\n".join(run.log[-20:]))


if __name__ == "__main__":
    unittest.main()
