"""The game whole again after its player starts over: the renderer killed in fullscreen and in
windowed play, and a movie that breaks the player. The movie that starts again hears the
presentation the screen shows and whether the game is in front, and keys reach it."""

import os
import signal
import time
import unittest

from harness import LiveHost, TempFolder, install_copy, is_command
from test_first_start import OnTheGame, renderer_pids, visible_windows, xdotool

HOSTILE_MOVIE = os.environ.get("QLMR_HOSTILE_MOVIE", "")


def is_echo(function):
    return lambda r: r.kind == "command" and r.fields[0] == "echo:" + function


class PlayerStartsOver(OnTheGame):
    def kill_renderer(self, host):
        renderers = renderer_pids(host.proc.pid)
        self.assertEqual(len(renderers), 1, "cannot tell the page's renderer")
        os.kill(renderers[0], signal.SIGKILL)

    def heard(self, host, predicate, start, what):
        record = host.wait_for(predicate, 30, start)
        self.assertIsNotNone(record, f"the movie that started again never heard {what}:\n" +
                             "\n".join(host.run.log[-20:]))
        return record.fields[1]

    def assert_on_screen(self, fullscreen):
        """The window as the presentation says: covering the screen, or the game's own size."""
        if fullscreen:
            self.game_window(covering=True)
            return
        windows = visible_windows(self.display.display)
        self.assertEqual([w[3:] for w in windows], [(1024, 768)],
                         "windowed play shows the game at its own size")

    def assert_keys_reach_the_movie(self, host, is_key_down):
        windows = visible_windows(self.display.display)
        self.assertEqual(len(windows), 1)
        deadline = time.monotonic() + 20
        pressed = None
        while pressed is None and time.monotonic() < deadline:
            seen = len(host.run.records)
            xdotool(self.display.display, "key", "a")
            pressed = host.wait_for(is_key_down, 1, seen)
        self.assertIsNotNone(pressed, "no key reached the movie after it came back")

    def test_a_killed_renderer_comes_back_told_the_presentation_on_screen_and_takes_keys(self):
        def key_a(r):
            return r.kind == "command" and r.fields[0] == "input" and \
                r.fields[1].startswith("keyDown 65 ")

        with TempFolder() as appdata:
            host = LiveHost(self.display.display, appdata, "echo=1")
            try:
                self.assertIsNotNone(host.wait_for(is_command("movieReady"), 60),
                                     "\n".join(host.run.log[-30:]))
                self.game_window(covering=True)
                for fullscreen in (True, False):
                    with self.subTest("fullscreen" if fullscreen else "windowed"):
                        if not fullscreen:
                            seen = len(host.run.records)
                            xdotool(self.display.display, "key", "ctrl+Return")
                            self.assertEqual(self.heard(host, is_echo("SwitchFullscreenMarker"),
                                                        seen, "windowed play"), "false")
                            time.sleep(1)
                        self.assert_on_screen(fullscreen)

                        seen = len(host.run.records)
                        self.kill_renderer(host)
                        self.assertIsNotNone(
                            host.wait_for(is_command("movieReady"), 60, seen),
                            "the movie did not come back:\n" + "\n".join(host.run.log[-30:]))
                        self.assertEqual(self.heard(host, is_echo("SwitchFullscreenMarker"),
                                                    seen, "the presentation"),
                                         "true" if fullscreen else "false")
                        self.assertEqual(self.heard(host, is_echo("notifyGame"), seen,
                                                    "the focus"), "gainedFocus")
                        self.assert_on_screen(fullscreen)
                        self.assert_keys_reach_the_movie(host, key_a)
            finally:
                run = host.finish()
        self.assertEqual(sum("starting the movie again" in line for line in run.log), 2,
                         "\n".join(run.log[-30:]))

    def test_a_movie_that_breaks_the_player_comes_back_told_it_is_fullscreen_and_in_front(self):
        with TempFolder() as folder, TempFolder() as appdata:
            program = install_copy(folder, HOSTILE_MOVIE)
            host = LiveHost(self.display.display, appdata, host=program, vars_query="breakOnce=1")
            try:
                self.assertIsNotNone(host.wait_for(is_command("breaking"), 60),
                                     "\n".join(host.run.log[-20:]))
                seen = len(host.run.records)
                self.assertIsNotNone(host.wait_for(is_command("playing"), 30, seen),
                                     "the game did not come back:\n" +
                                     "\n".join(host.run.log[-20:]))
                self.assertEqual(self.heard(host, is_command("marker"), seen, "the presentation"),
                                 "true")
                self.assertEqual(self.heard(host, is_command("notice"), seen, "the focus"),
                                 "gainedFocus")
                self.assert_on_screen(True)
                self.assert_keys_reach_the_movie(
                    host, lambda r: r.kind == "command" and r.fields[:2] == ["keyDown", "65"])
            finally:
                run = host.finish()
        self.assertEqual(sum("starting the movie again" in line for line in run.log), 1,
                         "\n".join(run.log[-30:]))

    def test_a_player_that_keeps_dying_ends_the_game_with_one_message(self):
        """Each renderer killed as soon as it is there, most while its page loads: the fourth
        stop within a minute ends the game with its one message, and the page that could not
        finish loading under it is not taken for a broken installation."""
        with TempFolder() as appdata:
            host = LiveHost(self.display.display, appdata, "echo=1")
            try:
                self.assertIsNotNone(host.wait_for(is_command("movieReady"), 90),
                                     "\n".join(host.run.log[-20:]))
                killed = set()
                deadline = time.monotonic() + 60
                while len(killed) < 4 and time.monotonic() < deadline:
                    for pid in renderer_pids(host.proc.pid):
                        if pid not in killed:
                            killed.add(pid)
                            try:
                                os.kill(pid, signal.SIGKILL)
                            except ProcessLookupError:
                                pass
                    time.sleep(0.02)
                self.assertEqual(len(killed), 4, "the player did not start again each time")
                self.assertTrue(host.wait_for_log("The game had to stop", 15),
                                "\n".join(host.run.log[-20:]))
                time.sleep(2.5)  # the failed load's own verdict comes a second after it
            finally:
                run = host.finish()
        self.assertEqual([line for line in run.log if "The game cannot start" in line], [],
                         "\n".join(run.log[-20:]))


if __name__ == "__main__":
    unittest.main()
