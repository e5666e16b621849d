"""A Steam Deck's gaming mode, as a game meets it: gamescope's Xwayland at 1280x800, with
gamescope's and Steam's environment (Steam's overlay preloaded, the pads SDL is told to leave
alone). gamescope itself cannot start here (it needs a Vulkan device with
VK_EXT_physical_device_drm); weston's Xwayland gives the game what gamescope's would: one
output that only emulates modes. The game runs as the tests' host, with a test pad."""

import os
import shutil
import subprocess
import time
import unittest

from harness import LiveHost, NestedWeston, STARTUP_NOTICE, TempFolder, VirtualDisplay, \
    movie_vars
from test_first_start import OnTheGame, renderer_pids, xdotool
from test_focus import inputs
from test_gamepad import SPACE, Pad
from test_wayland import XwaylandScreen, pixel

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")
TEST_HOST = os.environ.get("QLMR_TEST_HOST", "")
OVERLAY_STANDIN = os.environ.get("QLMR_OVERLAY_STANDIN", "")
SHOTS = "/work/shots"
# Steam Deck's own controls, which Steam reads itself, and the virtual pad it hands the game.
DECK_CONTROLS = "0x28de/0x1205"
STEAM_VIRTUAL_PAD = "0x28de/0x11ff"
# The message's panel, as MessageOverlay draws it.
PANEL = (29, 36, 48)


