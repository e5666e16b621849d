"""Links the movie opens go to the user's browser, never into the game's view: one click, one
link, and only for the web and mail. A hostile movie or page opens nothing by itself, nothing
that is not a web or mail address, and cannot move the page away from the game."""

import json
import os
import stat
import time
import unittest

from harness import LiveHost, TempFolder, install_copy, is_command, movie_vars
from test_first_start import OnTheGame
from test_sandbox import DevTools, free_port

ARTIFACTS = os.environ.get("QLMR_ARTIFACTS", "/tmp")
HOSTILE_MOVIE = os.environ.get("QLMR_HOSTILE_MOVIE", "")
HOME = "qlmr://app/player.html"
# The bundled movie's OpenLink button, in game pixels.
OPEN_LINK_BUTTON = (940, 98)
# Links the movie may open are at least this far apart (the host opens one a second).
LINK_SPACING_S = 1.3


class FakeBrowser:
    """An xdg-open of our own, first on the host's PATH: the desktop's way to the default
    browser (Qt looks for xdg-open before any other). It writes down what it was handed, one
    start per line, its arguments as a JSON list."""

    def __init__(self, folder):
        self.folder = os.path.join(folder, "bin")
        self.record = os.path.join(folder, "opened.jsonl")
        os.makedirs(self.folder)
        program = os.path.join(self.folder, "xdg-open")
        with open(program, "w") as out:
            out.write("#!/usr/bin/env python3\nimport json, sys\n"
                      f"with open({self.record!r}, 'a') as out:\n"
                      "    out.write(json.dumps(sys.argv[1:]) + '\\n')\n")
        os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)

    def env(self):
        return {"PATH": self.folder + os.pathsep + os.environ["PATH"]}

    def opened(self):
        """The argument lists of every start so far."""
        try:
            with open(self.record) as lines:
                return [json.loads(line) for line in lines if line.strip()]
        except FileNotFoundError:
            return []

    def wait_for(self, count, timeout=20):
        """What was opened, once there are at least count starts or the timeout passes; then
        a little longer, so that a start that should not have happened has its chance."""
        deadline = time.monotonic() + timeout
        while len(self.opened()) < count and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(2)
        return self.opened()


