"""A good desktop citizen, seen from outside: the movie hears when another application takes
the focus and when it comes back, fullscreen makes way for it, a right click or the menu key
opens no menu and reaches nothing, Ctrl+Enter switches the presentation, the screen saver is
off while the game runs and exactly as the user had it once the host is gone, and the session
stays awake only while the game is in front."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import (DummyXorg, LiveHost, TempFolder, game_area, is_command)
from test_first_start import OnTheGame, button, visible_windows, xdotool

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")
# Debian's interpreter, which has python3-dbusmock whatever runs the tests.
SYSTEM_PYTHON = "/usr/bin/python3"
# A point of the movie's stage where nothing is drawn but the background.
BLANK = (850, 620)
# The user's screen saver before each start: distinctive, so that only a faithful hand-back
# shows it again.
USERS_SAVER = (321, 17)
# The idle time the session may reach while the game is in front: one tick of the idle timer,
# every 10 s, and a little for the tick to run.
IDLE_LIMIT_MS = 10500


def notices(host, start=0):
    """What the movie heard of the focus, in order, from record `start` on."""
    return [r.fields[1] for r in host.run.records[start:]
            if r.kind == "command" and r.fields[0] == "echo:notifyGame"]


def wait_for_notice(host, notice, start, timeout=15):
    return host.wait_for(lambda r: r.kind == "command" and r.fields[0] == "echo:notifyGame"
                         and r.fields[1] == notice, timeout, start)


def inputs(host, start=0):
    """The mouse buttons and keys the movie reported, from record `start` on."""
    return [r.fields[1] for r in host.run.records[start:]
            if r.kind == "command" and r.fields[0] == "input"]


def xset_saver(display):
    """(timeout, cycle) of the X server's screen saver, as `xset q` shows them."""
    out = subprocess.run(["xset", "-display", display, "q"], capture_output=True, text=True,
                         timeout=30, check=True).stdout
    found = re.search(r"timeout:\s*(-?\d+)\s+cycle:\s*(-?\d+)", out)
    assert found, out
    return int(found.group(1)), int(found.group(2))


def wait_for_saver(display, expected, timeout):
    deadline = time.monotonic() + timeout
    while xset_saver(display) != expected and time.monotonic() < deadline:
        time.sleep(0.1)
    return xset_saver(display)


def idle_ms(display):
    return int(subprocess.run(["xprintidle"], env={**os.environ, "DISPLAY": display},
                              capture_output=True, text=True, timeout=30, check=True).stdout)


def start_and_wait_for_the_front(test, display, appdata, env=None, program=None):
    """The host (QLMR_HOST unless another is given) with its movie running and its window
    active."""
    host = LiveHost(display, appdata, "echo=1", env=env, host=program)
    if host.wait_for(is_command("movieReady"), 90) is None or \
            wait_for_notice(host, "gainedFocus", 0, 30) is None:
        host.finish()
        test.fail("the game did not start in front:\n" + "\n".join(host.run.log[-30:]))
    return host


