"""The display really switched for fullscreen play and handed back, on an X server whose modes
switch (Xorg with the dummy driver) and with a window manager: the game's mode and the user's,
the title bar, the notices the movie hears, the refusals, and the user's mode back after the
host is killed."""

import os
import signal
import subprocess
import time
import unittest

from harness import DummyXorg, LiveHost, TempFolder, is_command, movie_vars
from test_first_start import ARGUMENT_FIELD, button, clear_field, visible_windows, xdotool

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")
SMALL_DESKTOP = "Your current screen resolution does not support windowed mode gameplay."
PORTRAIT = ("This game does not support portrait mode resolutions. Please set your monitor to "
            "Landscape mode and restart the game.")


def frame_extents(display, window):
    """(left, right, top, bottom) of the frame the window manager drew around the window."""
    out = subprocess.run(["xprop", "-display", display, "-id", window, "_NET_FRAME_EXTENTS"],
                         capture_output=True, text=True, timeout=30).stdout
    if "=" not in out:
        return (0, 0, 0, 0)
    return tuple(int(v) for v in out.split("=", 1)[1].split(","))


class OnDummyXorg(unittest.TestCase):
    """One server per class, started at START_MODE."""

    START_MODE = "1280x1024"

    @classmethod
    def setUpClass(cls):
        reason = DummyXorg.unavailable()
        if reason:
            raise unittest.SkipTest(reason)
        cls.xorg = DummyXorg(cls.START_MODE).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.xorg.__exit__(None, None, None)

    def setUp(self):
        # Every test starts from the user's mode, whatever the one before left.
        if self.xorg.mode() != self.START_MODE:
            self.xorg.xrandr("--output", DummyXorg.OUTPUT, "--mode", self.START_MODE)

    def shoot(self, name):
        path = os.path.join(ARTIFACTS, f"display-{name}.png")
        self.xorg.screenshot(path)
        return path

    def start(self, appdata):
        host = LiveHost(self.xorg.display, appdata, movie_vars(echo=1))
        self.addCleanup(host.finish)
        self.assertIsNotNone(host.wait_for(is_command("movieReady"), 60),
                             "the movie never spoke:\n" + "\n".join(host.run.log[-30:]))
        return host

    def heard(self, host, argument, start=0, timeout=20):
        """The movie's echo of SwitchFullscreenMarker with this argument, from record start."""
        return host.wait_for(lambda r: r.kind == "command" and
                             r.fields == ["echo:SwitchFullscreenMarker", argument],
                             timeout, start=start)

    def game_window(self):
        """(id, x, y, width, height) of the game's window: the largest one named for it."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            windows = visible_windows(self.xorg.display)
            if windows:
                return max(windows, key=lambda w: w[3] * w[4])
            time.sleep(0.2)
        self.fail("the game's window did not appear")

    def settled_window(self, size):
        """The game's window once it has this client size."""
        deadline = time.monotonic() + 10
        window = self.game_window()
        while window[3:] != size and time.monotonic() < deadline:
            time.sleep(0.1)
            window = self.game_window()
        return window

    def send(self, host, command, argument):
        """Types the argument into the movie and clicks the command's button, as a player."""
        window = self.game_window()
        _, x, y, _, _ = window
        xdotool(self.xorg.display, "mousemove", str(x + ARGUMENT_FIELD[0]),
                str(y + ARGUMENT_FIELD[1]), "click", "1")
        time.sleep(0.3)
        clear_field(self.xorg.display)
        xdotool(self.xorg.display, "type", "--delay", "40", argument)
        time.sleep(0.3)
        seen = len(host.run.records)
        bx, by = button(command)
        xdotool(self.xorg.display, "mousemove", str(x + bx), str(y + by), "click", "1")
        record = host.wait_for(is_command(command), 20, start=seen)
        self.assertIsNotNone(record, f"{command} was not sent")
        self.assertEqual(record.fields[1], argument)
        return seen

    def assert_fullscreen_at_game_mode(self, host, start=0):
        self.assertIsNotNone(self.heard(host, "true", start), "the movie did not hear true")
        self.assertTrue(self.xorg.wait_for_mode("1024x768", 5), self.xorg.mode())
        window = self.settled_window((1024, 768))
        self.assertEqual(window[1:], (0, 0, 1024, 768), "the game does not fill the screen")
        self.assertEqual(frame_extents(self.xorg.display, window[0]), (0, 0, 0, 0))

    def assert_windowed_at_the_top_left(self):
        """The frame, title bar included, whole at the screen's top-left corner, around a
        client area of exactly the game's size; and still there a moment later, when the
        window manager has had time to put it anywhere else."""
        def placement():
            window = self.game_window()
            return window[1:], frame_extents(self.xorg.display, window[0])

        def framed_at_corner(found):
            (x, y, width, height), (left, _, top, _) = found
            return top > 10 and (x, y, width, height) == (left, top, 1024, 768)

        deadline = time.monotonic() + 10
        found = placement()
        while not framed_at_corner(found) and time.monotonic() < deadline:
            time.sleep(0.2)
            found = placement()
        (x, y, width, height), (left, _, top, _) = found
        self.assertGreater(top, 10, f"no title bar: {found}")
        self.assertEqual((x - left, y - top), (0, 0), f"the frame is not at 0,0: {found}")
        self.assertEqual((width, height), (1024, 768),
                         f"the client area is not the game's size: {found}")
        time.sleep(1)
        self.assertEqual(placement(), found, "the window moved on after it had settled")


