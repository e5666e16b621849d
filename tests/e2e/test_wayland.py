"""The host in a Wayland session (weston nested in Xvfb): nothing there can switch the display's
mode, so fullscreen covers the output with the game scaled to fit, and the movie hears the same
notices as on X11."""

import os
import subprocess
import time
import unittest

from harness import (STARTUP_NOTICE, LiveHost, NestedWeston, TempFolder, VirtualDisplay,
                     is_command, movie_vars)

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")


def pixel(image, x, y):
    """(r, g, b) of one pixel of an image file, 8 bits each."""
    out = subprocess.run(["convert", image, "-crop", f"1x1+{x}+{y}", "-depth", "8",
                          "txt:-"], capture_output=True, text=True, check=True,
                         timeout=30).stdout
    values = out.splitlines()[1].split("(", 1)[1].split(")", 1)[0].split(",")
    return tuple(int(float(v)) for v in values[:3])


class Wayland(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        reason = NestedWeston.unavailable()
        if reason:
            raise unittest.SkipTest(reason)
        cls.x = VirtualDisplay(1280, 1024).__enter__()
        try:
            cls.weston = NestedWeston(cls.x.display, 1280, 1024).__enter__()
        except Exception:
            cls.x.__exit__(None, None, None)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.weston.__exit__(None, None, None)
        cls.x.__exit__(None, None, None)

    def start(self, appdata, script):
        # The session's own runtime folder and socket, in place of the harness's xcb and its
        # runtime folder of the test's own.
        host = LiveHost(self.x.display, appdata, movie_vars(script), env=self.weston.env())
        self.addCleanup(host.finish)
        return host

    def assert_scaled_to_the_output(self, name):
        """weston's output fills the X screen: the game, scaled to 1280x960, reaches both side
        edges, with a black band above and below."""
        shot = os.path.join(ARTIFACTS, f"display-wayland-{name}.png")
        # The compositor and the page's renderer take their time on a busy machine.
        deadline = time.monotonic() + 20
        while True:
            time.sleep(1)
            self.shoot(shot)
            if not self.unscaled(shot) or time.monotonic() > deadline:
                break
        self.assertEqual(self.unscaled(shot), [], shot)
        # And it stays so: a switch still under way would change it a moment later.
        time.sleep(2)
        self.shoot(shot)
        self.assertEqual(self.unscaled(shot), [], shot)

    def shoot(self, shot):
        subprocess.run(["import", "-display", self.x.display, "-window", "root", shot],
                       check=True, timeout=30)

    @staticmethod
    def unscaled(shot):
        """The points of the picture that are not as the scaled game has them: black in the
        bands above and below it, the game's own colours at both side edges and at the top."""
        wrong = [(x, y) for x, y in ((640, 8), (640, 1016)) if pixel(shot, x, y) != (0, 0, 0)]
        return wrong + [(x, y) for x, y in ((4, 512), (1275, 512), (640, 60))
                        if pixel(shot, x, y) == (0, 0, 0)]

    def test_fullscreen_is_scaled_to_the_output(self):
        with TempFolder() as appdata:
            host = self.start(appdata, [["ReadConfigData", ""]])
            self.assertIsNotNone(host.wait_for(is_command("scriptDone"), 60),
                                 "the script did not end:\n" + "\n".join(host.run.log[-30:]))
            self.assert_scaled_to_the_output("fullscreen")
            run = host.finish()
        self.assertEqual([e for e in run.echoes() if e[0] == "SwitchFullscreenMarker"],
                         [STARTUP_NOTICE])
        self.assertIn("the game is scaled to the screen", "\n".join(run.log))

    def test_windowed_play_and_back_is_scaled_to_the_output_again_with_the_notices(self):
        with TempFolder() as appdata:
            # The output is larger than the game: windowed play is allowed, and back.
            host = self.start(appdata, [["game_fullscrn", "false"], ["game_fullscrn", "true"],
                                        ["ReadConfigData", ""]])
            self.assertIsNotNone(host.wait_for(is_command("scriptDone"), 60),
                                 "the script did not end:\n" + "\n".join(host.run.log[-30:]))
            # Back in fullscreen right after leaving it: the picture of the first fullscreen,
            # not a window of the game's size.
            self.assert_scaled_to_the_output("fullscreen-again")
            run = host.finish()
        self.assertEqual([e for e in run.echoes() if e[0] == "SwitchFullscreenMarker"],
                         [STARTUP_NOTICE, ("SwitchFullscreenMarker", "false"),
                          ("SwitchFullscreenMarker", "true")])


if __name__ == "__main__":
    unittest.main()
