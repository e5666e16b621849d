"""The host in a Wayland session (weston nested in Xvfb), natively and through Xwayland: nothing
there can switch the display's mode, so fullscreen covers the output with the game scaled to
fit, and the movie hears the same notices and takes the same input as on X11."""

import os
import re
import signal
import subprocess
import time
import unittest

from harness import (STARTUP_NOTICE, LiveHost, NestedWeston, TempFolder, VirtualDisplay,
                     install_copy, is_command, movie_vars)
from test_first_start import OnTheGame, button, xdotool
from test_focus import OtherApplication, inputs, wait_for_notice, xset_saver

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")
XRANDR_SWITCH = os.environ.get("QLMR_XRANDR_SWITCH", "")
LATE_MOVIE = os.environ.get("QLMR_LATE_MOVIE", "")


def pixel(image, x, y):
    """(r, g, b) of one pixel of an image file, 8 bits each. In sRGB, since ImageMagick 7 would
    print a grey pixel as one value."""
    out = subprocess.run(["convert", image, "-crop", f"1x1+{x}+{y}", "-colorspace", "sRGB",
                          "-depth", "8", "txt:-"], capture_output=True, text=True, check=True,
                         timeout=30).stdout
    values = out.splitlines()[1].split("(", 1)[1].split(")", 1)[0].split(",")
    return tuple(int(float(v)) for v in values[:3])


def unscaled(shot):
    """The points of a picture of a 1280x1024 output that are not as the game scaled to it has
    them: black in the bands above and below it, the game's own colours at both side edges and
    at the top."""
    wrong = [(x, y) for x, y in ((640, 8), (640, 1016)) if pixel(shot, x, y) != (0, 0, 0)]
    return wrong + [(x, y) for x, y in ((4, 512), (1275, 512), (640, 60))
                    if pixel(shot, x, y) == (0, 0, 0)]


def picture_until(shoot, shot, done, timeout=20):
    """Takes a picture into shot every second until done(shot) or the timeout; what done says
    of the last. The compositor and the page's renderer take their time on a busy machine."""
    deadline = time.monotonic() + timeout
    while True:
        time.sleep(1)
        shoot(shot)
        if done(shot) or time.monotonic() > deadline:
            return done(shot)


def wait_for_the_scaled_game(shoot, shot):
    """The wrong points of the output's picture once the game shows scaled to it, or after 20
    s; then again two seconds later, as a switch still under way would change it."""
    if not picture_until(shoot, shot, lambda picture: not unscaled(picture)):
        return unscaled(shot)
    time.sleep(2)
    shoot(shot)
    return unscaled(shot)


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
        self.assertEqual(wait_for_the_scaled_game(self.shoot, shot), [], shot)

    def shoot(self, shot):
        subprocess.run(["import", "-display", self.x.display, "-window", "root", shot],
                       check=True, timeout=30)

    def test_the_on_screen_keyboard_shows_only_while_a_text_field_of_the_movie_has_the_focus(self):
        """weston's keyboard comes up from the bottom of the output when a program asks for
        text input. The bundled movie gives its argument field the focus as it starts; the late
        test movie has no text field."""
        def keyboard_shown(shot):
            # A key of the keyboard, where the scaled game has its black band.
            return pixel(shot, 480, 1000) != (0, 0, 0)

        with TempFolder() as folder, TempFolder() as appdata:
            host = LiveHost(self.x.display, appdata, host=install_copy(folder, LATE_MOVIE),
                            env=self.weston.env())
            try:
                self.assertIsNotNone(host.wait_for(
                    lambda r: r.fields == ["registered", "2"], 60),
                    "\n".join(host.run.log[-30:]))
                time.sleep(2)
                shot = os.path.join(ARTIFACTS, "wayland-no-text-field.png")
                self.shoot(shot)
                self.assertFalse(keyboard_shown(shot), shot)
            finally:
                host.finish()
        with TempFolder() as appdata:
            host = self.start(appdata, [["ReadConfigData", ""]])
            self.assertIsNotNone(host.wait_for(is_command("scriptDone"), 60))
            shot = os.path.join(ARTIFACTS, "wayland-text-field.png")
            self.assertTrue(picture_until(self.shoot, shot, keyboard_shown), shot)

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


