"""The player stays in its box: a hostile movie runs script in the player's page and tries every
way out towards listeners on this machine's loopback address. Nothing may arrive."""

import base64
import json
import os
import socket
import struct
import threading
import time
import unittest
import urllib.parse
import urllib.request

from harness import DisplayTestCase, LiveHost, TempFolder, install_copy, is_command
from test_first_start import renderer_pids, visible_windows, xdotool

HOSTILE_MOVIE = os.environ.get("QLMR_HOSTILE_MOVIE", "")
PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "movies", "probe_network.js")


class Listeners:
    """UDP and TCP listeners on 127.0.0.1 that note everything that reaches them."""

    def __init__(self):
        self.hits = []
        self.lock = threading.Lock()
        self.sockets = []
        self.ports = {}
        self.stopping = False

    def __enter__(self):
        for name, kind in [("STUN", socket.SOCK_DGRAM), ("QUIC", socket.SOCK_DGRAM),
                           ("TURN", socket.SOCK_STREAM), ("HTTP", socket.SOCK_STREAM)]:
            sock = socket.socket(socket.AF_INET, kind)
            sock.bind(("127.0.0.1", 0))
            if kind == socket.SOCK_STREAM:
                sock.listen(8)
            sock.settimeout(0.2)
            self.ports[name] = sock.getsockname()[1]
            self.sockets.append(sock)
            threading.Thread(target=self._serve, args=(name, sock, kind), daemon=True).start()
        return self

    def _serve(self, name, sock, kind):
        while not self.stopping:
            try:
                if kind == socket.SOCK_DGRAM:
                    data, peer = sock.recvfrom(65536)
                else:
                    conn, peer = sock.accept()
                    conn.close()
                    data = b""
            except (socket.timeout, OSError):
                continue
            with self.lock:
                self.hits.append((name, peer, len(data)))

    def __exit__(self, *exc):
        self.stopping = True
        time.sleep(0.3)
        for sock in self.sockets:
            sock.close()


