"""A save that fails is seen: the data folder's disk (a small tmpfs the test mounts, as root)
fills up, the movie saves, and the player sees a notice over the game in fullscreen and windowed
play that keeps its clicks from the movie, while standard error has the same line; the old save
stays whole. With room again the next save takes the notice away; the notice's own control
dismisses it."""

import errno
import os
import subprocess
import time
import unittest

from harness import LiveHost, TempFolder, game_area, is_command
from test_first_start import OnTheGame, button, xdotool
from test_focus import BLANK, inputs

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")

# The edge of the notice's panel (SaveNoticeBar::EdgeColor): amber, which the movie never draws.
EDGE = "rgb(245,166,35)"
# Pixels of that colour a notice shows at the least: its edge runs all round a panel hundreds
# of pixels wide.
EDGE_PIXELS = 400
PAGE = 4096


def notice_box(shot):
    """(pixels, x, y, width, height) of the notice's edge colour in a screenshot: how many pixels
    have it and the box around them; pixels is 0 when there is no notice."""
    mask = ["convert", shot, "-fill", "black", "+opaque", EDGE, "-fill", "white", "-opaque", EDGE]
    count = subprocess.run([*mask, "-format", "%[fx:int(mean*w*h+0.5)]", "info:"],
                           capture_output=True, text=True, check=True, timeout=60).stdout
    if int(count) == 0:
        return 0, 0, 0, 0, 0
    box = subprocess.run([*mask, "-trim", "-format", "%X %Y %w %h", "info:"],
                         capture_output=True, text=True, check=True, timeout=60).stdout
    x, y, width, height = (int(v) for v in box.split())
    return int(count), x, y, width, height


def fill(folder):
    """Writes a filler file into folder until the disk is full; its path."""
    filler = os.path.join(folder, "filler")
    with open(filler, "wb", buffering=0) as out:
        try:
            while True:
                out.write(b"f" * PAGE)
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise
    return filler