class Links(OnTheGame):
    def open_in_movie(self, host, window, url):
        """Types url into the bundled movie's field and clicks OpenLink; returns once the
        click reached the movie."""
        self.type_argument(window, url, longest=120)
        seen = len(host.run.records)
        self.click(window, OPEN_LINK_BUTTON)
        clicked = host.wait_for(
            lambda r: r.kind == "command" and r.fields[0] == "input" and
            r.fields[1].startswith("mouseUp left"), 20, start=seen)
        self.assertIsNotNone(clicked, "the click did not reach the movie")

    def assert_still_playing(self, host):
        """The page is the game's and the movie answers: a command from it reaches the host."""
        window = self.game_window()
        seen = len(host.run.records)
        self.click(window, (300, 400))
        self.assertIsNotNone(host.wait_for(is_command("input"), 20, start=seen),
                             "the movie no longer hears clicks")
        self.assertIsNone(host.proc.poll())

    def test_a_click_opens_the_link_once_with_only_what_a_link_may_carry(self):
        # (typed into the movie, what the browser or mail program is handed, or None)
        table = [
            ("https://example.org/quillmoor?from=game&level=3",
             "https://example.org/quillmoor?from=game&level=3"),
            ("mailto:support@example.org?subject=Quillmoor%20save&body=Level%203",
             "mailto:support@example.org?subject=Quillmoor%20save&body=Level%203"),
            # A mail link carries its recipients and mail fields, never a file of the disk.
            ("mailto:someone@example.org?attach=/etc/passwd&subject=hi",
             "mailto:someone@example.org?subject=hi"),
            ("mailto:someone@example.org?Attachment=/etc/group&%61ttach=/etc/hosts&ATTACH=x&"
             "subject=hi", "mailto:someone@example.org?subject=hi"),
            # Nothing goes to the player's own machine or network.
            ("http://127.0.0.1:631/", None),
            ("http://[::1]/", None),
            ("http://localhost/", None),
            ("http://169.254.169.254/", None),
            ("http://192.168.1.1/", None),
            ("https://example.org/", "https://example.org/"),
        ]
        expected = [[opened] for _, opened in table if opened is not None]
        with TempFolder() as folder, TempFolder() as appdata:
            browser = FakeBrowser(folder)
            host = LiveHost(self.display.display, appdata, env=browser.env())
            try:
                self.assertIsNotNone(host.wait_for(is_command("movieReady"), 60),
                                     "\n".join(host.run.log[-20:]))
                window = self.game_window()
                count = 0
                for url, opened in table:
                    with self.subTest(url=url):
                        self.open_in_movie(host, window, url)
                        if opened is None:
                            self.assertTrue(
                                host.wait_for_log(f"did not open the link {url} because it "
                                                  "leads to the player's own machine", 10),
                                "\n".join(host.run.log[-20:]))
                            continue
                        count += 1
                        seen = browser.wait_for(count)
                        if len(seen) != count:
                            shot = os.path.join(ARTIFACTS, "links-click.png")
                            self.display.screenshot(shot)
                            self.fail(f"opened {seen}; see {shot}\n" +
                                      "\n".join(host.run.log[-20:]))
                        self.assertEqual(seen[-1], [opened])
                    time.sleep(LINK_SPACING_S)
                self.assert_still_playing(host)
            finally:
                run = host.finish()
            self.assertEqual(browser.opened(), expected)
        log = "\n".join(run.log)
        refused = [line for line in run.log if "did not open the link" in line]
        self.assertEqual(len(refused), 5, log)
        dropped = [line for line in run.log if "may not carry" in line]
        self.assertEqual(len(dropped), 2, log)
        self.assertIn("attach", dropped[0])
        for name in ["Attachment", "attach", "ATTACH"]:
            self.assertIn(name, dropped[1])

    def test_a_hostile_movie_opens_only_what_a_click_asked_for_once(self):
        # (url, target, when, times[, sent as a form by POST])
        entries = [
            # Before anyone touched the game: no window opens.
            ("https://example.org/start-blank", "_blank", "start", 1),
            ("https://example.org/start-self", "_self", "start", 1),
            ("https://example.org/start-page", "", "start", 1),
            ("https://example.org/start-flood", "_blank", "start", 20),
            # After a click, but not a web or mail address.
            ("file:///etc/passwd", "_blank", "click", 1),
            ("javascript:fetch('https://example.org/script')", "_blank", "click", 1),
            ("data:text/html,<h1>not the game</h1>", "_blank", "click", 1),
            (HOME, "_blank", "click", 1),
            ("ftp://example.org/file", "_blank", "click", 1),
            ("about:blank", "_blank", "click", 1),
            # One click, twenty links: one opens.
            ("https://example.org/flood", "_blank", "click", 20),
            # The page itself, replaced with no target, _self, _top or a form: it stays.
            ("https://example.org/page", "", "click", 1),
            ("https://example.org/self", "_self", "click", 1),
            ("https://example.org/top", "_top", "click", 1),
            ("https://example.org/form", "_self", "click", 1, True),
            # And the game still plays and opens a link it was clicked for.
            ("mailto:someone@example.org", "_blank", "click", 1),
        ]
        links = []
        for url, target, when, times, *post in entries:
            links.append({"url": url, "target": target, "when": when, "times": times,
                          "post": bool(post)})
        with TempFolder() as folder, TempFolder() as appdata:
            browser = FakeBrowser(folder)
            program = install_copy(folder, HOSTILE_MOVIE)
            host = LiveHost(self.display.display, appdata, host=program, env=browser.env(),
                            vars_query=movie_vars(links=json.dumps(links)))
            try:
                starting = [e for e in links if e["when"] == "start"]
                for index in range(len(starting)):
                    self.assertIsNotNone(
                        host.wait_for(lambda r, i=index: r.fields == ["linkTried", str(i)], 60),
                        "\n".join(host.run.log[-20:]))
                window = self.game_window()
                for index in range(len(starting), len(links)):
                    time.sleep(LINK_SPACING_S)
                    seen = len(host.run.records)
                    self.click(window, (512, 700))
                    tried = host.wait_for(
                        lambda r, i=index: r.fields == ["linkTried", str(i)], 20, start=seen)
                    if tried is None:
                        shot = os.path.join(ARTIFACTS, "links-hostile.png")
                        self.display.screenshot(shot)
                        self.fail(f"the movie did not open {links[index]['url']} (see {shot})\n"
                                  + "\n".join(host.run.log[-20:]))
                    # The game keeps playing: its next command is answered.
                    self.assertIsNotNone(host.wait_for(is_command("answered"), 20,
                                                       start=seen))
                opened = browser.wait_for(2)
                self.assertIsNone(host.proc.poll())
            finally:
                run = host.finish()
            self.assertEqual(browser.opened(), opened)
        self.assertEqual(opened, [["https://example.org/flood"], ["mailto:someone@example.org"]],
                         "\n".join(run.log[-40:]))
        # The engine itself stops file: and javascript: links; the rest reach the host, which
        # refuses them with the reason.
        log = "\n".join(run.log)
        for scheme in ["data", "qlmr", "ftp", "about"]:
            self.assertIn(f"only http, https and mailto links are opened, not {scheme}:", log)
        self.assertEqual(sum("did not open the link" in line for line in run.log), 4, log)

    def test_script_in_the_page_opens_nothing_and_cannot_move_it(self):
        port = free_port()
        attempts = """(() => {
            const tried = [];
            const attempt = (name, action) => {
                try { action(); tried.push(name); } catch (e) { tried.push(name + " threw"); }
            };
            attempt("open", () => window.open("https://example.org/open"));
            attempt("open blank", () => window.open("https://example.org/blank", "_blank"));
            attempt("fake click", () => {
                const button = document.createElement("button");
                button.onclick = () => window.open("https://example.org/fake-click", "_blank");
                document.body.appendChild(button);
                button.click();
            });
            attempt("anchor", () => {
                const a = document.createElement("a");
                a.href = "https://example.org/anchor";
                a.target = "_blank";
                document.body.appendChild(a);
                a.click();
            });
            attempt("form", () => {
                const form = document.createElement("form");
                form.action = "https://example.org/form";
                form.target = "_blank";
                document.body.appendChild(form);
                form.submit();
            });
            attempt("location", () => { window.location.href = "https://example.org/location"; });
            attempt("file", () => { window.location.href = "file:///etc/passwd"; });
            return tried.join(", ");
        })()"""
        with TempFolder() as folder, TempFolder() as appdata:
            browser = FakeBrowser(folder)
            host = LiveHost(self.display.display, appdata,
                            env={**browser.env(),
                                 "QTWEBENGINE_REMOTE_DEBUGGING": f"127.0.0.1:{port}"})
            try:
                self.assertIsNotNone(host.wait_for(is_command("movieReady"), 60),
                                     "\n".join(host.run.log[-20:]))
                page = DevTools(port)
                try:
                    self.assertEqual(page.evaluate(attempts),
                                     "open, open blank, fake click, anchor, form, location, file")
                    time.sleep(3)
                    self.assertEqual(page.evaluate("window.location.href"), HOME)
                finally:
                    page.close()
                self.assertEqual(browser.opened(), [])
                # The game plays on, and a real click still opens a link once.
                window = self.game_window()
                self.open_in_movie(host, window, "https://example.org/after")
                self.assertEqual(browser.wait_for(1), [["https://example.org/after"]])
                self.assert_still_playing(host)
            finally:
                run = host.finish()
        log = "\n".join(run.log)
        self.assertIn("the page may not navigate to https://example.org/location", log)


if __name__ == "__main__":
    unittest.main()
