"""A player with only a pad types a name into the movie's text field: the on-screen keyboard the
pad opens and drives, through the tests' host (QLMR_TEST_HOST) and its test pad, on the bundled
movie, whose argument field has the keyboard from its start. Nothing is clicked and no key of
the real keyboard is pressed."""

import os
import time
import unittest

from harness import TempFolder
from test_first_start import OnTheGame
from test_focus import inputs, start_and_wait_for_the_front
from test_gamepad import Pad

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")
TEST_HOST = os.environ.get("QLMR_TEST_HOST", "")

# The keyboard as the player sees it: per page, its rows, each key a character or one of the
# special keys (its width in quarters of a letter key's). The cursor starts on "q".
BACKSPACE, ENTER, SHIFT, PAGE, SPACE, CLOSE = ("\b", 4), ("\n", 8), ("shift", 8), ("page", 8), \
    (" ", 28), ("close", 8)


def letters(text, *tail, head=()):
    return [*head, *((c, 4) for c in text), *tail]


PAGES = {
    "letters": [letters("1234567890", BACKSPACE), letters("qwertyuiop-"),
                letters("asdfghjkl", ENTER), letters("zxcvbnm.'", head=[SHIFT]),
                [PAGE, SPACE, CLOSE]],
    "accents": [letters("àáâäãåæçèé", BACKSPACE), letters("êëìíîïñòóôö"),
                letters("õøœùúûüýß", ENTER), letters("łąćęńśźżš", head=[SHIFT]),
                [PAGE, SPACE, CLOSE]],
}


def find(page, char):
    for r, row in enumerate(PAGES[page]):
        for c, (key, _) in enumerate(row):
            if key == char:
                return r, c
    raise KeyError(char)


class Cursor:
    """Where the keyboard's cursor is, and the d-pad's presses that take it to a key: up or
    down to the key under the middle of this one, then along the row, round its end where that
    is shorter."""

    def __init__(self):
        self.page, self.row, self.column = "letters", 1, 0

    def middle(self):
        row = PAGES[self.page][self.row]
        return sum(width for _, width in row[:self.column]) + row[self.column][1] // 2

    def place(self, row, x):
        self.row, left = row, 0
        for c, (_, width) in enumerate(PAGES[self.page][row]):
            if x < left + width:
                self.column = c
                return
            left += width
        self.column = len(PAGES[self.page][row]) - 1

    def turn_page(self):
        x = self.middle()
        self.page = "accents" if self.page == "letters" else "letters"
        self.place(self.row, x)

    def presses_to(self, char):
        row, column = find(self.page, char)
        rows = len(PAGES[self.page])
        down = (row - self.row) % rows
        presses = []
        direction, steps = ("dpdown", down) if down <= rows - down else ("dpup", rows - down)
        for _ in range(steps):
            self.place((self.row + (1 if direction == "dpdown" else -1)) % rows, self.middle())
            presses.append(direction)
        width = len(PAGES[self.page][row])
        right = (column - self.column) % width
        presses += ["dpright"] * right if right <= width - right else ["dpleft"] * (width - right)
        self.column = column
        return presses


def tap(button):
    return [f"button {button} down", f"button {button} up"]


class PadKeyboard(OnTheGame):
    def test_a_player_with_only_a_pad_types_a_name(self):
        self.assertTrue(TEST_HOST, "QLMR_TEST_HOST names the tests' host")
        display = self.display.display
        with TempFolder() as appdata:
            pad = Pad(os.path.join(appdata, "pad-commands"))
            host = start_and_wait_for_the_front(self, display, appdata,
                                                env={"QLMR_TEST_PADS": pad.path},
                                                program=TEST_HOST)
            try:
                began = time.monotonic()
                self.game_window()
                # The movie gives its field the keyboard as it starts; the page tells the host.
                self.assertTrue(host.wait_for_log("a text field of the movie wants text", 20),
                                "\n".join(host.run.log[-20:]))
                pad("attach Test Pad")
                self.assertTrue(host.wait_for_log("a pad is here: Test Pad", 10))
                # The field had the keyboard before the pad was used: the keyboard waits to be
                # asked, with the left shoulder.
                seen = len(host.run.records)
                pad(*tap("leftshoulder"))
                self.assertTrue(host.wait_for_log("the on-screen keyboard opens", 10),
                                "\n".join(host.run.log[-20:]))

                cursor = Cursor()
                steps = []
                for char in "Zoë Ål":
                    if char == " ":
                        steps += tap("y")
                        continue
                    lower = char.lower()
                    page = "letters" if any(lower == key for row in PAGES["letters"]
                                            for key, _ in row) else "accents"
                    if page != cursor.page:
                        steps += tap("rightshoulder")
                        cursor.turn_page()
                    steps += [command for press in cursor.presses_to(lower)
                              for command in tap(press)]
                    if char != lower:  # the shift, for one letter
                        steps += ["axis lefttrigger 32767", "axis lefttrigger -32768"]
                    steps += tap("a")
                pad.at_once(*steps, *tap("x"), *tap("start"))
                self.assertTrue(host.wait_for_log("the on-screen keyboard closes", 10),
                                "\n".join(host.run.log[-20:]))
                self.display.screenshot(os.path.join(ARTIFACTS, "pad-keyboard-typed.png"))
                time.sleep(0.5)

                texts = [r.fields[1] for r in host.run.records[seen:]
                         if r.kind == "command" and r.fields[0] == "fieldText"]
                self.assertEqual(texts, ["Z", "Zo", "Zo\u00eb", "Zo\u00eb ", "Zo\u00eb \u00c5",
                                         "Zo\u00eb \u00c5l", "Zo\u00eb \u00c5"])
                heard = [" ".join(i.split()[:2]) for i in inputs(host, seen)
                         if i.startswith("keyDown")]
                # A character typed as text has no key of its own: the movie hears its code.
                self.assertEqual(heard, ["keyDown 16", "keyDown 90", "keyDown 79", "keyDown 235",
                                         "keyDown 32", "keyDown 197", "keyDown 76", "keyDown 8",
                                         "keyDown 13"], inputs(host, seen))
                print(f"typed with the pad in {time.monotonic() - began:.1f} s")
            finally:
                run = host.finish()
            self.assertFalse(run.warnings(), "\n".join(run.log[-20:]))


if __name__ == "__main__":
    unittest.main()