class FromALargeDesktop(OnDummyXorg):
    START_MODE = "1280x1024"

    def test_fullscreen_at_the_games_mode_windowed_with_the_users_and_back(self):
        with TempFolder() as appdata:
            host = self.start(appdata)
            self.assert_fullscreen_at_game_mode(host)
            self.shoot("fullscreen-1024x768")

            seen = self.send(host, "game_fullscrn", "false")
            self.assertIsNotNone(self.heard(host, "false", seen), "the movie did not hear false")
            self.assertTrue(self.xorg.wait_for_mode("1280x1024", 5), self.xorg.mode())
            self.assert_windowed_at_the_top_left()
            self.shoot("windowed-1280x1024")

            seen = self.send(host, "game_fullscrn", "true")
            self.assert_fullscreen_at_game_mode(host, seen)
            self.shoot("fullscreen-again")

            # The presentation already in force, and anything but "true"/"false", change nothing.
            seen = len(host.run.records)
            for argument in ("true", "False", ""):
                self.send(host, "game_fullscrn", argument)
            time.sleep(1)
            self.assertEqual([r for r in host.run.records[seen:]
                              if r.kind == "invoke" and "SwitchFullscreenMarker" in r.fields[0]],
                             [])
            self.assertEqual(self.xorg.mode(), "1024x768")

            # Ctrl+Enter: windowed play a second time lands where the first did, and back.
            for argument in ("false", "true"):
                seen = len(host.run.records)
                xdotool(self.xorg.display, "key", "ctrl+Return")
                self.assertIsNotNone(self.heard(host, argument, seen),
                                     f"Ctrl+Enter did not switch to {argument}")
                if argument == "false":
                    self.assertTrue(self.xorg.wait_for_mode("1280x1024", 5), self.xorg.mode())
                    self.assert_windowed_at_the_top_left()
                    self.shoot("windowed-again")
                else:
                    self.assert_fullscreen_at_game_mode(host, seen)
        run = host.finish()
        self.assertEqual(self.xorg.mode(), "1280x1024", "\n".join(run.log[-20:]))

    def test_the_users_mode_comes_back_when_the_host_is_killed(self):
        with TempFolder() as appdata:
            host = self.start(appdata)
            self.assert_fullscreen_at_game_mode(host)
            os.killpg(host.proc.pid, signal.SIGKILL)
            host.proc.wait(10)
            self.assertTrue(self.xorg.wait_for_mode("1280x1024", 5),
                            f"still {self.xorg.mode()} 5 s after the host was killed")
            run = host.finish()
        self.assertIn("quillmoor.guard: the host is gone: mode:DUMMY0 is back", "\n".join(run.log))

    def test_a_mode_the_user_chose_meanwhile_is_left_alone(self):
        with TempFolder() as appdata:
            host = self.start(appdata)
            self.assert_fullscreen_at_game_mode(host)
            self.xorg.xrandr("--output", DummyXorg.OUTPUT, "--mode", "800x600")
            os.killpg(host.proc.pid, signal.SIGKILL)
            host.proc.wait(10)
            # The guard has had its say once the host's stderr, which it shares, has closed.
            run = host.finish()
        self.assertIn("shows", "\n".join(line for line in run.log if "quillmoor.guard" in line))
        self.assertEqual(self.xorg.mode(), "800x600")