class SeatlessWayland(unittest.TestCase):
    """A compositor without a seat (a kiosk's, a streaming service's; weston's headless backend):
    the game plays there natively, without text input, where the toolkit used to crash as the
    page loaded."""

    def test_the_game_plays_on_a_compositor_without_a_seat(self):
        reason = NestedWeston.unavailable()
        if reason:
            self.skipTest(reason)
        with NestedWeston(None, 1280, 1024, headless=True) as weston, TempFolder() as appdata:
            # No X display at all: the game is a Wayland client only.
            host = LiveHost("", appdata, movie_vars([["ReadConfigData", ""]]), env=weston.env())
            try:
                self.assertIsNotNone(host.wait_for(is_command("scriptDone"), 60),
                                     "\n".join(host.run.log[-30:]))
                time.sleep(3)
                self.assertIsNone(host.proc.poll(), "\n".join(host.run.log[-30:]))
                host.proc.send_signal(signal.SIGTERM)
                host.proc.wait(30)
            finally:
                run = host.finish()
        self.assertEqual(run.returncode, 0, "\n".join(run.log[-30:]))
        self.assertIn("the Wayland compositor offers no seat", "\n".join(run.log))
        self.assertEqual([e for e in run.echoes() if e[0] == "SwitchFullscreenMarker"],
                         [STARTUP_NOTICE])


class XwaylandScreen:
    """The Xwayland display as the game's tests know a display: X clients, the game among them,
    are on it; its picture is the one weston shows on the X screen it is nested in."""

    def __init__(self, display, output, width, height):
        self.display = display
        self.output = output
        self.width, self.height = width, height

    def screenshot(self, path):
        self.output.screenshot(path)


