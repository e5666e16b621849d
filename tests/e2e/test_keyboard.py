"""What the movie hears of the keyboard, on the layouts players use: the keys' codes, the
characters they type and their sides, the text a field ends up holding (dead keys composed),
and nothing of Ctrl's own key events."""

import os
import subprocess
import time
import unittest

from harness import LiveHost, TempFolder, is_command
from test_first_start import ARGUMENT_FIELD, OnTheGame, button, clear_field

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")


def setxkbmap(display, layout):
    subprocess.run(["setxkbmap", "-display", display, layout], check=True, timeout=30)


def inputs(host, start=0):
    return [r.fields[1] for r in host.run.records[start:]
            if r.kind == "command" and r.fields[0] == "input"]


KEY_PRESS = os.environ.get("QLMR_KEY_PRESS", "")

# X key codes of physical keys (evdev).
SHIFT_L, SHIFT_R, CTRL_L, ALT_L, ALTGR = 50, 62, 37, 64, 108
END, NUM_LOCK, KP_1 = 115, 77, 87
A, Q, Z, E, O, ONE, TWO, ZERO, GRAVE, BRACKET = 38, 24, 52, 26, 32, 10, 11, 19, 49, 34


def press(display, *steps):
    subprocess.run([KEY_PRESS, *map(str, steps)], env={**os.environ, "DISPLAY": display},
                   check=True, timeout=30)


def down_up(code, char="none", side=""):
    """What the movie hears of one key pressed alone and let go."""
    tail = " " + side if side else ""
    return [f"keyDown {code} {char} ctrl=0{tail}", f"keyUp {code} {char} ctrl=0{tail}"]


def with_key(modifier, inner):
    """What the movie hears of a key pressed while a modifier it hears is held."""
    return [modifier[0], *inner, modifier[1]]


SHIFT_HELD = down_up(16, side="left")
ALTGR_HELD = down_up(18, side="right")  # where AltGr is the right Alt key, not a level shift
CTRL_END = ([f"+{CTRL_L}", END, f"-{CTRL_L}"], down_up(35))
NUMPAD = [([KP_1], down_up(35, side="numpad")),
          ([NUM_LOCK, KP_1, NUM_LOCK], down_up(144) + down_up(97, "1", "numpad") + down_up(144))]
SIDES = [([SHIFT_L], down_up(16, side="left")), ([SHIFT_R], down_up(16, side="right")),
         ([ALT_L], down_up(18, side="left"))]

# Per layout: physical keys and what the movie must hear of them, then keys typed into the
# movie's text field and the text it must hold. Key codes and characters are the player's: it
# names a key by the character it types (on the French layout the key of "1" types "&", code 55),
# and a letter beyond ASCII by its own code (Cyrillic "ф" is 1092). Ctrl's own key events never
# reach the movie; the other keys arrive while it is held, without the flag (the player tracks
# Ctrl from the key events it saw).
LAYOUTS = {
    "us": (SIDES + NUMPAD + [
        ([A], down_up(65, "a")), ([Z], down_up(90, "z")), ([ONE], down_up(49, "1")),
        ([f"+{SHIFT_L}", ONE, f"-{SHIFT_L}"], with_key(SHIFT_HELD, down_up(49, "!"))),
        ([f"+{ALTGR}", Q, f"-{ALTGR}"], with_key(ALTGR_HELD, down_up(81, "q"))),
        CTRL_END,
    ], ([43, E, 46, 46, O], "hello")),
    "de": (SIDES + NUMPAD + [
        ([A], down_up(65, "a")), ([Z], down_up(89, "y")), ([ONE], down_up(49, "1")),
        ([f"+{SHIFT_L}", ONE, f"-{SHIFT_L}"], with_key(SHIFT_HELD, down_up(49, "!"))),
        ([f"+{ALTGR}", Q, f"-{ALTGR}"], down_up(50, "@")),
        ([f"+{ALTGR}", ZERO, f"-{ALTGR}"], down_up(221, "}")),
        CTRL_END,
    ], ([GRAVE, E, f"+{ALTGR}", Q, f"-{ALTGR}"], "\u00ea@")),
    "fr": (SIDES + NUMPAD + [
        ([A], down_up(81, "q")), ([Q], down_up(65, "a")), ([Z], down_up(87, "w")),
        ([ONE], down_up(55, "&")),
        ([f"+{SHIFT_L}", ONE, f"-{SHIFT_L}"], with_key(SHIFT_HELD, down_up(49, "1"))),
        ([f"+{ALTGR}", ZERO, f"-{ALTGR}"], down_up(50, "@")),
        CTRL_END,
    ], ([BRACKET, E, f"+{SHIFT_L}", BRACKET, f"-{SHIFT_L}", O, f"+{ALTGR}", ZERO, f"-{ALTGR}"],
        "\u00ea\u00f6@")),
    "ru": (SIDES + NUMPAD + [
        ([A], down_up(1092)), ([Q], down_up(1081)), ([ONE], down_up(49, "1")),
        ([f"+{SHIFT_L}", ONE, f"-{SHIFT_L}"], with_key(SHIFT_HELD, down_up(49, "!"))),
        CTRL_END,
    ], ([42, 43, 56, 40, 28, 57], "\u043f\u0440\u0438\u0432\u0435\u0442")),
}


class Layouts(OnTheGame):
    window_manager = True

    def tearDown(self):
        setxkbmap(self.display.display, "us")

    def field_text(self, host, window, keys):
        """Types keys into the movie's argument field, emptied first, and what it then holds,
        as the movie sends it with a command."""
        display = self.display.display
        self.click(window, ARGUMENT_FIELD)
        clear_field(display)
        press(display, *keys)
        time.sleep(0.3)
        seen = len(host.run.records)
        self.click(window, button("WriteConfigData"))
        sent = host.wait_for(is_command("WriteConfigData"), 20, seen)
        self.assertIsNotNone(sent, "the field's text was never sent")
        return sent.fields[1]

    def test_what_the_movie_hears_on_each_layout(self):
        display = self.display.display
        for layout, (keys, (typed, text)) in LAYOUTS.items():
            with self.subTest(layout), TempFolder() as appdata:
                setxkbmap(display, layout)
                host = LiveHost(display, appdata, "echo=1")
                try:
                    self.assertIsNotNone(host.wait_for(is_command("movieReady"), 90),
                                         "\n".join(host.run.log[-20:]))
                    window = self.game_window()
                    # The stage has the keyboard once the movie has had a click.
                    self.click(window, (850, 620))
                    for steps, heard in keys:
                        seen = len(host.run.records)
                        press(display, *steps)
                        deadline = time.monotonic() + 5
                        while (len(inputs(host, seen)) < len(heard) and
                               time.monotonic() < deadline):
                            time.sleep(0.1)
                        time.sleep(0.3)
                        self.assertEqual(inputs(host, seen), heard, f"{layout}: keys {steps}")
                    self.assertEqual(self.field_text(host, window, typed), text, layout)
                finally:
                    run = host.finish()
                self.assertFalse(run.warnings(), "\n".join(run.log[-20:]))


if __name__ == "__main__":
    unittest.main()