class FromADesktopTooSmallForWindowedPlay(OnDummyXorg):
    START_MODE = "1024x768"

    def test_windowed_play_is_refused_with_the_message_and_fullscreen_kept(self):
        with TempFolder() as appdata:
            host = self.start(appdata)
            self.assert_fullscreen_at_game_mode(host)
            seen = self.send(host, "game_fullscrn", "false")
            self.assertTrue(host.wait_for_log("message to the player: " + SMALL_DESKTOP, 10),
                            "\n".join(host.run.log[-20:]))
            box = None
            deadline = time.monotonic() + 10
            while box is None and time.monotonic() < deadline:
                boxes = [w for w in visible_windows(self.xorg.display) if w[3] * w[4] < 400 * 300]
                box = boxes[0] if boxes else None
                time.sleep(0.2)
            self.assertIsNotNone(box, "no message box")
            self.shoot("refused-windowed-play")
            # The movie hears "true" only once the box is closed.
            self.assertIsNone(self.heard(host, "true", seen, timeout=1))
            xdotool(self.xorg.display, "windowactivate", "--sync", box[0])
            xdotool(self.xorg.display, "key", "Return")
            self.assertIsNotNone(self.heard(host, "true", seen), "the movie did not hear true")
            self.assertEqual(self.xorg.mode(), "1024x768")
            self.assertEqual(self.settled_window((1024, 768))[1:], (0, 0, 1024, 768))


class FromASmallWideDesktop(OnDummyXorg):
    START_MODE = "1366x768"

    def test_the_desktop_comes_back_once_the_host_ends(self):
        # While the host runs it keeps the game's mode (windowed play is refused here); once it
        # has ended the desktop is the user's again.
        with TempFolder() as appdata:
            host = self.start(appdata)
            self.assert_fullscreen_at_game_mode(host)
            run = host.finish()
            self.assertTrue(self.xorg.wait_for_mode("1366x768", 5),
                            f"still {self.xorg.mode()}:\n" + "\n".join(run.log[-10:]))


class FromAPortraitDesktop(OnDummyXorg):
    START_MODE = "768x1024"

    def test_the_game_refuses_to_start(self):
        with TempFolder() as appdata:
            host = LiveHost(self.xorg.display, appdata)
            self.addCleanup(host.finish)
            self.assertTrue(host.wait_for_log("message to the player: " + PORTRAIT, 60),
                            "\n".join(host.run.log[-20:]))
            boxes = []
            deadline = time.monotonic() + 10
            while not boxes and time.monotonic() < deadline:
                boxes = xdotool(self.xorg.display, "search", "--onlyvisible", "--name",
                                "^Resolution Issue$")
                time.sleep(0.2)
            self.assertEqual(len(boxes), 1, "no message box captioned Resolution Issue")
            self.assertEqual(visible_windows(self.xorg.display), [], "the game's window showed")
            self.shoot("portrait-refused")
            xdotool(self.xorg.display, "windowactivate", "--sync", boxes[0])
            xdotool(self.xorg.display, "key", "Return")
            host.proc.wait(20)
            run = host.finish()
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.commands(), [], "the movie was loaded")
        self.assertEqual(self.xorg.mode(), "768x1024")


if __name__ == "__main__":
    unittest.main()
