"""Saves made through the real movie reach the disk and survive a restart of the host."""

import os
import unittest

from harness import TempFolder, DisplayTestCase, is_command, movie_vars, run_host, STARTUP_NOTICE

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
            self.assertEqual(sorted(os.listdir(folder)),
                             ["Bob.xml", "alice.xml", "carol.xml", "config.dat", "hs.dat"])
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


if __name__ == "__main__":
    unittest.main()
