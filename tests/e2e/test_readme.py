"""The README's examples, taken from its text and run as a user runs them: the sample's map, the
program that includes a map, and the make and CMake rules that write MAP.H in a build. The
examples with help files run the native tool, the system's 7-Zip and chmcmd."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import (CHMCMD, CONTEXTS, EXAMPLE, HEADER, ROOT, SYSTEM_7Z, TOOL, WINDOWS, ToolTest,
                     compile_help, limit_file_size, record, text_value, topic_numbers)

README = (ROOT / "README.md").read_text()
# Every fenced block of the README: its info string and its text.
BLOCKS = re.findall(r"^```(\w*)\n(.*?)^```$", README, re.MULTILINE | re.DOTALL)
# The folder where the README's example compiles the sample.
EXAMPLE_FOLDER = "/home/you/help"
# The C compiler for Windows programs, whose headers declare HtmlHelp.
MINGW_GCC = shutil.which("x86_64-w64-mingw32-gcc")


def block(info, starts=""):
    """The one fenced block with this info string whose text starts so."""
    found = [text for kind, text in BLOCKS if kind == info and text.startswith(starts)]
    assert len(found) == 1, (info, starts, found)
    return found[0]


@unittest.skipIf(WINDOWS or not SYSTEM_7Z or not CHMCMD, "needs the native tool, 7-Zip, chmcmd")
class ReadmeExamples(unittest.TestCase):
    def setUp(self):
        self.root = Path(os.path.realpath(tempfile.mkdtemp(prefix="hlpmap-readme-")))
        self.addCleanup(shutil.rmtree, self.root)
        # hlpmap on the PATH, with the system's 7-Zip registered for it.
        tools = self.root / "bin"
        tools.mkdir()
        (tools / "hlpmap").symlink_to(TOOL)
        seven_zip = self.root / "7-Zip"
        seven_zip.mkdir()
        (seven_zip / "7z.exe").symlink_to(SYSTEM_7Z)
        registry = self.root / "registry"
        registry.mkdir()
        (registry / "HKEY_CURRENT_USER.reg").write_text(
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\7-Zip]\n" +
            text_value("Path", str(seven_zip)) + "\n")
        self.env = dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}",
                        HLPMAP_REGISTRY=str(registry))

    def help_project(self, folder, chm_name):
        """The sample compiled in FOLDER, its help file renamed CHM_NAME; returns its path."""
        shutil.copytree(EXAMPLE, folder)
        compile_help(folder, "sample.hhp")
        (folder / "sample.chm").rename(folder / chm_name)
        return folder / chm_name

    def run_in(self, folder, *command, file_size_limit=None):
        limited = {}
        if file_size_limit is not None:
            limited["preexec_fn"] = lambda: limit_file_size(file_size_limit)
        return subprocess.run(command, cwd=folder, env=self.env, capture_output=True, text=True,
                              check=False, **limited)

    def names_size(self, chm):
        """The size of the name pool that 7-Zip extracts from CHM."""
        scratch = Path(tempfile.mkdtemp(dir=self.root))
        subprocess.run([SYSTEM_7Z, "e", "-y", f"-o{scratch}", chm, "#STRINGS"], check=True,
                       stdout=subprocess.DEVNULL)
        return (scratch / "#STRINGS").stat().st_size

    @staticmethod
    def make_newer(changed, target):
        """Dates CHANGED a second after TARGET, so that make sees it changed even where both
        were written within one tick of the file system's clock."""
        newer = target.stat().st_mtime + 1
        os.utime(changed, (newer, newer))

    def assert_map_only(self, map_file):
        """MAP.H holds the sample's map and nothing of the log."""
        written = map_file.read_bytes()
        self.assertEqual(topic_numbers(written), CONTEXTS)
        self.assertEqual(written.count(b"\r\n"), len(CONTEXTS), written)

    def test_the_example_is_the_map_that_hlpmap_writes_of_the_sample(self):
        # The project as the README shows it, compiled beside the sample's topics.
        project = block("", "[OPTIONS]\n")
        self.assertEqual(project, (EXAMPLE / "sample.hhp").read_text())
        folder = self.root / "help"
        folder.mkdir()
        for topic in EXAMPLE.glob("*.htm"):
            shutil.copy(topic, folder)
        (folder / "sample.hhp").write_text(project)
        compile_help(folder, "sample.hhp")
        ran = self.run_in(folder, "hlpmap", "sample.chm")
        self.assertEqual(ran.returncode, 0, ran.stdout)
        written = (folder / "MAP.H").read_bytes().decode().replace("\r\n", "\n")
        self.assertEqual(written.replace(str(folder), EXAMPLE_FOLDER),
                         block("", f"#define {EXAMPLE_FOLDER}/"))

    def test_the_make_rule_writes_map_h_beside_the_help_file(self):
        if not shutil.which("make"):
            self.skipTest("no make")
        chm = self.help_project(self.root / "project/help", "app.chm")
        project = chm.parent.parent
        (project / "Makefile").write_text(block("make"))
        made = self.run_in(project, "make")
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        self.assertIn("Exiting program.", made.stdout)
        self.assert_map_only(chm.parent / "MAP.H")
        again = self.run_in(project, "make")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertNotIn("Exiting program.", again.stdout)

        # A file-size limit that 7-Zip's files fit in and MAP.H does not: the run ends with the
        # map cut short, and make deletes it, so that the next build writes it whole.
        self.make_newer(chm, chm.parent / "MAP.H")
        cut = self.run_in(project, "make", file_size_limit=self.names_size(chm) + 8)
        self.assertNotEqual(cut.returncode, 0, cut.stdout)
        self.assertIn("EInOutError : Disk Full", cut.stdout)
        self.assertFalse((chm.parent / "MAP.H").exists())
        made = self.run_in(project, "make")
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        self.assert_map_only(chm.parent / "MAP.H")

        # A help file that gives no map fails the build, and the next build tries again.
        chm.write_bytes(b"not a help file")
        self.make_newer(chm, chm.parent / "MAP.H")
        for _ in range(2):
            failed = self.run_in(project, "make")
            self.assertNotEqual(failed.returncode, 0, failed.stdout)
            self.assertIn("#IVB or #STRINGS files is not found...", failed.stdout)

    def test_the_cmake_rule_writes_map_h_beside_the_help_file(self):
        chm = self.help_project(self.root / "project/help", "app.chm")
        project = chm.parent.parent
        (project / "CMakeLists.txt").write_text(
            "cmake_minimum_required(VERSION 3.25)\nproject(help NONE)\n" + block("cmake"))
        build = self.root / "build"
        configured = self.run_in(project, "cmake", "-S", ".", "-B", build, "-G", "Ninja")
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
        built = self.run_in(project, "cmake", "--build", build)
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        self.assertIn("Exiting program.", built.stdout)
        self.assert_map_only(chm.parent / "MAP.H")
        self.assertFalse((build / "MAP.H").exists())
        again = self.run_in(project, "cmake", "--build", build)
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertNotIn("Exiting program.", again.stdout)

    def test_the_msbuild_target_is_said_to_be_untested(self):
        before = README[:README.index("```xml\n")].rstrip().rsplit("\n\n", 1)[-1]
        self.assertIn("untested", before)