class OtherApplication:
    """A window of another program, to hand the focus to."""

    TITLE = "Another application"

    def __init__(self, display):
        self.display = display
        self.proc = subprocess.Popen(
            ["xmessage", "-title", self.TITLE, "-geometry", "320x80+40+40",
             "Another application has the focus"], env={**os.environ, "DISPLAY": display},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        self.window = None
        while not self.window and time.monotonic() < deadline:
            found = xdotool(display, "search", "--onlyvisible", "--name", f"^{self.TITLE}$")
            self.window = found[0] if found else None
            time.sleep(0.1)
        assert self.window, "xmessage did not show"

    def take_focus(self):
        xdotool(self.display, "windowactivate", "--sync", self.window)
        # Qt merges focus changes that come quickly; let this one settle.
        time.sleep(0.5)

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


class FakeScreenSaverService:
    """A session bus of its own (dbus-run-session) with org.freedesktop.ScreenSaver played by
    python3-dbusmock, which records each call in a log."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="qlmr-bus-")
        self.log = os.path.join(self.folder, "calls.log")
        self.proc = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c",
             'echo "$DBUS_SESSION_BUS_ADDRESS"; exec "$0" -m dbusmock -l "$1" '
             "org.freedesktop.ScreenSaver /org/freedesktop/ScreenSaver "
             "org.freedesktop.ScreenSaver", SYSTEM_PYTHON, self.log],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            start_new_session=True)
        self.address = self.proc.stdout.readline().strip()
        assert self.address, "dbus-run-session gave no bus"
        # Inhibit answers a cookie; UnInhibit takes it.
        add_methods = (
            "import dbus, sys\n"
            "mock = dbus.bus.BusConnection(sys.argv[1]).get_object("
            "'org.freedesktop.ScreenSaver', '/org/freedesktop/ScreenSaver')\n"
            "mock.AddMethod('org.freedesktop.ScreenSaver', 'Inhibit', 'ss', 'u', 'ret = 7',"
            " dbus_interface='org.freedesktop.DBus.Mock')\n"
            "mock.AddMethod('org.freedesktop.ScreenSaver', 'UnInhibit', 'u', '', '',"
            " dbus_interface='org.freedesktop.DBus.Mock')\n")
        deadline = time.monotonic() + 20
        while subprocess.run([SYSTEM_PYTHON, "-c", add_methods, self.address],
                             capture_output=True, timeout=30).returncode != 0:
            assert time.monotonic() < deadline, "the fake screen saver did not come up"
            time.sleep(0.2)

    def calls(self):
        """The names of the methods called, in order."""
        try:
            with open(self.log) as log:
                return [line.split()[1] for line in log if len(line.split()) > 1]
        except FileNotFoundError:
            return []

    def wait_for_calls(self, count, timeout=10):
        deadline = time.monotonic() + timeout
        while len(self.calls()) < count and time.monotonic() < deadline:
            time.sleep(0.1)
        return self.calls()

    def close(self):
        os.killpg(self.proc.pid, signal.SIGTERM)
        self.proc.wait(10)
        self.proc.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class OnADesktop(OnTheGame):
    """Xvfb with openbox and another application's window beside the game."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        time.sleep(0.5)  # openbox takes over the screen
        cls.other = OtherApplication(cls.display.display)

    @classmethod
    def tearDownClass(cls):
        cls.other.close()
        super().tearDownClass()

    def start(self, appdata, env=None):
        return start_and_wait_for_the_front(self, self.display.display, appdata, env)

    def at(self, point):
        """Screen coordinates of a point of the stage."""
        x, y, scale = game_area(self.game_window())
        return str(x + round(point[0] * scale)), str(y + round(point[1] * scale))

    def bring_back(self, window):
        xdotool(self.display.display, "windowactivate", "--sync", window[0])
        time.sleep(0.5)


class FocusAndIdle(OnADesktop):
    def test_the_game_hears_of_the_focus_and_keeps_the_session_awake_only_while_in_front(self):
        with TempFolder() as appdata:
            service = FakeScreenSaverService()
            try:
                host = self.start(appdata, {"DBUS_SESSION_BUS_ADDRESS": service.address})
                try:
                    self.check_focus_and_idle(host, service)
                finally:
                    run = host.finish()
                # The inhibition goes with the host.
                self.assertEqual(service.wait_for_calls(4), ["Inhibit", "UnInhibit",
                                                             "Inhibit", "UnInhibit"])
            finally:
                service.close()
        self.assertEqual(run.returncode, 0, "\n".join(run.log[-20:]))

    def check_focus_and_idle(self, host, service):
        display = self.display.display
        self.assertEqual(service.wait_for_calls(1), ["Inhibit"], "no inhibition in front")
        window = self.game_window()

        # In front: one input, then no more. The idle time never gets past one tick.
        xdotool(display, "mousemove", *self.at(BLANK))
        deadline = time.monotonic() + 13
        longest = 0
        while time.monotonic() < deadline:
            longest = max(longest, idle_ms(display))
            time.sleep(0.25)
        self.assertLess(longest, IDLE_LIMIT_MS, "the session went idle with the game in front")

        seen = len(host.run.records)
        self.other.take_focus()
        self.assertIsNotNone(wait_for_notice(host, "lostFocus", seen))
        self.assertEqual(service.wait_for_calls(2), ["Inhibit", "UnInhibit"])
        # Behind another application the session idles like any other.
        deadline = time.monotonic() + 15
        while idle_ms(display) <= IDLE_LIMIT_MS + 1000 and time.monotonic() < deadline:
            time.sleep(0.5)
        self.assertGreater(idle_ms(display), IDLE_LIMIT_MS + 1000,
                           "the idle timer was reset with the game behind")

        self.bring_back(window)
        self.assertIsNotNone(wait_for_notice(host, "gainedFocus", seen))
        self.assertEqual(service.wait_for_calls(3), ["Inhibit", "UnInhibit", "Inhibit"])
        time.sleep(1)
        self.assertEqual(notices(host, seen), ["lostFocus", "gainedFocus"])


class PlayerInput(OnADesktop):
    def mouse_click(self, point, button_number):
        xdotool(self.display.display, "mousemove", *self.at(point), "click", str(button_number))

    def reaction(self, host, action):
        """What the movie reported, and any window the host opened, after one action."""
        before = set(xdotool(self.display.display, "search", "--onlyvisible", "--pid",
                             str(host.proc.pid)))
        seen = len(host.run.records)
        action()
        time.sleep(1)
        after = set(xdotool(self.display.display, "search", "--onlyvisible", "--pid",
                            str(host.proc.pid)))
        return inputs(host, seen), after - before

    def test_right_clicks_and_the_menu_key_reach_nothing_while_left_clicks_and_keys_do(self):
        display = self.display.display
        with TempFolder() as appdata:
            host = self.start(appdata)
            try:
                self.game_window()
                refused = [
                    ("a right click", lambda: self.mouse_click(BLANK, 3)),
                    ("a right click with Shift", lambda: (
                        xdotool(display, "keydown", "shift"), self.mouse_click(BLANK, 3),
                        xdotool(display, "keyup", "shift"))),
                    ("the menu key", lambda: xdotool(display, "key", "Menu")),
                    ("Ctrl alone", lambda: xdotool(display, "key", "ctrl")),
                ]
                for what, action in refused:
                    with self.subTest(what):
                        got, opened = self.reaction(host, action)
                        shot = os.path.join(ARTIFACTS, "focus-" + what.replace(" ", "-") +
                                            ".png")
                        self.display.screenshot(shot)
                        # Shift itself is an ordinary key: down and up both reach the movie.
                        shift = [g for g in got if g.split()[1] == "16"] if got else []
                        self.assertEqual([g for g in got if g not in shift], [],
                                         f"{what} reached the movie")
                        if "Shift" in what:
                            self.assertEqual([s.split()[0] for s in shift],
                                             ["keyDown", "keyUp"])
                        self.assertEqual(opened, set(), f"{what} opened a window; see {shot}")

                got, _ = self.reaction(host, lambda: self.mouse_click(BLANK, 1))
                self.assertEqual([g.split()[:2] for g in got],
                                 [["mouseDown", "left"], ["mouseUp", "left"]])
                got, _ = self.reaction(host, lambda: xdotool(display, "key", "x"))
                self.assertEqual(got, ["keyDown 88 x ctrl=0", "keyUp 88 x ctrl=0"])

                # Ctrl+Enter switches to windowed play and back; Enter itself reaches the
                # movie, without Ctrl.
                for presentation in ("false", "true"):
                    seen = len(host.run.records)
                    xdotool(display, "key", "ctrl+Return")
                    heard = host.wait_for(
                        lambda r: r.kind == "command" and
                        r.fields[0] == "echo:SwitchFullscreenMarker", 10, seen)
                    self.assertIsNotNone(heard, f"Ctrl+Enter did not switch to {presentation}")
                    self.assertEqual(heard.fields[1], presentation)
                    time.sleep(1)
                    self.assertIn("keyDown 13 none ctrl=0", inputs(host, seen))
                    self.assertEqual([i for i in inputs(host, seen) if " 17 " in i], [])

                self.check_keys_held_while_switching_away(host)
            finally:
                host.finish()

    def check_keys_held_while_switching_away(self, host):
        """Ctrl, Shift and the right arrow held down in the game, the player switches to
        another program and lets go there: the movie hears the arrow and Shift come up as it
        loses the focus, the arrow first, and nothing of Ctrl, which it never saw. Back in the
        game, a plain key reaches it as before."""
        display = self.display.display
        window = self.game_window()
        seen = len(host.run.records)
        for key in ("ctrl", "shift", "Right"):
            xdotool(display, "keydown", key)
        self.assertIsNotNone(host.wait_for(
            lambda r: r.kind == "command" and r.fields[0] == "input" and
            r.fields[1].startswith("keyDown 39 "), 10, seen), "the arrow did not go down")
        time.sleep(0.5)
        away = len(host.run.records)
        self.other.take_focus()
        self.assertIsNotNone(wait_for_notice(host, "lostFocus", away))
        for key in ("Right", "shift", "ctrl"):
            xdotool(display, "keyup", key)
        time.sleep(1)
        self.bring_back(window)
        self.assertIsNotNone(wait_for_notice(host, "gainedFocus", away))
        time.sleep(1)
        heard = inputs(host, seen)
        self.assertEqual([i for i in heard if " 17 " in i], [], heard)
        downs = [i.split()[1] for i in heard if i.startswith("keyDown")]
        self.assertEqual(sorted(set(downs)), ["16", "39"], heard)
        ups = [i for i in heard if i.startswith("keyUp")]
        self.assertEqual([u.split()[1] for u in ups], ["39", "16"],
                         f"{heard}\n" + "\n".join(host.run.log[-30:]))
        # Both came up while the game was losing the focus, before it was back.
        self.assertEqual([i for i in inputs(host, away) if i.startswith("keyUp")], ups)
        got, _ = self.reaction(host, lambda: xdotool(display, "key", "x"))
        self.assertEqual(got, ["keyDown 88 x ctrl=0", "keyUp 88 x ctrl=0"])


class ScreenSaver(OnADesktop):
    def setUp(self):
        subprocess.run(["xset", "-display", self.display.display, "s", *map(str, USERS_SAVER)],
                       check=True, timeout=30)

    def tearDown(self):
        subprocess.run(["xset", "-display", self.display.display, "s", "off"], timeout=30)

    def assert_off(self, host):
        self.assertEqual(xset_saver(self.display.display)[0], 0,
                         "the screen saver is on during play:\n" + "\n".join(host.run.log[-20:]))

    def press(self, command):
        xdotool(self.display.display, "mousemove", *self.at(button(command)), "click", "1")

    def test_the_users_setting_is_back_after_every_way_out(self):
        display = self.display.display

        def window_manager_close(host):
            self.bring_back(self.game_window())
            xdotool(display, "key", "alt+F4")

        roads = [
            ("a close by the window manager", window_manager_close, 0),
            ("SIGTERM", lambda host: host.proc.send_signal(signal.SIGTERM), 0),
            ("Ctrl+C in a terminal", lambda host: os.killpg(host.proc.pid, signal.SIGINT), 0),
            ("the game's quit", lambda host: self.press("quit"), 0),
            ("the game's ShowSurvey", lambda host: self.press("ShowSurvey"), 0),
            ("SIGKILL", lambda host: os.killpg(host.proc.pid, signal.SIGKILL), -9),
        ]
        for road, end, status in roads:
            with self.subTest(road), TempFolder() as appdata:
                host = self.start(appdata)
                try:
                    self.game_window()
                    self.assert_off(host)
                    end(host)
                    host.proc.wait(30)
                finally:
                    run = host.finish()
                self.assertEqual(run.returncode, status, "\n".join(run.log[-20:]))
                # After SIGKILL the guard puts it back, a moment after the host is gone.
                self.assertEqual(wait_for_saver(display, USERS_SAVER, 5), USERS_SAVER)

    def test_a_second_start_leaves_the_screen_saver_to_the_first(self):
        display = self.display.display
        with TempFolder() as appdata:
            first = self.start(appdata)
            try:
                self.game_window()
                self.assert_off(first)
                second = LiveHost(display, appdata, "echo=1")
                second.proc.wait(60)
                second.finish()
                self.assertEqual(second.run.returncode, 0)
                self.assertEqual(second.run.commands("movieReady"), [])
                self.assert_off(first)
            finally:
                run = first.finish()
        self.assertEqual(run.returncode, 0)
        self.assertEqual(wait_for_saver(display, USERS_SAVER, 5), USERS_SAVER)


class FullscreenMakesWay(unittest.TestCase):
    """On an X server whose modes switch: the user's mode back while another application is in
    front, the game's again when the game comes back."""

    @classmethod
    def setUpClass(cls):
        reason = DummyXorg.unavailable()
        if reason:
            raise unittest.SkipTest(reason)
        cls.xorg = DummyXorg("1280x1024").__enter__()
        cls.other = OtherApplication(cls.xorg.display)

    @classmethod
    def tearDownClass(cls):
        cls.other.close()
        cls.xorg.__exit__(None, None, None)

    def fullscreen_window(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            windows = visible_windows(self.xorg.display)
            if windows and windows[0][1:] == (0, 0, 1024, 768):
                return windows[0]
            time.sleep(0.2)
        self.fail(f"the game is not fullscreen: {visible_windows(self.xorg.display)}")

    def test_leaving_minimizes_with_the_users_mode_and_coming_back_is_fullscreen(self):
        with TempFolder() as appdata:
            host = start_and_wait_for_the_front(self, self.xorg.display, appdata)
            try:
                self.assertTrue(self.xorg.wait_for_mode("1024x768", 10), self.xorg.mode())
                window = self.fullscreen_window()

                seen = len(host.run.records)
                self.other.take_focus()
                self.assertIsNotNone(wait_for_notice(host, "lostFocus", seen))
                self.assertTrue(self.xorg.wait_for_mode("1280x1024", 5),
                                self.xorg.mode() + "\n" + "\n".join(host.run.log[-20:]))
                time.sleep(0.5)
                self.assertEqual(visible_windows(self.xorg.display), [], "not minimized")

                xdotool(self.xorg.display, "windowactivate", "--sync", window[0])
                time.sleep(0.5)
                self.assertIsNotNone(wait_for_notice(host, "gainedFocus", seen))
                self.assertTrue(self.xorg.wait_for_mode("1024x768", 5), self.xorg.mode())
                self.fullscreen_window()
                self.xorg.screenshot(os.path.join(ARTIFACTS, "focus-fullscreen-again.png"))
                self.assertEqual(notices(host, seen), ["lostFocus", "gainedFocus"])
            finally:
                run = host.finish()
        self.assertEqual(run.returncode, 0)
        self.assertEqual(self.xorg.mode(), "1280x1024")


if __name__ == "__main__":
    unittest.main()
