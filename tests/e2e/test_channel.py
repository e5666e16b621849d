"""The whole chain: the movie raises commands in the real player, the host handles them and its
answers reach the movie's functions intact and in order."""

import os
import subprocess
import time
import unittest

from harness import (NOTICE_FUNCTION, STARTUP_NOTICE, TempFolder, DisplayTestCase, LiveHost,
                     install_copy, invocation, is_command, movie_vars, run_host)

MARKUP = '<&">'
# The same movie that registers its functions late in ActionScript 3 and 2.
LATE_MOVIES = {"AS3": os.environ.get("QLMR_LATE_MOVIE", ""),
               "AS2": os.environ.get("QLMR_LATE_AS2_MOVIE", "")}


class Channel(DisplayTestCase):
    def run_script(self, appdata, script):
        run = run_host(self.display.display, appdata, movie_vars(script),
                       until=is_command("scriptDone"), timeout=90)
        self.assertFalse(run.timed_out, "the script did not finish:\n" + "\n".join(run.log[-30:]))
        self.assertEqual(run.commands("scriptTimeout"), [], "an answer never came")
        return run

    def test_commands_reach_the_host_and_answers_come_back_intact(self):
        level = f'<level a="1">{MARKUP} tab\there\r\nsecond line &amp; more</level>'
        with TempFolder() as appdata:
            run = self.run_script(appdata, [
                ["SaveLevelData", "bob|" + level],
                ["LoadLevelData", "BOB"],
                ["WriteConfigData", MARKUP],
                ["ReadConfigData", ""],
                ["Quit", "ignored"],
                ["GetPlayerList", ""],
            ])
        names = [c[0] for c in run.commands() if not c[0].startswith("echo:")]
        self.assertEqual(names[0], "movieReady")
        self.assertEqual(names[1:], ["SaveLevelData", "LoadLevelData", "WriteConfigData",
                                     "ReadConfigData", "Quit", "GetPlayerList", "scriptDone"])
        self.assertEqual(run.commands("SaveLevelData"), [["SaveLevelData", "bob|" + level]])
        expected = [("LevelLoadComplete", level + "\r\n"),
                    ("ConfigDataReadComplete", MARKUP + "\r\n"),
                    ("PlayerLoadComplete", "BOB")]
        expected.insert(0, STARTUP_NOTICE)
        self.assertEqual(run.game_invokes(), [invocation(n, a) for n, a in expected])
        self.assertEqual(run.game_echoes(), expected)
        self.assertIsNone(run.returncode if run.returncode not in (0, -15) else None)

    def test_answers_arrive_in_the_order_they_were_sent(self):
        # The commands go out together, in one frame of the movie, so that their answers are on
        # their way at the same time.
        with TempFolder() as appdata:
            script = [["WriteConfigData", f"config {MARKUP}"]]
            for i in range(20):
                script.append(["SaveLevelData", f"p{i}|level {i}", "nowait"])
            for i in range(20):
                script.append(["LoadLevelData", f"P{i}", "nowait"])
                script.append(["ReadConfigData", "", "nowait"])
            script.append(["ReadHighScores", ""])
            run = self.run_script(appdata, script)
        expected = []
        for i in range(20):
            expected.append(("LevelLoadComplete", f"level {i}\r\n"))
            expected.append(("ConfigDataReadComplete", f"config {MARKUP}\r\n"))
        self.assertEqual(run.game_echoes()[:-1], [STARTUP_NOTICE] + expected)
        self.assertEqual(run.game_echoes()[-1][0], "HSReadComplete")
        # Every command of the burst was out before the movie saw the first answer: forty
        # answers were on their way together. (Only the burst's answers count: the host's focus
        # notices can reach the movie at any time, when the window manager is slow.)
        kinds = [r.fields[0] for r in run.records if r.kind == "command"]
        first_echo = next(i for i, k in enumerate(kinds)
                          if k in ("echo:LevelLoadComplete", "echo:ConfigDataReadComplete"))
        last_load = max(i for i, k in enumerate(kinds) if k in ("LoadLevelData", "ReadConfigData"))
        self.assertLess(last_load, first_echo)

    def test_calls_wait_for_a_movie_that_registers_its_functions_late(self):
        """The movie asks for its configuration (twice), its players and its high scores, and
        registers the functions that take the answers only later, some later than others; it
        never registers the one for the high scores."""
        for language, movie in LATE_MOVIES.items():
            with self.subTest(language):
                self.check_late_movie(movie)

    def check_late_movie(self, movie):
        with TempFolder() as folder, TempFolder() as appdata:
            program = install_copy(folder, movie)
            host = LiveHost(self.display.display, appdata, "after=1500", host=program)
            try:
                dropped = host.wait_for_log("dropped the call to HSReadComplete", 60)
                self.assertIsNotNone(host.wait_for(
                    is_command("echo:PlayerLoadComplete"), 5),
                    "\n".join(host.run.log[-20:]))
            finally:
                run = host.finish()
        self.assertTrue(dropped, "\n".join(run.log[-20:]))
        log = "\n".join(run.log)
        self.assertIn("the movie has had no such function for 10 s of play", log)
        self.assertNotIn("unknown", log.lower())
        # Each answer came once its function was there, those of one function in order, and
        # the one registered later did not hold the others back.
        after_first = [r.fields[0] for r in run.records
                       if r.kind == "command" and r.fields[0] in
                       ("registered", "echo:ConfigDataReadComplete", "echo:SwitchFullscreenMarker",
                        "echo:PlayerLoadComplete")]
        self.assertEqual(after_first, ["registered", "echo:SwitchFullscreenMarker",
                                       "echo:ConfigDataReadComplete",
                                       "echo:ConfigDataReadComplete", "registered",
                                       "echo:PlayerLoadComplete"])
        self.assertEqual(run.echoes()[0], STARTUP_NOTICE)
        self.assertIn((NOTICE_FUNCTION, "gainedFocus"), run.echoes())
        configs = [e[1] for e in run.echoes() if e[0] == "ConfigDataReadComplete"]
        self.assertEqual(len(configs), 2)
        self.assertEqual(configs[0], configs[1])
        self.assertNotEqual(configs[0], "")
        self.assertNotIn("HSReadComplete", [e[0] for e in run.echoes()])

    def test_the_window_shows_the_movie(self):
        shot = os.path.join(os.environ.get("QLMR_ARTIFACTS", "/tmp"), "e2e-window.png")
        if os.path.exists(shot):
            os.remove(shot)

        def screenshot_once_ready(record):
            if record.kind == "command" and record.fields[0] == "movieReady":
                time.sleep(1.5)  # a few frames, so that the movie has drawn itself
                self.display.screenshot(shot)
                return True
            return False

        with TempFolder() as appdata:
            run = run_host(self.display.display, appdata, "", until=screenshot_once_ready,
                           timeout=90)
        self.assertFalse(run.timed_out, "the movie never spoke:\n" + "\n".join(run.log[-30:]))
        # The movie draws text and buttons: a window that stayed blank has a handful of colours.
        colours = subprocess.run(["convert", shot, "-crop", "1024x768+0+0", "-format", "%k",
                                  "info:"], capture_output=True, text=True, check=True).stdout
        self.assertGreater(int(colours), 50, f"the window looks empty; see {shot}")


if __name__ == "__main__":
    unittest.main()