def processes():
    """(pid, parent pid, command line) of every process."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                args = cmdline.read().decode(errors="replace").split("\0")
        except (OSError, IndexError, ValueError):
            continue
        found.append((int(entry), ppid, args))
    return found


class GamingMode(OnTheGame):

    @classmethod
    def setUpClass(cls):
        reason = NestedWeston.unavailable(xwayland=True)
        if reason:
            raise unittest.SkipTest(reason)
        cls.x = VirtualDisplay(1280, 800).__enter__()
        try:
            cls.weston = NestedWeston(cls.x.display, 1280, 800, xwayland=True).__enter__()
        except Exception:
            cls.x.__exit__(None, None, None)
            raise
        cls.display = XwaylandScreen(cls.weston.xwayland_display, cls.x, 1280, 800)

    @classmethod
    def tearDownClass(cls):
        cls.weston.__exit__(None, None, None)
        cls.x.__exit__(None, None, None)

    def xrandr(self):
        return subprocess.run(["xrandr"], env={**os.environ, "DISPLAY": self.display.display},
                              capture_output=True, text=True, timeout=30, check=True).stdout

    def guards(self):
        """The guards watching this Xwayland display."""
        return [args for _, _, args in processes()
                if args and os.path.basename(args[0]) == "quillmoor-guard" and
                self.display.display in args]

    def game_windows(self, host):
        """The mapped X windows of the game's process."""
        return xdotool(self.display.display, "search", "--onlyvisible", "--pid",
                       str(host.proc.pid))

    def echoes_from(self, host, start):
        return [(r.fields[0][len("echo:"):], r.fields[1]) for r in host.run.records[start:]
                if r.kind == "command" and r.fields[0] == "echo:SwitchFullscreenMarker"]

    def wait_for_marker(self, host, start, why):
        heard = host.wait_for(lambda r: r.kind == "command" and
                              r.fields[0] == "echo:SwitchFullscreenMarker", 10, start)
        self.assertIsNotNone(heard, why + "\n" + "\n".join(host.run.log[-20:]))
        self.assertEqual(heard.fields[1], "true", why)

    def test_the_game_stays_fullscreen_speaks_inside_its_window_and_hears_steams_pad_once(self):
        self.assertTrue(TEST_HOST and OVERLAY_STANDIN,
                        "QLMR_TEST_HOST and QLMR_OVERLAY_STANDIN name the tests' host and the "
                        "stand-in for Steam's overlay")
        display = self.display.display
        desktop_before = self.xrandr()
        self.assertIn("1280x800", desktop_before)
        started = time.monotonic()
        with TempFolder() as appdata:
            pad = Pad(os.path.join(appdata, "pad-commands"))
            environment = {
                **self.weston.env(), "QT_QPA_PLATFORM": "xcb",
                "GAMESCOPE_WAYLAND_DISPLAY": "gamescope-0", "XDG_CURRENT_DESKTOP": "gamescope",
                "SteamAppId": "0", "SteamGameId": "13822535", "SteamDeck": "1",
                "LD_PRELOAD": OVERLAY_STANDIN,
                "SDL_GAMECONTROLLER_IGNORE_DEVICES": DECK_CONTROLS,
                "SDL_GAMECONTROLLER_ALLOW_STEAM_VIRTUAL_GAMEPAD": "1",
                "QLMR_TEST_PADS": pad.path,
            }
            # The movie asks for windowed play as it starts, as a game's option would.
            host = LiveHost(display, appdata, movie_vars([["game_fullscrn", "false"]]),
                            host=TEST_HOST, env=environment)
            try:
                self.assertTrue(host.wait_for_log("message to the player: Windowed play is not "
                                                  "available in gaming mode", 90),
                                "\n".join(host.run.log[-30:]))
                # The movie plays with Steam's overlay in every process of the engine (its GPU
                # runs in the game's own), the GPU's sandbox off.
                self.assertIsNotNone(host.wait_for(lambda r: r.kind == "command", 1))
                self.assertTrue(host.wait_for_log("Steam's overlay is preloaded: the engine's GPU "
                                                  "runs without its sandbox", 5))
                for pid in [host.proc.pid, *renderer_pids(host.proc.pid)]:
                    with open(f"/proc/{pid}/maps") as maps:
                        self.assertIn(OVERLAY_STANDIN, maps.read(), pid)

                # The message inside the game's window, the one window the game shows.
                window = self.game_window(covering=True)
                self.assertEqual(window[1:], (0, 0, 1280, 800))
                self.assertEqual(self.game_windows(host), [window[0]])
                time.sleep(1)
                shot = os.path.join(ARTIFACTS, "gamescope-message-1280x800.png")
                self.display.screenshot(shot)
                if os.path.isdir(SHOTS):
                    shutil.copy(shot, SHOTS)
                self.assertEqual(pixel(shot, 280, 400), PANEL, shot)

                # While it shows the movie hears nothing: no key, and no pad that Steam reads
                # itself, whose A would press OK.
                seen = len(host.run.records)
                xdotool(display, "key", "x")
                pad(f"attach-usb {DECK_CONTROLS} Steam Deck Controls", "button a down",
                    "button a up", "detach")
                time.sleep(1)
                self.assertEqual(self.echoes_from(host, seen), [])
                self.assertEqual(inputs(host, seen), [])
                # Steam's virtual pad presses OK; the movie is told it stays fullscreen.
                pad(f"attach-usb {STEAM_VIRTUAL_PAD} Steam Virtual Gamepad")
                self.assertTrue(host.wait_for_log("a pad is here: Steam Virtual Gamepad", 10))
                pad("button a down", "button a up")
                self.wait_for_marker(host, seen, "the pad did not dismiss the message")
                self.assertEqual(inputs(host, seen), [])
                self.assertNotIn("Steam Deck Controls", "\n".join(host.run.log))

                # Playing: the virtual pad's A is Space, once; Steam's own pad says nothing. The
                # movie's text field took the focus back as the message went, after a press of
                # the pad, so the pad's on-screen keyboard may be open: B closes it (or is the
                # movie's Escape, before what is counted).
                self.click(window, (850, 620))
                pad("button b down", "button b up")
                pad("detach", f"attach-usb {DECK_CONTROLS} Steam Deck Controls",
                    "button a down", "button a up", "detach",
                    f"attach-usb {STEAM_VIRTUAL_PAD} Steam Virtual Gamepad")
                time.sleep(0.5)
                seen = len(host.run.records)
                pad("button a down", "button a up")
                time.sleep(0.8)
                self.assertEqual([" ".join(i.split()[:2]) for i in inputs(host, seen)],
                                 [f"keyDown {SPACE}", f"keyUp {SPACE}"])

                # Ctrl+Enter and the pad's Start and Back: refused, the movie told, no message.
                for how, act in (
                        ("Ctrl+Enter", lambda: xdotool(display, "key", "ctrl+Return")),
                        ("Start and Back", lambda: pad("button start down", "button back down",
                                                       "button back up", "button start up"))):
                    seen = len(host.run.records)
                    act()
                    self.wait_for_marker(host, seen, how + " was not refused")
                    time.sleep(0.5)
                    self.assertEqual(self.game_window(covering=True)[1:], (0, 0, 1280, 800))
                self.assertEqual(
                    sum("message to the player" in line for line in host.run.log), 1)

                # The display as it was, and nothing started to hand it back.
                self.assertEqual(self.xrandr(), desktop_before)
                self.assertEqual(self.guards(), [])
            finally:
                run = host.finish()
        print(f"\ngaming mode, start to end: {time.monotonic() - started:.1f} s")
        log = "\n".join(run.log)
        self.assertIn("the game runs inside gamescope", log)
        self.assertNotIn("GPU process", log)
        self.assertEqual([e for e in run.echoes() if e[0] == "SwitchFullscreenMarker"],
                         [STARTUP_NOTICE] * 4)
        self.assertFalse([w for w in run.warnings() if "message to the player" not in w],
                         log)


if __name__ == "__main__":
    unittest.main()
