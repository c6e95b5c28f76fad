"""Real help files, compiled with chmcmd, extracted by the real 7-Zip (native tool only: Wine
cannot wait for a Linux program)."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import EXTRACTION_FAILED, REGISTRY, WINDOWS, Folder, lines, text_value

EXAMPLE = Path(__file__).resolve().parents[2] / "examples/help"
SYSTEM_7Z = shutil.which("7z")
CHMCMD = shutil.which("chmcmd")
CONTEXTS = {"main.htm": 1001, "print.htm": 2, "settings.htm": 131172}


def compile_help(folder, project):
    subprocess.run([CHMCMD, project], cwd=folder, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def topic_numbers(written):
    """The number of each topic file in a MAP.H of a chmcmd-built help file, whose names are the
    topics' paths."""
    numbers = {}
    for line in written.split(b"\r\n")[:-1]:
        name, number = line.removeprefix(b"#define ").split(b"\t")
        numbers[Path(name.decode()).name] = int(number)
    return numbers


def decode_map(ivb, strings):
    """The context map as an independent reading of the two files gives it."""
    result = b""
    for at in range(4, len(ivb) - 7, 8):
        number = int.from_bytes(ivb[at:at + 4], "little")
        offset = int.from_bytes(ivb[at + 4:at + 8], "little")
        name = strings[offset:offset + 254].split(b"\0")[0]
        result += b"#define " + name + b"\t" + str(number).encode() + b"\r\n"
    return result


@unittest.skipIf(WINDOWS or not SYSTEM_7Z or not CHMCMD, "needs the native tool, 7z and chmcmd")
class RealHelpFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.seven_zip = Path(tempfile.mkdtemp(prefix="hlpmap-7zip-"))
        (cls.seven_zip / "7z.exe").symlink_to(SYSTEM_7Z)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.seven_zip)

    def setUp(self):
        REGISTRY.set(hkcu=[text_value("Path", str(self.seven_zip))])
        self.folder = Folder()
        self.addCleanup(self.folder.remove)

    def test_a_help_project_with_a_context_map(self):
        for source in EXAMPLE.iterdir():
            shutil.copy(source, self.folder.path)
        compile_help(self.folder.path, "sample.hhp")
        reference = self.folder.path / "reference"
        reference.mkdir()
        subprocess.run([SYSTEM_7Z, "e", "-y", "../sample.chm", "#IVB", "#STRINGS"], cwd=reference,
                       check=True, stdout=subprocess.DEVNULL)
        expected = decode_map((reference / "#IVB").read_bytes(),
                              (reference / "#STRINGS").read_bytes())

        status, output = self.folder.run("sample.chm")
        self.assertEqual(status, 0)
        self.assertTrue(output.endswith(lines("execute main code...", "all done! cleanup...",
                                              "Exiting program.")), output)
        written = self.folder.get("MAP.H")
        self.assertEqual(written, expected)
        self.assertEqual(topic_numbers(written), CONTEXTS)
        self.assertFalse(self.folder.exists("#IVB") or self.folder.exists("#STRINGS"))

    def test_files_that_hold_no_context_map(self):
        for source in EXAMPLE.glob("*.htm"):
            shutil.copy(source, self.folder.path)
        project = (EXAMPLE / "sample.hhp").read_text()
        (self.folder.path / "plain.hhp").write_text(
            project[:project.index("[ALIAS]")].replace("sample.chm", "plain.chm"))
        compile_help(self.folder.path, "plain.hhp")
        self.folder.put("text.chm", b"this is not a help file\n")
        for name in ("plain.chm", "text.chm"):
            with self.subTest(name):
                status, output = self.folder.run(name)
                self.assertEqual(status, EXTRACTION_FAILED)
                self.assertTrue(output.endswith(lines("#IVB or #STRINGS files is not found...")))
                for left in ("#IVB", "#STRINGS", "MAP.H"):
                    self.assertFalse(self.folder.exists(left), left)


if __name__ == "__main__":
    unittest.main()
