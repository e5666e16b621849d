"""Saves that travel: one data folder exported into an archive that an ordinary tool lists,
brought into a fresh one and back, through the command line and through the saves window; an
import that replaces a save keeps it for Restore; a hostile archive and an import while a game
runs change nothing."""

import os
import subprocess
import time
import unittest
import zipfile

from harness import (HOST, DisplayTestCase, LiveHost, TempFolder, host_env, is_command,
                     movie_vars)
from test_first_start import visible_windows, xdotool

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")
VERSION = "20261213T225900.123Z-0001.xml"


def data_folder(appdata):
    return os.path.join(appdata, "Orvanta Games", "Quillmoor")


def write(path, data, mtime=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if mtime:
        os.utime(path, (mtime, mtime))


def contents(folder):
    """Every file below folder by its relative path, with its bytes; the game's log left out."""
    found = {}
    for dirpath, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(dirpath, name)
            relative = os.path.relpath(path, folder)
            if not relative.startswith("quillmoor.log") and not relative.startswith("runtime"):
                with open(path, "rb") as f:
                    found[relative] = f.read()
    return found


def played(appdata):
    """A data folder as a game leaves it: two players, one with a version kept, and the
    documents."""
    folder = data_folder(appdata)
    an_hour_ago = time.time() - 3600
    write(os.path.join(folder, "Amy.xml"), b'<level n="3"/>\r\n', an_hour_ago)
    write(os.path.join(folder, "Zo\u00eb.xml"), b'<level n="1"/>\r\n', an_hour_ago)
    write(os.path.join(folder, ".history", "Amy.xml", VERSION), b'<level n="2"/>\r\n')
    write(os.path.join(folder, "hs.dat"), b"<highscores>Amy 12</highscores>\r\n", an_hour_ago)
    write(os.path.join(folder, "config.dat"), b"volume=3\r\n", an_hour_ago)
    return folder


def saves_command(appdata, *args):
    return subprocess.run([HOST, *args], env=host_env(":0", appdata), capture_output=True,
                          text=True, timeout=60)


class MovingSaves(DisplayTestCase):
    window_manager = True

    def test_the_command_line_moves_saves_there_and_back(self):
        started = time.monotonic()
        with TempFolder() as root:
            here, there = os.path.join(root, "here"), os.path.join(root, "there")
            folder = played(here)
            archive = os.path.join(root, "saves.zip")

            done = saves_command(here, "--export-saves", archive)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("Exported 4 saves and 1 kept version to", done.stdout)
            # Any archive tool lists it, by names that read well.
            listed = subprocess.run(["unzip", "-l", archive], capture_output=True, text=True,
                                    check=True).stdout
            for name in ("Quillmoor saves/Amy.xml", "Quillmoor saves/hs.dat",
                         "Quillmoor saves/config.dat",
                         f"Quillmoor saves/Kept versions/Amy.xml/{VERSION}"):
                self.assertIn(name, listed)
            listed = subprocess.run(["bsdtar", "-tf", archive], capture_output=True, check=True,
                                    env={**os.environ, "LC_ALL": "C.UTF-8"}).stdout.decode()
            self.assertIn("Quillmoor saves/Zo\u00eb.xml", listed)

            # A dry run lists and changes nothing; the fresh folder is not even made.
            dry = saves_command(there, "--import-saves", archive, "--dry-run")
            self.assertEqual(dry.returncode, 0, dry.stderr)
            self.assertIn("bring in  Player AMY (Amy.xml): new here; 1 kept version to add",
                          dry.stdout)
            self.assertIn("Nothing was changed (--dry-run).", dry.stdout)
            self.assertFalse(os.path.exists(data_folder(there)))

            done = saves_command(there, "--import-saves", archive)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("Brought in 4 saves; 1 kept version joined the history", done.stdout)
            self.assertEqual(contents(data_folder(there)), contents(folder))

            # Played on there, and back: the save replaced here is kept for Restore.
            write(os.path.join(data_folder(there), "Amy.xml"), b'<level n="4"/>\r\n')
            done = saves_command(there, "--export-saves", archive)
            self.assertEqual(done.returncode, 0, done.stderr)
            done = saves_command(here, "--import-saves", archive)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("bring in  Player AMY (Amy.xml): newer than the one here", done.stdout)
            self.assertIn("as it is  High scores (hs.dat): the same as here", done.stdout)
            self.assertIn("Brought in 1 save.", done.stdout)
            with open(os.path.join(folder, "Amy.xml"), "rb") as f:
                self.assertEqual(f.read(), b'<level n="4"/>\r\n')
            kept = [v for v in os.listdir(os.path.join(folder, ".history", "Amy.xml"))
                    if v != VERSION]
            self.assertEqual(len(kept), 1)
            with open(os.path.join(folder, ".history", "Amy.xml", kept[0]), "rb") as f:
                self.assertEqual(f.read(), b'<level n="3"/>\r\n')

            # A hostile archive: refused with its reason, nothing changed.
            before = contents(folder)
            hostile = os.path.join(root, "hostile.zip")
            with zipfile.ZipFile(hostile, "w") as z:
                z.writestr("Quillmoor saves/hs.dat", "<highscores>evil</highscores>")
                z.writestr("Quillmoor saves/../../evil.xml", "x")
            refused = saves_command(here, "--import-saves", hostile)
            self.assertEqual(refused.returncode, 1)
            self.assertIn('"Quillmoor saves/../../evil.xml" climbs out of its folder',
                          refused.stderr)
            self.assertIn("Nothing was changed.", refused.stderr)
            self.assertEqual(contents(folder), before)
        print(f"\n[timing] the command line there and back: {time.monotonic() - started:.1f} s")

    def test_an_import_while_a_game_runs_is_refused(self):
        with TempFolder() as root:
            here = os.path.join(root, "here")
            folder = played(here)
            archive = os.path.join(root, "saves.zip")
            self.assertEqual(saves_command(here, "--export-saves", archive).returncode, 0)
            write(os.path.join(folder, "Amy.xml"), b'<level n="5"/>\r\n')
            game = LiveHost(self.display.display, here, movie_vars([["GetPlayerList", ""]]))
            try:
                self.assertIsNotNone(game.wait_for(is_command("scriptDone"), 90))
                before = contents(folder)
                refused = saves_command(here, "--import-saves", archive)
            finally:
                game.finish()
            self.assertEqual(refused.returncode, 3, refused.stdout + refused.stderr)
            self.assertIn("A game is running: close it, then import again. Nothing was changed.",
                          refused.stderr)
            self.assertEqual(contents(folder), before)

    # ---- the saves window ---------------------------------------------------------------------

    def open_saves_window(self, appdata):
        proc = subprocess.Popen([HOST, "--saves"], env=host_env(self.display.display, appdata),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.wait_for_window("Quillmoor saves", proc)
        return proc

    def wait_for_window(self, name, proc, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            windows = visible_windows(self.display.display, name)
            if windows:
                xdotool(self.display.display, "windowactivate", "--sync", windows[0][0])
                time.sleep(0.5)
                return windows[0]
            time.sleep(0.2)
        proc.kill()
        self.fail(f"the window {name} did not open:\n" + proc.communicate()[0])

    def shot(self, name):
        self.display.screenshot(os.path.join(ARTIFACTS, f"saves-archive-{name}.png"))

    def type_file_name(self, path):
        """Into the file dialog that has the keyboard: the whole name, then Enter."""
        xdotool(self.display.display, "key", "ctrl+a")
        xdotool(self.display.display, "type", "--delay", "20", path)
        time.sleep(0.3)
        xdotool(self.display.display, "key", "Return")

    def wait_for_path(self, path, timeout=15):
        deadline = time.monotonic() + timeout
        while not os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.2)
        return os.path.exists(path)

    def test_the_saves_window_exports_and_imports(self):
        started = time.monotonic()
        with TempFolder() as root:
            here, there = os.path.join(root, "here"), os.path.join(root, "there")
            folder = played(here)
            archive = os.path.join(root, "from-the-window.zip")

            window = self.open_saves_window(here)
            try:
                self.shot("here")
                xdotool(self.display.display, "key", "alt+e")
                self.wait_for_window("Export saves to", window)
                self.type_file_name(archive)
                self.assertTrue(self.wait_for_path(archive), "no archive was written")
                time.sleep(0.5)
                self.shot("exported")
            finally:
                window.kill()
                window.communicate(timeout=10)

            window = self.open_saves_window(there)
            try:
                xdotool(self.display.display, "key", "alt+i")
                self.wait_for_window("Import saves from", window)
                self.type_file_name(archive)
                self.wait_for_window("Import saves", window)
                self.shot("plan")
                # Bring in, the default button.
                xdotool(self.display.display, "key", "Return")
                self.assertTrue(self.wait_for_path(os.path.join(data_folder(there), "hs.dat")))
                time.sleep(1)
                self.shot("imported")
            finally:
                window.kill()
                output = window.communicate(timeout=10)[0]
            self.assertEqual(contents(data_folder(there)), contents(folder), output)
        print(f"\n[timing] the window there: {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    unittest.main()
