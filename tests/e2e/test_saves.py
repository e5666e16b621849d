"""Saves made through the real movie reach the disk and survive a restart of the host; the
versions the game replaced or deleted can be brought back with `quillmoor --saves`."""

import os
import subprocess
import time
import unittest

from harness import (HOST, DisplayTestCase, LiveHost, TempFolder, host_env, is_command,
                     movie_vars, run_host, STARTUP_NOTICE)
from test_first_start import visible_windows, xdotool

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")

HIGH_SCORES = '<highscores><users><0>Ann &amp; Bo</0></users><times><0>1234</0></times></highscores>'
DEFAULT_HIGH_SCORES = ('<highscores><users><0>KingOfVantor</0></users><times><0>360000</0>'
                       '</times></highscores>')


class Saves(DisplayTestCase):
    def play(self, appdata, script, quit_at_end=False):
        if quit_at_end:
            run = run_host(self.display.display, appdata, movie_vars(script + [["quit", ""]]),
                           until=None, timeout=90)
            self.assertEqual(run.returncode, 0, "\n".join(run.log[-30:]))
        else:
            run = run_host(self.display.display, appdata, movie_vars(script),
                           until=is_command("scriptDone"), timeout=90)
        self.assertFalse(run.timed_out, "the script did not finish:\n" + "\n".join(run.log[-30:]))
        self.assertEqual(run.commands("scriptTimeout"), [])
        return run

    def test_everything_saved_survives_a_restart(self):
        with TempFolder() as appdata:
            folder = os.path.join(appdata, "Orvanta Games", "Quillmoor")
            first = self.play(appdata, [
                ["ReadHighScores", ""],
                ["ReadConfigData", ""],
                ["CreatePlayer", "carol"],
                ["SaveLevelData", "alice|<level n=\"1\"/>"],
                ["CreatePlayer", "dave"],
                ["SaveLevelData", "Bob|<level n=\"2\">&amp;</level>"],
                ["DeletePlayer", "DAVE"],
                ["SaveHighScores", HIGH_SCORES],
                ["WriteConfigData", "volume=3"],
            ], quit_at_end=True)
            self.assertEqual(first.game_echoes(), [STARTUP_NOTICE,
                                              ("HSReadComplete", DEFAULT_HIGH_SCORES),
                                              ("ConfigDataReadComplete", "testdata")])
            # The deleted profile's last version is kept, out of the game's sight.
            self.assertEqual(sorted(os.listdir(folder)), [".history", "Bob.xml", "alice.xml",
                                                          "carol.xml", "config.dat", "hs.dat"])
            with open(os.path.join(folder, "alice.xml"), "rb") as f:
                self.assertEqual(f.read(), b'<level n="1"/>\r\n')
            with open(os.path.join(folder, "carol.xml"), "rb") as f:
                self.assertEqual(f.read(), b"")

            second = self.play(appdata, [
                ["GetPlayerList", ""],
                ["LoadLevelData", "ALICE"],
                ["LoadLevelData", "BOB"],
                ["LoadLevelData", "DAVE"],
                ["ReadHighScores", ""],
                ["ReadConfigData", ""],
            ])
        startup, players, *rest = second.game_echoes()
        self.assertEqual(startup, STARTUP_NOTICE)
        self.assertEqual(players[0], "PlayerLoadComplete")
        names = players[1].split(",")
        self.assertEqual(names[0], "BOB", "the most recently written profile comes first")
        self.assertEqual(sorted(names), ["ALICE", "BOB", "CAROL"])
        self.assertEqual(rest, [
            ("LevelLoadComplete", '<level n="1"/>\r\n'),
            ("LevelLoadComplete", '<level n="2">&amp;</level>\r\n'),
            ("LevelLoadComplete", ""),
            ("HSReadComplete", HIGH_SCORES + "\r\n"),
            ("ConfigDataReadComplete", "volume=3\r\n"),
        ])

    def test_a_name_that_leads_outside_the_data_folder_touches_nothing(self):
        with TempFolder() as appdata:
            outside = os.path.join(appdata, "Orvanta Games", "evil.xml")
            os.makedirs(os.path.dirname(outside))
            with open(outside, "w") as f:
                f.write("keep")
            run = self.play(appdata, [
                ["SaveLevelData", "../evil|overwritten"],
                ["SaveLevelData", "../../pwned|x"],
                ["LoadLevelData", "../evil"],
                ["DeletePlayer", "../evil"],
                ["CreatePlayer", "a/b"],
                ["GetPlayerList", ""],
            ])
            with open(outside) as f:
                self.assertEqual(f.read(), "keep")
            self.assertFalse(os.path.exists(os.path.join(appdata, "pwned.xml")))
            # Only the host's own log of warnings, which notes each refusal.
            self.assertEqual(os.listdir(os.path.join(appdata, "Orvanta Games", "Quillmoor")),
                             ["quillmoor.log"])
        self.assertEqual(run.game_echoes(), [STARTUP_NOTICE, ("LevelLoadComplete", ""),
                                        ("PlayerLoadComplete", "")])