@unittest.skipUnless(MINGW_GCC, "needs MinGW-w64's C compiler")
class IncludedMap(ToolTest):
    """The README's program that includes MAP.H compiles with a map whose names are identifiers,
    which the tool writes of a help file that stores such names: a stand-in pair, for chmcmd
    stores paths. The sample's map of paths, as the README shows it, does not compile."""

    def compiles(self, map_text):
        """Whether the README's program compiles, as a Windows program, with this MAP.H."""
        (self.folder.path / "MAP.H").write_bytes(map_text)
        (self.folder.path / "help.c").write_text(block("c"))
        compiled = subprocess.run([MINGW_GCC, "-c", "-Wall", "-Wextra", "-Werror", "help.c"],
                                  cwd=self.folder.path, capture_output=True, text=True,
                                  check=False)
        return compiled.returncode == 0, compiled.stderr

    def test_a_map_of_identifiers_compiles_and_a_map_of_paths_does_not(self):
        names = b"\0IDH_MAIN\0IDH_PRINT\0IDH_SETTINGS\0"
        self.give_inputs(HEADER + record(1001, 1) + record(2, 10) + record(131172, 20), names)
        status, _ = self.folder.run("app.chm")
        self.assertEqual(status, 0)
        identifiers = self.folder.get("MAP.H")
        shown = re.search(r"With\s+`(#define \w+)<TAB>(\d+)`\s+among\s+its\s+lines", README)
        self.assertIn(f"{shown[1]}\t{shown[2]}\r\n".encode(), identifiers)
        self.assertEqual(self.compiles(identifiers), (True, ""))

        paths = block("", f"#define {EXAMPLE_FOLDER}/").replace("\n", "\r\n").encode()
        compiled, errors = self.compiles(paths)
        self.assertFalse(compiled)
        self.assertIn("macro names must be identifiers", errors)


if __name__ == "__main__":
    unittest.main()
