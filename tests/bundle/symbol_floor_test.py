"""tools/symbol-floor on files planted for it: files that need versions at, below and above the
floor of each kind, one that needs the real C library's arc4random (GLIBC_2.36), and the same
one pointed at the bundle's own arc4random by --provide."""

import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(SOURCE, "tools", "symbol-floor")
COMPILER = os.environ.get("QLMR_CXX", "c++")
ARC4RANDOM = os.environ.get("QLMR_ARC4RANDOM", "")

# Versions the stand-in library defines, one symbol each, and whether a file that needs it is
# above the floor (docs/packaging.md: GLIBC_2.35 GLIBCXX_3.4.30 CXXABI_1.3.13).
VERSIONS = [
    ("GLIBC_2.35", False),
    ("GLIBC_2.36", True),
    ("GLIBC_2.4", False),          # by number: as text, "2.4" comes after "2.35"
    ("GLIBC_PRIVATE", True),       # one C library's build, no other's
    ("GLIBC_ABI_DT_RELR", True),   # 2.36's
    ("GLIBCXX_3.4.30", False),
    ("GLIBCXX_3.4.31", True),
    ("GLIBCXX_3.4.9", False),
    ("CXXABI_1.3.13", False),
    ("CXXABI_1.3.14", True),
    ("CXXABI_TM_1", False),        # GCC 4.7's, unnumbered
]


def symbol_of(version):
    return "planted_" + version.replace(".", "_")


def compile_(*arguments):
    subprocess.run([COMPILER, *arguments], check=True, capture_output=True)


def floor(*arguments):
    return subprocess.run([sys.executable, TOOL, *arguments], capture_output=True, text=True,
                          timeout=120)


def readelf(*arguments):
    return subprocess.run(["readelf", "-W", *arguments], check=True, capture_output=True,
                          text=True).stdout


class SymbolFloorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="qlmr-symbol-floor-")
        # A stand-in library whose symbols carry the versions above, as the C and C++
        # libraries' do; files linked against it need those versions.
        script = os.path.join(cls.scratch, "versions.map")
        with open(script, "w") as f:
            for i, (version, _) in enumerate(VERSIONS):
                local = " local: *;" if i == 0 else ""
                f.write(f"{version} {{ global: {symbol_of(version)};{local} }};\n")
        stub = os.path.join(cls.scratch, "stub.cpp")
        with open(stub, "w") as f:
            for version, _ in VERSIONS:
                f.write(f'extern "C" void {symbol_of(version)}() {{}}\n')
        cls.stub = os.path.join(cls.scratch, "libstandin.so")
        compile_("-shared", "-fPIC", "-o", cls.stub, stub, f"-Wl,--version-script={script}",
                 "-Wl,-soname,libstandin.so")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def folder(self, name):
        """A bundle-like folder holding a text file and, deeper, the planted files."""
        folder = os.path.join(self.scratch, name)
        os.makedirs(os.path.join(folder, "lib", "a folder"))
        with open(os.path.join(folder, "README"), "w") as f:
            f.write("not an ELF file\n")
        return folder

    def plant(self, folder, version):
        """lib/a folder/libplanted.so, which needs version through its one symbol."""
        source = os.path.join(folder, "planted.cpp")
        with open(source, "w") as f:
            f.write(f'extern "C" void {symbol_of(version)}();\n'
                    f'extern "C" void planted() {{ {symbol_of(version)}(); }}\n')
        target = os.path.join(folder, "lib", "a folder", "libplanted.so")
        compile_("-shared", "-fPIC", "-o", target, source, self.stub)
        os.remove(source)
        return "lib/a folder/libplanted.so"

    def plant_arc4random(self, folder):
        """A program that draws from the C library's arc4random (GLIBC_2.36), which finds its
        libraries beside itself."""
        source = os.path.join(self.scratch, "draw.cpp")
        with open(source, "w") as f:
            f.write('#include <cstdio>\n#include <stdlib.h>\n'
                    'int main() { std::printf("%u\\n", arc4random()); return 0; }\n')
        target = os.path.join(folder, "draw")
        compile_("-o", target, source, "-Wl,-rpath,$ORIGIN")
        return target

    def test_each_kind_is_held_to_its_floor_by_number(self):
        for version, refused in VERSIONS:
            with self.subTest(version=version):
                folder = self.folder("kind-" + version)
                shown = self.plant(folder, version)
                result = floor(folder)
                if refused:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(f"{shown} needs {symbol_of(version)}@{version}", result.stderr)
                else:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    if re.fullmatch(r"[A-Z]+_[0-9.]+", version):
                        self.assertIn(f"  {version}: {shown} ({symbol_of(version)})",
                                      result.stdout)

    def test_the_archive_is_held_to_it_as_the_folder(self):
        folder = self.folder("archive")
        shown = self.plant(folder, "GLIBCXX_3.4.31")
        archive = os.path.join(self.scratch, "bundle.tar.gz")
        with tarfile.open(archive, "w:gz") as tar:
            tar.add(folder, arcname="bundle")
        result = floor(archive)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn(f"bundle/{shown} needs {symbol_of('GLIBCXX_3.4.31')}@GLIBCXX_3.4.31",
                      result.stderr)

    def test_the_c_librarys_arc4random_is_above_it(self):
        folder = self.folder("arc4random")
        self.plant_arc4random(folder)
        result = floor(folder)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("draw needs arc4random@GLIBC_2.36", result.stderr)

    def test_a_version_need_left_without_its_symbol_is_above_it(self):
        # What patchelf --clear-symbol-version alone leaves: the symbol unversioned, the need
        # still named, and the dynamic linker of 2.35 would refuse the file for it.
        folder = self.folder("bare-need")
        program = self.plant_arc4random(folder)
        subprocess.run(["patchelf", "--clear-symbol-version", "arc4random", program], check=True)
        result = floor(folder)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("draw needs GLIBC_2.36 (a version need no symbol uses", result.stderr)

    @unittest.skipUnless(ARC4RANDOM, "QLMR_ARC4RANDOM names no built arc4random library")
    def test_provide_points_what_it_can_at_the_library_and_no_more(self):
        folder = self.folder("provide")
        program = self.plant_arc4random(folder)
        shown = self.plant(folder, "GLIBCXX_3.4.31")
        library = os.path.join(folder, "libqlmr_arc4random.so")
        shutil.copy(ARC4RANDOM, library)
        # The planted library needs a symbol the arc4random library does not provide: left as
        # it is, and refused; the program is mended.
        result = floor("--provide", library, folder)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn(f"{shown} needs {symbol_of('GLIBCXX_3.4.31')}@GLIBCXX_3.4.31", result.stderr)
        self.assertNotIn("draw needs", result.stderr)
        self.assertIn("draw: arc4random from libqlmr_arc4random.so (no longer needs GLIBC_2.36)",
                      result.stdout)
        self.assertIn("[libqlmr_arc4random.so]", readelf("-d", program))
        needs = readelf("-V", program)
        self.assertNotIn("GLIBC_2.36", needs)
        self.assertIn("GLIBC_2.2.5", needs, "the other version needs went with it")

        os.remove(os.path.join(folder, shown))
        result = floor("--provide", library, folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("draw:", result.stdout, "mended twice")

        # The mended program loads and runs: the dynamic linker takes its edited needs.
        # (A sanitized build's library needs the sanitizer's runtime loaded first.)
        if "libasan" not in readelf("-d", library):
            run = subprocess.run([program], capture_output=True, text=True, timeout=30)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertRegex(run.stdout, r"^\d+\n$")

    @unittest.skipUnless(ARC4RANDOM, "QLMR_ARC4RANDOM names no built arc4random library")
    def test_a_library_calling_its_own_arc4random_by_version_keeps_it(self):
        # As libbsd does (LIBBSD_0.0): its calls must not come to the bundle's library, though
        # that one is found first.
        if "libasan" in readelf("-d", ARC4RANDOM):
            self.skipTest("a sanitized build's library needs the sanitizer's runtime loaded first")
        folder = self.folder("own")
        shutil.copy(ARC4RANDOM, os.path.join(folder, "libqlmr_arc4random.so"))
        script = os.path.join(folder, "own.map")
        with open(script, "w") as f:
            f.write("OWN_1 { global: arc4random; own_draw; local: *; };\n")
        source = os.path.join(folder, "own.cpp")
        with open(source, "w") as f:
            f.write('#include <cstdint>\n'
                    'extern "C" std::uint32_t arc4random() noexcept { return 42; }\n'
                    'extern "C" std::uint32_t own_draw() { return arc4random(); }\n')
        compile_("-shared", "-fPIC", "-o", os.path.join(folder, "libown.so"), source,
                 f"-Wl,--version-script={script}")
        program = os.path.join(folder, "own")
        with open(source, "w") as f:
            f.write('#include <cstdint>\n#include <cstdio>\n'
                    'extern "C" std::uint32_t own_draw();\n'
                    'int main() { std::printf("%u\\n", own_draw()); return 0; }\n')
        compile_("-o", program, source, "-Wl,--no-as-needed", "-Wl,-rpath,$ORIGIN",
                 os.path.join(folder, "libqlmr_arc4random.so"), os.path.join(folder, "libown.so"))
        run = subprocess.run([program], capture_output=True, text=True, timeout=30)
        self.assertEqual((run.returncode, run.stdout), (0, "42\n"), run.stderr)


if __name__ == "__main__":
    unittest.main()