class DevTools:
    """Just enough of the engine's debugging protocol to run script in the page, past its
    content security policy: what a movie could do if that policy ever let it."""

    def __init__(self, port, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/json", timeout=5) as r:
                    targets = [t for t in json.load(r) if t.get("type") == "page"]
                if targets:
                    break
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise RuntimeError("the engine's debugging port did not answer")
            time.sleep(0.3)
        url = urllib.parse.urlparse(targets[0]["webSocketDebuggerUrl"])
        self.sock = socket.create_connection((url.hostname, url.port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {url.path} HTTP/1.1\r\nHost: {url.netloc}\r\n"
                           "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                          .encode())
        response = b""
        while b"\r\n\r\n" not in response:
            response += self.sock.recv(4096)
        self.buffer = response.split(b"\r\n\r\n", 1)[1]
        assert b" 101 " in response.split(b"\r\n", 1)[0], response
        self.next_id = 0

    def _send(self, text):
        payload = text.encode()
        mask = os.urandom(4)
        header = bytes([0x81])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("the debugging connection closed")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def _receive(self):
        first, second = self._read(2)
        length = second & 0x7F
        if length == 126:
            length = struct.unpack(">H", self._read(2))[0]
        elif length == 127:
            length = struct.unpack(">Q", self._read(8))[0]
        return first & 0x0F, self._read(length)

    def evaluate(self, expression):
        self.next_id += 1
        self._send(json.dumps({"id": self.next_id, "method": "Runtime.evaluate",
                               "params": {"expression": expression, "returnByValue": True}}))
        while True:
            opcode, data = self._receive()
            if opcode != 1:
                continue
            message = json.loads(data)
            if message.get("id") == self.next_id:
                return message["result"].get("result", {}).get("value")

    def close(self):
        self.sock.close()


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def probe_script(listeners):
    with open(PROBE) as probe:
        script = probe.read()
    for name, port in listeners.ports.items():
        script = script.replace("{" + name + "}", str(port))
    return script


class NoWayOut(DisplayTestCase):
    ATTEMPTS = ["stun", "turn", "webtransport", "fetch", "websocket", "image"]

    def assert_nothing_arrived(self, listeners, run):
        # Some ways out retry for a while: give them time to reach a listener.
        time.sleep(3)
        with listeners.lock:
            self.assertEqual(listeners.hits, [], "\n".join(run.log[-30:]))

    def test_a_hostile_movie_cannot_run_script_in_the_page(self):
        with Listeners() as listeners, TempFolder() as folder, TempFolder() as appdata:
            program = install_copy(folder, HOSTILE_MOVIE)
            host = LiveHost(self.display.display, appdata, host=program,
                            vars_query="js=" + urllib.parse.quote(probe_script(listeners),
                                                                  safe=""))
            try:
                started = host.wait_for(is_command("probeStarted"), 60)
                self.assertIsNotNone(started, "the movie did not run:\n" +
                                     "\n".join(host.run.log[-30:]))
                # The player hands the script to eval, which the page's policy refuses: the
                # movie hears nothing back, and no result ever comes.
                self.assertEqual(started.fields[1], "null")
                self.assertIsNone(host.wait_for(is_command("probeResult"), 8))
            finally:
                run = host.finish()
            self.assert_nothing_arrived(listeners, run)

    def test_script_in_the_page_reaches_no_listener(self):
        port = free_port()
        with Listeners() as listeners, TempFolder() as appdata:
            host = LiveHost(self.display.display, appdata,
                            env={"QTWEBENGINE_REMOTE_DEBUGGING": f"127.0.0.1:{port}"})
            try:
                self.assertIsNotNone(host.wait_for(is_command("movieReady"), 60),
                                     "\n".join(host.run.log[-30:]))
                page = DevTools(port)
                try:
                    self.assertEqual(page.evaluate(probe_script(listeners)), "probing")
                    time.sleep(6)
                    results = json.loads(page.evaluate("JSON.stringify(window.probeResults)"))
                finally:
                    page.close()
            finally:
                run = host.finish()
            # Every way was tried and settled, and none arrived.
            for name in self.ATTEMPTS:
                self.assertIn(name, results)
                self.assertNotEqual(results[name], "started", f"{name} never settled")
            self.assertNotIn("webtransport", [k for k, v in results.items() if "ready" in v])
            self.assert_nothing_arrived(listeners, run)


class RendererThatKeepsDying(DisplayTestCase):
    window_manager = True

    def test_the_fourth_death_in_a_minute_ends_the_game_with_a_message(self):
        with TempFolder() as appdata:
            host = LiveHost(self.display.display, appdata)
            try:
                seen = 0
                for death in range(4):
                    ready = host.wait_for(is_command("movieReady"), 60, start=seen)
                    self.assertIsNotNone(ready, f"the movie did not come back after {death} "
                                         "deaths:\n" + "\n".join(host.run.log[-20:]))
                    seen = len(host.run.records)
                    renderers = renderer_pids(host.proc.pid)
                    self.assertEqual(len(renderers), 1)
                    os.kill(renderers[0], 9)
                self.assertTrue(host.wait_for_log("kept ending unexpectedly", 30),
                                "\n".join(host.run.log[-20:]))
                # The box comes up just after the log line.
                deadline = time.monotonic() + 10
                windows = []
                while time.monotonic() < deadline and not windows:
                    windows = visible_windows(self.display.display)
                    time.sleep(0.2)
                self.assertEqual(len(windows), 1, "the message box alone")
                self.assertIsNone(host.proc.poll())
                xdotool(self.display.display, "windowactivate", "--sync", windows[0][0])
                xdotool(self.display.display, "key", "Return")
                host.proc.wait(20)
                # The movie was not started a fourth time.
                self.assertEqual(len(host.run.commands("movieReady")), 4)
            finally:
                run = host.finish()
        self.assertEqual(run.returncode, 1)
        self.assertEqual(sum("starting the movie again" in line for line in run.log), 3)


class PlayerThatBreaks(DisplayTestCase):
    window_manager = True

    def test_a_movie_that_breaks_the_player_is_back_within_seconds_and_plays_on(self):
        with TempFolder() as folder, TempFolder() as appdata:
            program = install_copy(folder, HOSTILE_MOVIE)
            host = LiveHost(self.display.display, appdata, host=program, vars_query="breakOnce=1")
            try:
                breaking = host.wait_for(is_command("breaking"), 60)
                self.assertIsNotNone(breaking, "\n".join(host.run.log[-20:]))
                broke_at = time.monotonic()
                # Started again, the movie reads the configuration it wrote before it broke the
                # player: the channel works both ways.
                playing = host.wait_for(is_command("playing"), 30)
                self.assertIsNotNone(playing, "the game did not come back:\n" +
                                     "\n".join(host.run.log[-20:]))
                self.assertLess(time.monotonic() - broke_at, 15)
                self.assertEqual(host.run.commands("notBroken"), [])
                # The keys reach the movie again.
                windows = visible_windows(self.display.display)
                self.assertEqual(len(windows), 1)
                xdotool(self.display.display, "windowactivate", "--sync", windows[0][0])
                deadline = time.monotonic() + 20
                pressed = None
                while pressed is None and time.monotonic() < deadline:
                    xdotool(self.display.display, "key", "a")
                    pressed = host.wait_for(lambda r: r.kind == "command" and
                                            r.fields[:2] == ["keyDown", "65"], 1)
                self.assertIsNotNone(pressed, "no key reached the movie after it came back")
                self.assertIsNone(host.proc.poll())
            finally:
                run = host.finish()
            with open(os.path.join(appdata, "Orvanta Games", "Quillmoor", "quillmoor.log")) as log:
                kept = log.read().splitlines()
        broke = [line for line in run.log if "the player broke" in line]
        self.assertEqual(len(broke), 1, "\n".join(run.log[-30:]))
        self.assertIn("Maximum call stack size exceeded", broke[0])
        self.assertIn("starting the movie again", broke[0])
        # The player's cry of a core it cannot take, every frame until it was started again, is
        # folded in the game's log: a few lines and a count, not thousands.
        locked = [line for line in kept if "Unable to lock Ruffle core" in line]
        self.assertLessEqual(len(locked), 10, "\n".join(kept[-30:]))


if __name__ == "__main__":
    unittest.main()
