"""What a new player meets first: typing into the movie from the first moment, plain words for
a broken installation, and a command line that answers without a display."""

import os
import shutil
import signal
import subprocess
import time
import unittest

from harness import (HOST, DisplayTestCase, LiveHost, TempFolder, game_area, install_copy,
                     is_command, movie_vars)

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")

# Where the bundled movie's controls are, in game pixels (the game fills its 1024x768 view).
ARGUMENT_FIELD = (300, 98)
COMMANDS = ["GetPlayerList", "CreatePlayer", "LoadLevelData", "SaveLevelData", "DeletePlayer",
            "quit", "game_fullscrn", "ReadHighScores", "SaveHighScores", "ShowSurvey",
            "ReadConfigData", "WriteConfigData"]


def button(command):
    index = COMMANDS.index(command)
    width = (1024 - 2 * 24 - 5 * 8) / 6
    return (int(24 + (index % 6) * (width + 8) + width / 2), int(128 + (index // 6) * 42 + 17))


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": display},
                          capture_output=True, text=True, timeout=30).stdout.split()


def clear_field(display, longest=20):
    """Empties the movie's text field that has the focus. Ctrl never reaches the movie, so
    there is no select-all: the caret goes to the end and that many characters go back."""
    xdotool(display, "key", "End")
    xdotool(display, "key", "--delay", "20", "--repeat", str(longest), "BackSpace")


def visible_windows(display, name="Quillmoor"):
    """(id, x, y, width, height) of every mapped window with this name."""
    windows = []
    for window in xdotool(display, "search", "--onlyvisible", "--name", f"^{name}$"):
        info = subprocess.run(["xwininfo", "-id", window], env={**os.environ, "DISPLAY": display},
                              capture_output=True, text=True, timeout=30).stdout
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        windows.append((window, int(values["Absolute upper-left X"]),
                        int(values["Absolute upper-left Y"]), int(values["Width"]),
                        int(values["Height"])))
    return windows


def renderer_pids(host_pid):
    """The page's renderer: a process the engine's zygote forked. It keeps the zygote's command
    line, or shows its own as one string ("--type=renderer ..."), which the engine does where it
    finds room for it (the game changed its environment before the engine started)."""
    processes = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                args = cmdline.read().split(b"\0")
        except (OSError, IndexError, ValueError):
            continue
        line = b" ".join(args).split(b" ")
        kind = (b"zygote" if b"--type=zygote" in line else
                b"renderer" if b"--type=renderer" in line else b"")
        processes[int(entry)] = (ppid, kind)

    def descends_from_host(pid):
        while pid > 1 and pid in processes:
            pid = processes[pid][0]
            if pid == host_pid:
                return True
        return False

    return [pid for pid, (ppid, kind) in processes.items()
            if kind and processes.get(ppid, (0, b""))[1] == b"zygote" and descends_from_host(pid)]


class OnTheGame(DisplayTestCase):
    """Tests that find the game's window on a desktop and click into its stage."""

    window_manager = True

    def game_window(self, covering=False):
        """The game's window; with covering, only once it covers the screen again."""
        least = self.display.width if covering else 1024
        deadline = time.monotonic() + 20
        windows = []
        while time.monotonic() < deadline:
            # Fullscreen covers the screen, the game scaled to fit where the mode cannot switch.
            windows = visible_windows(self.display.display)
            games = [w for w in windows if w[3] >= least]
            if games:
                return games[0]
            time.sleep(0.2)
        shot = os.path.join(ARTIFACTS, f"no-game-window-{self.id().rsplit('.', 1)[-1]}.png")
        self.display.screenshot(shot)
        self.fail(f"the game's window did not appear at least {least} wide; the windows called "
                  f"Quillmoor: {windows}; see {shot}")

    def click(self, window, point):
        x, y, scale = game_area(window)
        xdotool(self.display.display, "mousemove", str(x + round(point[0] * scale)),
                str(y + round(point[1] * scale)), "click", "1")
        time.sleep(0.3)

    def type_argument(self, window, text, longest=20):
        """Clicks into the bundled movie's argument field and replaces its text with text;
        longest: how many characters the field may hold before."""
        self.click(window, ARGUMENT_FIELD)
        clear_field(self.display.display, longest)
        xdotool(self.display.display, "type", "--delay", "40", text)
        time.sleep(0.3)


class Typing(OnTheGame):
    def type_and_send(self, host, window, text, command):
        """Clicks into the argument field, replaces its text, sends it with a button and checks
        that the host received it."""
        self.type_argument(window, text)
        seen = len(host.run.records)
        self.click(window, button(command))
        record = host.wait_for(is_command(command), 20, start=seen)
        if record is None:
            shot = os.path.join(ARTIFACTS, f"typing-{text}.png")
            self.display.screenshot(shot)
            self.fail(f"{command} never reached the host; see {shot}; window {window}; the "
                      f"last records: {[r.fields for r in host.run.records[-12:]]}\n" +
                      "\n".join(host.run.log[-20:]))
        if record.fields[1] != text:
            shot = os.path.join(ARTIFACTS, f"typing-{text}.png")
            self.display.screenshot(shot)
            self.fail(f"typed {text!r}, the host got {record.fields[1]!r}; see {shot}\n" +
                      "\n".join(host.run.log[-40:]))

    def test_typed_text_reaches_the_movie_from_the_start_and_after_a_renderer_restart(self):
        with TempFolder() as appdata:
            host = LiveHost(self.display.display, appdata)
            try:
                self.assertIsNotNone(host.wait_for(is_command("movieReady"), 60),
                                     "the movie never spoke:\n" + "\n".join(host.run.log[-30:]))
                window = self.game_window()
                self.type_and_send(host, window, "First", "CreatePlayer")

                renderers = renderer_pids(host.proc.pid)
                self.assertEqual(len(renderers), 1, "cannot tell the page's renderer")
                seen = len(host.run.records)
                os.kill(renderers[0], signal.SIGKILL)
                self.assertIsNotNone(host.wait_for(is_command("movieReady"), 60, start=seen),
                                     "the movie did not come back:\n" +
                                     "\n".join(host.run.log[-30:]))
                self.type_and_send(host, window, "Second", "CreatePlayer")
                # The channel works again both ways: the list comes back with both players.
                seen = len(host.run.records)
                self.click(window, button("GetPlayerList"))
                answer = host.wait_for(lambda r: r.kind == "invoke", 20, start=seen)
                self.assertIsNotNone(answer)
                self.assertIn("FIRST", answer.fields[0])
                self.assertIn("SECOND", answer.fields[0])
            finally:
                run = host.finish()
        self.assertIn("starting the movie again", "\n".join(run.log))

    def test_typing_works_after_the_window_comes_back_from_minimized(self):
        with TempFolder() as appdata:
            host = LiveHost(self.display.display, appdata)
            try:
                self.assertIsNotNone(host.wait_for(is_command("movieReady"), 60))
                window = self.game_window()
                xdotool(self.display.display, "windowminimize", "--sync", window[0])
                time.sleep(0.5)
                self.assertEqual(visible_windows(self.display.display), [],
                                 "the window did not minimize")
                seen = len(host.run.records)
                xdotool(self.display.display, "windowactivate", "--sync", window[0])
                # Minimized out of fullscreen, it comes back fullscreen, and the game is told.
                back = host.wait_for(lambda r: r.kind == "invoke" and
                                     "SwitchFullscreenMarker" in r.fields[0], 20, start=seen)
                self.assertIsNotNone(back, "fullscreen was not taken up again")
                time.sleep(0.5)
                window = self.game_window(covering=True)
                self.type_and_send(host, window, "Back", "CreatePlayer")
            finally:
                host.finish()

    def test_the_movie_rests_while_minimized_and_goes_on_where_it_was(self):
        # A script that raises one command a frame: its pace is the movie's own clock.
        script = [["Tick", str(i)] for i in range(3000)]
        with TempFolder() as appdata:
            host = LiveHost(self.display.display, appdata, movie_vars(script))

            def ticks():
                return [int(fields[1]) for fields in host.run.commands("Tick")]

            try:
                self.assertIsNotNone(host.wait_for(
                    lambda r: r.kind == "command" and r.fields[:2] == ["Tick", "30"], 60),
                    "the script never got going:\n" + "\n".join(host.run.log[-30:]))
                window = self.game_window()
                xdotool(self.display.display, "windowminimize", "--sync", window[0])
                self.assertTrue(host.wait_for_log("page hidden", 10),
                                "the page was not told it is out of sight")
                time.sleep(0.5)
                resting = len(ticks())
                time.sleep(2)
                self.assertEqual(len(ticks()), resting, "the movie went on playing minimized")

                xdotool(self.display.display, "windowactivate", "--sync", window[0])
                self.assertTrue(host.wait_for_log("page visible", 20), "the page stayed hidden")
                self.assertIsNotNone(host.wait_for(
                    lambda r: r.kind == "command" and r.fields[0] == "Tick" and
                    int(r.fields[1]) >= resting + 30, 20), "the movie did not go on")
                # Nothing skipped and nothing twice: it went on from where it rested.
                seen = ticks()
                self.assertEqual(seen, list(range(len(seen))))
            finally:
                host.finish()

    def test_an_ordinary_start_prints_nothing(self):
        # Without --trace the movie cannot be heard: a scripted one saves and quits, and the
        # saved file shows it ran. The save it would make after quitting never happens.
        with TempFolder() as appdata:
            script = [["ReadConfigData", ""], ["ReadHighScores", ""],
                      ["SaveLevelData", "quiet|1"], ["quit", ""], ["SaveLevelData", "after|1"]]
            host = LiveHost(self.display.display, appdata, trace=False,
                            args=["--movie-vars", movie_vars(script)])
            try:
                host.proc.wait(60)
            except subprocess.TimeoutExpired:
                pass
            run = host.finish()
            folder = os.path.join(appdata, "Orvanta Games", "Quillmoor")
            saved = os.path.exists(os.path.join(folder, "quiet.xml"))
            after_quit = os.path.exists(os.path.join(folder, "after.xml"))
        self.assertEqual(run.returncode, 0)
        self.assertTrue(saved, "the movie did not run")
        self.assertFalse(after_quit, "a command after quit ran")
        self.assertEqual(run.log, [])


def bus_processes():
    """The D-Bus daemons and launchers running on this machine, by process id."""
    found = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as comm:
                name = comm.read().strip()
        except OSError:
            continue
        if name in ("dbus-daemon", "dbus-launch"):
            found.add(int(entry))
    return found


class NothingOutlivesTheGame(DisplayTestCase):
    def test_a_start_without_a_session_bus_leaves_no_process_behind(self):
        # Where dbus-launch is installed (it comes with python3-dbusmock), the D-Bus library
        # would start a bus for a program that finds none, and leave it running.
        self.assertTrue(shutil.which("dbus-launch"), "dbus-launch is needed to show the fault")
        before = bus_processes()
        with TempFolder() as appdata, TempFolder() as home:
            script = [["ReadConfigData", ""], ["quit", ""]]
            host = LiveHost(self.display.display, appdata, vars_query=movie_vars(script),
                            env={"HOME": home, "DBUS_SESSION_BUS_ADDRESS": None})
            try:
                host.proc.wait(60)
            except subprocess.TimeoutExpired:
                pass
            run = host.finish()
            self.assertEqual(run.returncode, 0, "\n".join(run.log[-20:]))
            self.assertTrue(run.invokes(), "the movie did not run")
            time.sleep(1)
            left = bus_processes() - before
            self.assertEqual(left, set(), "a bus outlived the game")
            self.assertFalse(os.path.exists(os.path.join(home, ".dbus")),
                             "a bus was started for the game")


class BrokenInstallation(DisplayTestCase):
    """A copy of the program next to damaged files: each ends with a message box alone on the
    screen, a log line and a non-zero status once the box is closed."""

    window_manager = True

    def break_and_run(self, damage, message, log_text):
        with TempFolder() as folder, TempFolder() as appdata:
            program = install_copy(folder)
            damage(folder)
            host = LiveHost(self.display.display, appdata, host=program)
            try:
                self.assertTrue(host.wait_for_log(log_text, 60),
                                "no log line:\n" + "\n".join(host.run.log[-20:]))
                deadline = time.monotonic() + 10
                windows = []
                while time.monotonic() < deadline and not windows:
                    windows = visible_windows(self.display.display)
                    time.sleep(0.2)
                # The message box alone: the game's window is not left standing behind it.
                self.assertEqual(len(windows), 1, windows)
                box = windows[0]
                self.assertLess(box[3] * box[4], 1024 * 768 // 4, "not a message box")
                self.display.screenshot(os.path.join(ARTIFACTS, f"broken-{damage.__name__}.png"))
                self.assertIsNone(host.proc.poll(), "ended before the box was closed")
                xdotool(self.display.display, "windowactivate", "--sync", box[0])
                xdotool(self.display.display, "key", "Return")
                host.proc.wait(20)
            finally:
                run = host.finish()
            self.assertEqual(run.returncode, 1)
            self.assertIn(message.replace("\n", " "), "\n".join(run.log))

    def test_player_files_missing(self):
        def no_player(folder):
            shutil.rmtree(os.path.join(folder, "ruffle"))
        self.break_and_run(no_player, "The game cannot start: the files of its player are "
                           "missing from", "the files of its player are missing")

    def test_player_code_unreadable(self):
        def code_is_a_folder(folder):
            code = os.path.join(folder, "ruffle", "ruffle.js")
            os.remove(code)
            os.mkdir(code)
        self.break_and_run(code_is_a_folder, "The game cannot start: the files of its player "
                           "are missing from", "cannot be read")

    def test_player_code_corrupt(self):
        def code_is_garbage(folder):
            with open(os.path.join(folder, "ruffle", "ruffle.js"), "w") as code:
                code.write("this is not the player;\n")
        self.break_and_run(code_is_garbage, "The game cannot start: its player could not be "
                           "started.\nPlease install the game again.", "the player cannot go on")

    def test_player_engine_missing(self):
        def no_wasm(folder):
            for name in os.listdir(os.path.join(folder, "ruffle")):
                if name.endswith(".wasm"):
                    os.remove(os.path.join(folder, "ruffle", name))
        self.break_and_run(no_wasm, "The game cannot start: its player could not be "
                           "started.\nPlease install the game again.", "the player cannot go on")

    def test_movie_missing(self):
        def no_movie(folder):
            os.remove(os.path.join(folder, "QLMR.swf"))
        self.break_and_run(no_movie, "The game cannot start: its file QLMR.swf is missing from",
                           "QLMR.swf is missing")

    def test_movie_unreadable_by_the_player(self):
        def garbage_movie(folder):
            with open(os.path.join(folder, "QLMR.swf"), "wb") as movie:
                movie.write(os.urandom(4096))
        self.break_and_run(garbage_movie, "The game cannot start: its file QLMR.swf could not "
                           "be played.\nPlease install the game again.", "Not a valid swf")


class CommandLine(unittest.TestCase):
    """Answers that need no display: none is given here, not even a variable naming one."""

    def run_without_display(self, *args):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        return subprocess.run([HOST, *args], env=env, capture_output=True, text=True, timeout=30)

    def test_help_and_version(self):
        for option, expected in [("--help", "Usage: "), ("-h", "--movie-vars <query>"),
                                 ("--version", "Quillmoor 1.02.0068\n"), ("-v", "Quillmoor")]:
            with self.subTest(option):
                result = self.run_without_display(option)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(expected, result.stdout)
                self.assertEqual(result.stderr, "")

    def test_mistakes_print_the_usage_and_fail(self):
        for args, reason in [(["extra.swf"], "Unexpected argument 'extra.swf'"),
                             (["--bogus"], "Unknown option 'bogus'"),
                             (["--movie-vars"], "Missing value after '--movie-vars'"),
                             (["--trace", "a", "b"], "Unexpected argument 'a'")]:
            with self.subTest(args):
                result = self.run_without_display(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(reason, result.stderr)
                self.assertIn("Usage: ", result.stderr)
                self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