class Xwayland(OnTheGame):
    """A Wayland session whose X programs run on Xwayland, as the game does where Qt's Wayland
    plugin is not installed: Xwayland offers modes it only emulates for one program's window,
    and weston is the X window manager."""

    @classmethod
    def setUpClass(cls):
        reason = NestedWeston.unavailable(xwayland=True)
        if reason:
            raise unittest.SkipTest(reason)
        cls.x = VirtualDisplay(1280, 1024).__enter__()
        try:
            cls.weston = NestedWeston(cls.x.display, 1280, 1024, xwayland=True).__enter__()
        except Exception:
            cls.x.__exit__(None, None, None)
            raise
        cls.display = XwaylandScreen(cls.weston.xwayland_display, cls.x, 1280, 1024)

    @classmethod
    def tearDownClass(cls):
        cls.weston.__exit__(None, None, None)
        cls.x.__exit__(None, None, None)

    def start(self, appdata):
        """The game on Xwayland, its movie running and its window in front."""
        host = LiveHost(self.display.display, appdata, "echo=1",
                        env={**self.weston.env(), "QT_QPA_PLATFORM": "xcb"})
        self.addCleanup(host.finish)
        if host.wait_for(is_command("movieReady"), 60) is None or \
                wait_for_notice(host, "gainedFocus", 0, 30) is None:
            self.fail("the game did not start in front:\n" + "\n".join(host.run.log[-30:]))
        return host

    def desktop(self):
        """What the user sees of the display from outside the game: the output's modes as
        xrandr lists them (the current one starred), the screen's size, the screen saver."""
        listing = subprocess.run(["xrandr"], env={**os.environ, "DISPLAY": self.display.display},
                                 capture_output=True, text=True, timeout=30, check=True).stdout
        screen = re.search(r"current (\d+ x \d+)", listing).group(1)
        current = [line.split()[0] for line in listing.splitlines() if "*" in line]
        return screen, current, xset_saver(self.display.display)

    def test_fullscreen_on_every_start_and_the_display_as_before_after_every_way_out(self):
        before = self.desktop()
        self.assertEqual(before[:2], ("1280 x 1024", ["1280x1024"]))
        roads = [
            ("the game's quit", lambda host, window: self.click(window, button("quit")), 0),
            ("SIGTERM", lambda host, window: host.proc.send_signal(signal.SIGTERM), 0),
            ("the game's ShowSurvey",
             lambda host, window: self.click(window, button("ShowSurvey")), 0),
            ("SIGKILL", lambda host, window: os.killpg(host.proc.pid, signal.SIGKILL), -9),
        ]
        for road, end, status in roads:
            with self.subTest(road), TempFolder() as appdata:
                host = self.start(appdata)
                window = self.game_window(covering=True)
                self.assertEqual(window[1:], (0, 0, 1280, 1024))
                shot = os.path.join(ARTIFACTS, "display-xwayland-" + road.replace(" ", "-") +
                                    ".png")
                self.assertEqual(wait_for_the_scaled_game(self.display.screenshot, shot), [],
                                 shot)
                try:
                    end(host, window)
                    host.proc.wait(30)
                finally:
                    run = host.finish()
                self.assertEqual(run.returncode, status, "\n".join(run.log[-20:]))
                self.assertEqual(self.desktop(), before)
                log = "\n".join(run.log)
                self.assertIn("the X server is Xwayland", log)
                self.assertNotIn("refused", log)

    def test_a_mode_change_xwayland_takes_half_of_is_undone(self):
        # Xwayland takes the CRTC's new mode (for this program) and refuses the screen's size.
        # Xwayland names its output XWAYLAND0 up to version 23, after the compositor's from 24 on.
        listing = subprocess.run(["xrandr"], env={**os.environ, "DISPLAY": self.display.display},
                                 capture_output=True, text=True, timeout=30, check=True).stdout
        output = re.search(r"^(\S+) connected", listing, re.MULTILINE).group(1)
        switch = subprocess.run([XRANDR_SWITCH, self.display.display, output, "1024", "768"],
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(switch.returncode, 0, switch.stderr)
        said = switch.stdout.splitlines()
        self.assertTrue(said[0].startswith(f"refused: the X server refused 1024x768 on {output}"),
                        said)
        self.assertEqual(said[1], "now 1280x1024")

    def test_clicks_typing_and_a_key_held_while_another_program_takes_the_focus(self):
        # Input is faked into Xwayland itself, which hands it to the window that has the X
        # focus; weston moves that focus as programs come and go.
        display = self.display.display
        with TempFolder() as appdata:
            host = self.start(appdata)
            window = self.game_window(covering=True)
            self.type_argument(window, "Xwayland")
            seen = len(host.run.records)
            self.click(window, button("ReadConfigData"))
            sent = host.wait_for(is_command("ReadConfigData"), 20, seen)
            self.assertIsNotNone(sent, "\n".join(host.run.log[-20:]))
            self.assertEqual(sent.fields[1], "Xwayland")

            # Windowed play (Ctrl+Enter): a game that leaves fullscreen as it loses the focus
            # minimizes, and weston has no taskbar to bring it back with.
            self.switch(host, "false")
            # The arrow held in the game; another program's window comes up and takes the
            # focus, and the arrow is let go there. The other program ends, and the game has
            # the focus again.
            seen = len(host.run.records)
            xdotool(display, "keydown", "Right")
            self.assertIsNotNone(host.wait_for(
                lambda r: r.kind == "command" and r.fields[0] == "input" and
                r.fields[1].startswith("keyDown 39 "), 10, seen), "the arrow did not go down")
            away = len(host.run.records)
            other = OtherApplication(display)
            try:
                self.assertIsNotNone(wait_for_notice(host, "lostFocus", away),
                                     "the game did not hear that it lost the focus")
                xdotool(display, "keyup", "Right")
                time.sleep(1)
            finally:
                other.close()
            back = len(host.run.records)
            self.assertIsNotNone(wait_for_notice(host, "gainedFocus", back, 20),
                                 "the game did not get the focus back")
            time.sleep(0.5)
            self.assertEqual([i.split()[:2] for i in inputs(host, away)
                              if i.startswith("keyUp")], [["keyUp", "39"]])
            self.assertEqual([i for i in inputs(host, back) if " 39 " in i], [])
            seen = len(host.run.records)
            xdotool(display, "key", "x")
            time.sleep(1)
            if inputs(host, seen) != ["keyDown 88 x ctrl=0", "keyUp 88 x ctrl=0"]:
                shot = os.path.join(ARTIFACTS, "xwayland-keys.png")
                self.display.screenshot(shot)
                self.fail(f"a key after the return: {inputs(host, seen)}; see {shot}")
            # And back to fullscreen, covering the output.
            self.switch(host, "true")
            self.assertEqual(self.game_window(covering=True)[1:], (0, 0, 1280, 1024))

    def switch(self, host, fullscreen):
        seen = len(host.run.records)
        xdotool(self.display.display, "key", "ctrl+Return")
        heard = host.wait_for(lambda r: r.kind == "command" and
                              r.fields[0] == "echo:SwitchFullscreenMarker", 10, seen)
        self.assertIsNotNone(heard, f"Ctrl+Enter did not switch to {fullscreen}")
        self.assertEqual(heard.fields[1], fullscreen)
        time.sleep(1)

if __name__ == "__main__":
    unittest.main()
