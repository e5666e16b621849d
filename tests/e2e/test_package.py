"""The Debian package, built by cpack from this build: what it holds and declares, what lintian
and the desktop validators say of it, and the program unpacked from it playing the movie."""

import glob
import gzip
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from harness import DisplayTestCase, LiveHost, TempFolder, is_command

BUILD = os.environ.get("QLMR_ARTIFACTS", "")
CPACK = os.environ.get("QLMR_CPACK", "")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLAYER = os.path.join(SOURCE, "node_modules", "@ruffle-rs", "ruffle")
APP_ID = "games.orvanta.Quillmoor"
ICON_SIZES = (16, 24, 32, 48, 128, 256)


def png_size(data):
    """(width, height) from a PNG's header."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return struct.unpack(">II", data[16:24])


def window_icon_sizes(display, name):
    """The sizes of the images in _NET_WM_ICON of the window with this title: the property is
    a run of width, height and width x height pixels, image after image."""
    env = {**os.environ, "DISPLAY": display}
    windows = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], env=env,
                             capture_output=True, text=True, timeout=30).stdout.split()
    assert windows, f"no window is called {name}"
    text = subprocess.run(["xprop", "-id", windows[0], "-notype", "32c", "_NET_WM_ICON"],
                          env=env, capture_output=True, text=True, timeout=30).stdout
    _, _, values = text.partition("=")
    numbers = [int(v) for v in values.replace(",", " ").split()]
    sizes, i = set(), 0
    while i + 2 <= len(numbers):
        width, height = numbers[i], numbers[i + 1]
        sizes.add((width, height))
        i += 2 + width * height
    return sizes


class Package:
    """One .deb built for the whole module, and the tree it unpacks to."""

    folder = None
    deb = None
    tree = None

    @classmethod
    def build(cls):
        if cls.deb:
            return
        assert BUILD and CPACK, "QLMR_ARTIFACTS and QLMR_CPACK name the build and cpack"
        cls.folder = tempfile.mkdtemp(prefix="qlmr-package-")
        result = subprocess.run([CPACK, "-G", "DEB", "--config",
                                 os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.folder],
                                capture_output=True, text=True, timeout=900)
        debs = glob.glob(os.path.join(cls.folder, "*.deb"))
        assert result.returncode == 0 and len(debs) == 1, \
            f"cpack failed:\n{result.stdout}\n{result.stderr}"
        cls.deb = debs[0]
        cls.tree = os.path.join(cls.folder, "tree")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.tree], check=True, timeout=120)

    @classmethod
    def remove(cls):
        if cls.folder:
            shutil.rmtree(cls.folder, ignore_errors=True)
        cls.folder = cls.deb = cls.tree = None


def tearDownModule():
    Package.remove()


class Contents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        Package.build()
        listing = subprocess.run(["dpkg-deb", "-c", Package.deb], capture_output=True,
                                 text=True, check=True, timeout=60).stdout
        # "-rwxr-xr-x root/root 123 2026-01-01 00:00 ./usr/games/quillmoor -> ..."
        cls.entries = {}
        for line in listing.splitlines():
            mode, _owner, _size, _date, _time, path = line.split(None, 5)
            target = None
            if " -> " in path:
                path, target = path.split(" -> ")
            cls.entries[path[1:].rstrip("/")] = (mode, target)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", Package.deb, name], capture_output=True,
                              text=True, check=True, timeout=60).stdout.strip()

    def test_the_application_folder_holds_the_programs_the_movie_and_the_player(self):
        folder = "/usr/lib/quillmoor"
        for program in ("quillmoor", "quillmoor-host", "quillmoor-guard"):
            mode, _ = self.entries.get(f"{folder}/{program}", ("missing", None))
            self.assertRegex(mode, r"^-rwxr-xr-x$", program)
        self.assertIn(f"{folder}/QLMR.swf", self.entries)
        player = sorted(os.path.basename(p) for pattern in ("*.js", "*.wasm", "LICENSE_*")
                        for p in glob.glob(os.path.join(PLAYER, pattern)))
        shipped = sorted(p[len(f"{folder}/ruffle/"):] for p, (mode, _) in self.entries.items()
                         if p.startswith(f"{folder}/ruffle/") and mode.startswith("-"))
        self.assertEqual(shipped, player)

    def test_the_launcher_on_the_path_links_to_the_program(self):
        mode, target = self.entries.get("/usr/games/quillmoor", ("missing", None))
        self.assertTrue(mode.startswith("l"), mode)
        self.assertEqual(target, "../lib/quillmoor/quillmoor")

    def test_the_icons_have_their_sizes_in_the_hicolor_theme(self):
        for size in ICON_SIZES:
            path = os.path.join(Package.tree,
                                f"usr/share/icons/hicolor/{size}x{size}/apps/quillmoor.png")
            with open(path, "rb") as png:
                self.assertEqual(png_size(png.read(24)), (size, size), path)
        with open(os.path.join(Package.tree,
                               "usr/share/icons/hicolor/scalable/apps/quillmoor.svg")) as svg:
            self.assertIn("<svg", svg.read())

    def test_the_menu_entry_and_the_metadata_are_valid(self):
        desktop = os.path.join(Package.tree, f"usr/share/applications/{APP_ID}.desktop")
        metainfo = os.path.join(Package.tree, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        for command in (["desktop-file-validate", desktop],
                        ["appstreamcli", "validate", "--no-net", metainfo]):
            result = subprocess.run(command, capture_output=True, text=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(desktop) as entry:
            lines = entry.read().splitlines()
        for line in ("Name=Quillmoor", "Exec=quillmoor", "Icon=quillmoor", "Categories=Game;",
                     "Actions=saves;", "[Desktop Action saves]", "Name=Saves",
                     "Exec=quillmoor --saves"):
            self.assertIn(line, lines)
        with open(metainfo) as info:
            text = info.read()
        self.assertIn(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>', text)
        self.assertIn('<release version="1.2.0.68"', text)

    def test_the_control_fields_declare_the_version_section_and_dependencies(self):
        self.assertEqual(self.field("Package"), "quillmoor")
        self.assertEqual(self.field("Version"), "1.2.0.68")
        self.assertEqual(self.field("Section"), "games")
        # Debian 13 adds t64 to some library packages' names.
        depends = [d.strip().split()[0].removesuffix("t64")
                   for d in self.field("Depends").split(",")]
        for package in ("libc6", "libqt6webenginecore6", "libqt6webenginewidgets6",
                        "libqt6webenginecore6-bin", "libqt6widgets6", "qt6-qpa-plugins",
                        "libwayland-client0"):
            self.assertIn(package, depends)
        # Built against Qt Quick's own fields, the game needs the Qt Quick it was built with:
        # Debian 12 names its ABI qt6-declarative-abi, Debian 13 qt6-declarative-private-abi.
        self.assertRegex(self.field("Depends"),
                         r"qt6-declarative(-private)?-abi \(= 6\.\d+\.\d+\)")
        self.assertEqual(self.field("Recommends"), "qt6-wayland")

    def test_the_changelog_and_the_manual_page_name_the_version(self):
        docs = os.path.join(Package.tree, "usr", "share")
        with gzip.open(os.path.join(docs, "doc", "quillmoor", "changelog.gz"), "rt") as log:
            self.assertTrue(log.readline().startswith("quillmoor (1.2.0.68) "))
        with gzip.open(os.path.join(docs, "man", "man6", "quillmoor.6.gz"), "rt") as page:
            self.assertIn('"Quillmoor 1.02.0068"', page.read())

    def test_lintian_finds_no_error(self):
        result = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0",
                                 Package.deb], capture_output=True, text=True, timeout=900)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class WindowsIcon(unittest.TestCase):
    """The .ico assembled beside the PNGs: eleven images of the sizes and depths the program
    file carries, the largest one as PNG."""

    def test_the_icon_holds_its_eleven_images(self):
        with open(os.path.join(BUILD, "resources", "icons", "quillmoor.ico"), "rb") as ico:
            data = ico.read()
        reserved, kind, count = struct.unpack("<HHH", data[:6])
        self.assertEqual((reserved, kind), (0, 1))
        images = []
        for index in range(count):
            width, height, _, _, _, depth, size, offset = struct.unpack(
                "<BBBBHHII", data[6 + 16 * index:22 + 16 * index])
            body = data[offset:offset + size]
            self.assertEqual(len(body), size)
            if body[:8] == b"\x89PNG\r\n\x1a\n":
                self.assertEqual(png_size(body), (width or 256, height or 256))
                images.append((width or 256, depth, "png"))
            else:
                # A bitmap's own header: its width, and its height doubled for the mask.
                bmp_width, bmp_height, _, bmp_depth = struct.unpack("<iiHH", body[4:16])
                self.assertEqual((bmp_width, bmp_height, bmp_depth),
                                 (width or 256, 2 * (height or 256), depth))
                images.append((width or 256, depth, "bmp"))
        self.assertEqual(sorted(images), sorted(
            [(16, 8, "bmp"), (32, 8, "bmp"), (48, 8, "bmp"), (128, 24, "bmp"),
             (256, 24, "bmp"), (256, 32, "png"), (16, 32, "bmp"), (24, 32, "bmp"),
             (32, 32, "bmp"), (48, 32, "bmp"), (128, 32, "bmp")]))


class UnpackedProgram(DisplayTestCase):
    """The program as the package lays it out, started through the launcher link."""

    @classmethod
    def setUpClass(cls):
        Package.build()
        cls.launcher = os.path.join(Package.tree, "usr", "games", "quillmoor")
        super().setUpClass()

    def test_the_version_is_written_as_the_game_writes_it(self):
        result = subprocess.run([self.launcher, "--version"], capture_output=True, text=True,
                                timeout=60)
        self.assertEqual((result.returncode, result.stdout), (0, "Quillmoor 1.02.0068\n"),
                         result.stderr)

    def test_it_starts_and_plays_the_movie(self):
        with TempFolder() as appdata:
            host = LiveHost(self.display.display, appdata, host=self.launcher)
            try:
                ready = host.wait_for(is_command("movieReady"), 90)
            finally:
                run = host.finish()
            self.assertIsNotNone(ready, "the movie never spoke:\n" + "\n".join(run.log[-30:]))

    def test_its_window_carries_the_icon_in_every_size(self):
        with TempFolder() as appdata:
            host = LiveHost(self.display.display, appdata, host=self.launcher)
            try:
                self.assertIsNotNone(host.wait_for(is_command("movieReady"), 90),
                                     "the movie never spoke:\n" + "\n".join(host.run.log[-30:]))
                sizes = window_icon_sizes(self.display.display, "Quillmoor")
            finally:
                host.finish()
        self.assertEqual(sizes, {(size, size) for size in ICON_SIZES})


if __name__ == "__main__":
    unittest.main()