class BringingASaveBack(DisplayTestCase):
    window_manager = True

    def open_saves_window(self, appdata, name):
        """`quillmoor --saves` on the display, its window active; a screenshot of it as name."""
        proc = subprocess.Popen([HOST, "--saves"], env=host_env(self.display.display, appdata),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        deadline = time.monotonic() + 30
        windows = []
        while not windows and time.monotonic() < deadline:
            windows = visible_windows(self.display.display, "Quillmoor saves")
            time.sleep(0.2)
        if not windows:
            proc.kill()
            self.fail("the saves window did not open:\n" + proc.communicate()[0])
        xdotool(self.display.display, "windowactivate", "--sync", windows[0][0])
        time.sleep(0.5)
        self.display.screenshot(os.path.join(ARTIFACTS, f"saves-{name}.png"))
        return proc

    def choose_and_restore(self, downs):
        """From the first save of the list, that many rows down, then Restore (Alt+R)."""
        for _ in range(downs):
            xdotool(self.display.display, "key", "Down")
        xdotool(self.display.display, "key", "alt+r")
        time.sleep(1)

    def test_a_deleted_profile_comes_back_as_it_was_two_saves_before(self):
        with TempFolder() as appdata:
            folder = os.path.join(appdata, "Orvanta Games", "Quillmoor")
            profile = os.path.join(folder, "amy.xml")
            run = run_host(self.display.display, appdata, movie_vars([
                ["CreatePlayer", "amy"],
                ["SaveLevelData", 'amy|<level n="1"/>'],
                ["SaveLevelData", 'amy|<level n="2"/>'],
                ["SaveLevelData", 'amy|<level n="3"/>'],
                ["DeletePlayer", "amy"],
                ["quit", ""]]), until=None, timeout=90)
            self.assertEqual(run.returncode, 0, "\n".join(run.log[-30:]))
            self.assertFalse(os.path.exists(profile))

            # While a game runs, nothing is brought back.
            game = LiveHost(self.display.display, appdata, movie_vars([["GetPlayerList", ""]]))
            try:
                self.assertIsNotNone(game.wait_for(is_command("scriptDone"), 90))
                window = self.open_saves_window(appdata, "while-a-game-runs")
                self.choose_and_restore(2)
                window.kill()
                window.communicate(timeout=10)
                self.assertFalse(os.path.exists(profile), "a save came back under a game")
            finally:
                game.finish()

            # The list: the player, then the versions newest first: the deleted one (n=3),
            # n=2, n=1 and the new player's empty profile.
            window = self.open_saves_window(appdata, "listed")
            deadline = time.monotonic() + 10
            try:
                self.choose_and_restore(2)
                while not os.path.exists(profile) and time.monotonic() < deadline:
                    time.sleep(0.2)
                self.display.screenshot(os.path.join(ARTIFACTS, "saves-restored.png"))
            finally:
                window.kill()
                output = window.communicate(timeout=10)[0]
            self.assertTrue(os.path.exists(profile), output)
            with open(profile, "rb") as restored:
                self.assertEqual(restored.read(), b'<level n="2"/>\r\n')

            again = run_host(self.display.display, appdata, movie_vars([
                ["GetPlayerList", ""], ["LoadLevelData", "AMY"]]),
                until=is_command("scriptDone"), timeout=90)
        self.assertEqual(again.game_echoes(), [STARTUP_NOTICE, ("PlayerLoadComplete", "AMY"),
                                               ("LevelLoadComplete", '<level n="2"/>\r\n')])


if __name__ == "__main__":
    unittest.main()