class SaveNotice(OnTheGame):
    window_manager = True

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("the data folder's full disk is a tmpfs mounted for the test, which "
                          "needs root")

    def screenshot(self, name):
        shot = os.path.join(ARTIFACTS, f"save-notice-{name}.png")
        self.display.screenshot(shot)
        return shot

    def wait_for_notice(self, name, shown, timeout=10):
        """The notice's box once the screen shows it (or, shown False, no longer shows it)."""
        deadline = time.monotonic() + timeout
        while True:
            shot = self.screenshot(name)
            box = notice_box(shot)
            if (box[0] >= EDGE_PIXELS) == shown or time.monotonic() > deadline:
                break
            time.sleep(0.3)
        if shown:
            self.assertGreaterEqual(box[0], EDGE_PIXELS, f"no notice on the screen; see {shot}")
        else:
            self.assertEqual(box[0], 0, f"the notice is still on the screen; see {shot}")
        return box

    def save(self, host, window):
        """Clicks SaveLevelData, which sends the argument field's text; waits for it to arrive."""
        seen = len(host.run.records)
        self.click(window, button("SaveLevelData"))
        self.assertIsNotNone(host.wait_for(is_command("SaveLevelData"), 20, seen),
                             "the save never reached the host")

    def test_a_full_disk_shows_the_notice_until_a_save_goes_through(self):
        with TempFolder() as appdata:
            parent = os.path.join(appdata, "Orvanta Games")
            os.makedirs(parent)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=0755", "tmpfs", parent],
                           check=True, timeout=30)
            try:
                self.check_notice(appdata, parent)
            finally:
                if subprocess.run(["umount", parent], timeout=30).returncode != 0:
                    subprocess.run(["umount", "-l", parent], timeout=30)

    def check_notice(self, appdata, parent):
        started = time.monotonic()
        folder = os.path.join(parent, "Quillmoor")
        profile = os.path.join(folder, "amy.xml")
        log_file = os.path.join(folder, "quillmoor.log")
        line = ("Your progress could not be saved: the disk is full "
                f"(Orvanta Games/Quillmoor on {parent}).")
        host = LiveHost(self.display.display, appdata)
        try:
            self.assertIsNotNone(host.wait_for(is_command("movieReady"), 90),
                                 "the movie did not start:\n" + "\n".join(host.run.log[-30:]))
            window = self.game_window(covering=True)
            self.type_argument(window, 'amy|<level n="1"/>')
            self.save(host, window)
            deadline = time.monotonic() + 10
            while not os.path.exists(profile) and time.monotonic() < deadline:
                time.sleep(0.1)

            # The disk fills up. A log file already open gets its last page filled too, so that
            # the log cannot take the line either.
            if os.path.exists(log_file):
                with open(log_file, "ab") as log:
                    log.write(b"-" * (-os.path.getsize(log_file) % PAGE))
            filler = fill(folder)
            self.type_argument(window, 'amy|<level n="2"/>')
            self.save(host, window)
            self.assertTrue(host.wait_for_log(line, 10),
                            "standard error lacks the line:\n" + "\n".join(host.run.log[-20:]))
            count, x, y, width, height = self.wait_for_notice("fullscreen", True)
            with open(profile, "rb") as stored:
                self.assertEqual(stored.read(), b'<level n="1"/>\r\n', "the old save was harmed")
            with open(log_file, "rb") as log:
                self.assertNotIn(line.encode(), log.read(), "the full disk took the log's line")

            # A click on the notice stays with it; beside it, the movie hears one.
            seen = len(host.run.records)
            xdotool(self.display.display, "mousemove", str(x + width // 3),
                    str(y + height // 2), "click", "1")
            time.sleep(0.5)
            self.click(window, BLANK)
            self.assertIsNotNone(host.wait_for(
                lambda r: r.kind == "command" and r.fields[0] == "input"
                and r.fields[1].startswith("mouseUp"), 10, seen))
            clicks = [i for i in inputs(host, seen) if i.startswith("mouseDown")]
            self.assertEqual(len(clicks), 1, f"the movie heard {clicks}")

            # Windowed play shows it too. The click on the notice took no focus: the keys still
            # go to the game.
            seen = len(host.run.records)
            xdotool(self.display.display, "key", "ctrl+Return")
            self.assertIsNotNone(host.wait_for(
                lambda r: r.kind == "command" and r.fields[0] == "input"
                and r.fields[1].startswith("keyDown 13 "), 10, seen),
                f"the movie heard no Enter: {inputs(host, seen)}")
            window = self.game_window()
            deadline = time.monotonic() + 20
            while window[3] >= self.display.width and time.monotonic() < deadline:
                time.sleep(0.2)
                window = self.game_window()
            self.assertLess(window[3], self.display.width, "the game did not go windowed")
            _, x, y, width, height = self.wait_for_notice("windowed", True)
            left, top, _ = game_area(window)
            self.assertGreaterEqual(x, left)
            self.assertGreaterEqual(y, top)

            # Room again: the next save goes through and takes the notice away.
            os.remove(filler)
            self.save(host, window)
            self.wait_for_notice("gone", False)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                with open(profile, "rb") as stored:
                    if stored.read() == b'<level n="2"/>\r\n':
                        break
                time.sleep(0.1)
            with open(profile, "rb") as stored:
                self.assertEqual(stored.read(), b'<level n="2"/>\r\n')

            # Full again, the notice is back; its own control dismisses it.
            filler = fill(folder)
            self.save(host, window)
            _, x, y, width, height = self.wait_for_notice("again", True)
            xdotool(self.display.display, "mousemove", str(x + width - 24), str(y + 24),
                    "click", "1")
            self.wait_for_notice("dismissed", False)
        finally:
            run = host.finish()
        self.assertEqual(sum(line in entry for entry in run.log), 2, "\n".join(run.log[-20:]))
        print(f"the notice's test took {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    unittest.main()
