"""Real help files, compiled with chmcmd, extracted by a real 7-Zip: the system's 7z for the
native tool, and for the Windows tool, under Wine, the 7-Zip for Windows that HLPMAP_WINDOWS_7Z
names (scripts/windows-7zip builds it from the distribution's sources; scripts/test sets it)."""

import fcntl
import os
import shutil
import signal
import termios
import time
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from harness import (CHMCMD, CONTEXTS, CONVERTED, EXAMPLE, EXTRACTION_FAILED, NOT_FOUND, ROOT,
                     SEPARATOR, SYSTEM_7Z, TOOL, WINDOWS, Folder, RunsTest, compile_help,
                     extraction_log, located, native_path, run_program, session, start_program,
                     text_value, topic_numbers)

from test_whole_extraction import CONTROL_C_EXIT, cancellable, running  # noqa: E402

sys.path.insert(0, str(ROOT / "bench"))
import big_help  # noqa: E402  (the benchmark's help file of 20,000 contexts)

# The 7-Zip that the tool under test runs.
REAL_7Z = os.environ.get("HLPMAP_WINDOWS_7Z") if WINDOWS else SYSTEM_7Z
# How 7-Zip ends its lines, and its first line, after an empty one: its name and version.
NEWLINE = b"\r\n" if WINDOWS else b"\n"
BANNER = NEWLINE + b"7-Zip "


def decode_map(ivb, strings):
    """The context map as an independent reading of the two files gives it."""
    result = []
    for at in range(4, len(ivb) - 7, 8):
        number = int.from_bytes(ivb[at:at + 4], "little")
        offset = int.from_bytes(ivb[at + 4:at + 8], "little")
        name = strings[offset:offset + 254].split(b"\0")[0]
        result.append(b"#define " + name + b"\t" + str(number).encode() + b"\r\n")
    return b"".join(result)


def reference_map(chm):
    """The MAP.H that the help file should give: its two files extracted by the system's 7z into
    a folder of their own and read independently of the tool."""
    with tempfile.TemporaryDirectory(prefix="hlpmap-reference-") as folder:
        subprocess.run([SYSTEM_7Z, "e", "-y", str(chm), "#IVB", "#STRINGS"], cwd=folder,
                       check=True, stdout=subprocess.DEVNULL)
        return decode_map(Path(folder, "#IVB").read_bytes(), Path(folder, "#STRINGS").read_bytes())


@unittest.skipUnless(REAL_7Z and SYSTEM_7Z and CHMCMD,
                     "needs chmcmd, 7z and, for the Windows tool, HLPMAP_WINDOWS_7Z")
class RealHelpFiles(RunsTest):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(cls.enterClassContext(
            tempfile.TemporaryDirectory(prefix="hlpmap-7zip-")))
        folder = cls.scratch / "7-Zip real"
        folder.mkdir()
        cls.program = folder / "7z.exe"
        cls.program.symlink_to(REAL_7Z)
        cls.registered = native_path(folder)
        cls.located = located(cls.registered + SEPARATOR)

    def setUp(self):
        # Under HKEY_LOCAL_MACHINE, where 7-Zip's installer puts it.
        session().registry.set(hklm=[text_value("Path", self.registered)])
        self.folder = Folder()
        self.addCleanup(self.folder.remove)

    def help_folder(self, name):
        folder = self.folder.path / name
        folder.mkdir()
        return folder

    def seven_zip_output(self, chm):
        """What 7-Zip writes on standard output when it extracts the two files from the help
        file in the help file's folder, as the tool has it do; what it extracts is removed."""
        _, output = run_program(self.program, ["e", "-y", native_path(chm), "#IVB", "#STRINGS"],
                                cwd=chm.parent)
        for name in ("#IVB", "#STRINGS"):
            (chm.parent / name).unlink(missing_ok=True)
        self.assertTrue(output.startswith(BANNER), output)
        return output

    def run_tool(self, argument, cwd, chm):
        """Runs the tool and checks its whole log byte for byte: its own lines, with 7-Zip's
        between the command line and the conversion. Returns the exit status and 7-Zip's part."""
        between = self.seven_zip_output(chm)
        status, output = self.folder.run(argument, cwd=cwd)
        ours = self.located + extraction_log(argument, native_path(cwd), native_path(chm),
                                             self.registered + SEPARATOR)
        ending = CONVERTED if status == 0 else NOT_FOUND
        self.assertEqual(output, ours + between + ending)
        return status, between

    def test_a_help_project_with_a_context_map(self):
        folder = self.help_folder("my help")
        for source in EXAMPLE.iterdir():
            shutil.copy(source, folder)
        compile_help(folder, "sample.hhp")
        chm = folder / "sample.chm"
        files = sorted(os.listdir(folder))
        expected = reference_map(chm)
        self.assertEqual(topic_numbers(expected), CONTEXTS)
        elsewhere = self.help_folder("elsewhere")
        cases = [
            ("in its folder", "sample.chm", folder),
            ("relative, climbing", f"..{SEPARATOR}my help{SEPARATOR}sample.chm", elsewhere),
            ("absolute", native_path(chm), elsewhere),
        ]
        for name, argument, cwd in cases:
            with self.subTest(name):
                status, between = self.run_tool(argument, cwd, chm)
                self.assertEqual(status, 0)
                self.assertIn(NEWLINE + b"Extracting archive: " + native_path(chm).encode() +
                              NEWLINE, between)
                self.assertIn(NEWLINE + b"Everything is Ok" + NEWLINE, between)
                self.assertEqual((folder / "MAP.H").read_bytes(), expected)
                (folder / "MAP.H").unlink()
                self.assertEqual(sorted(os.listdir(folder)), files)

    def test_entries_in_folders_named_like_the_pair_reach_no_other_file(self):
        """A help file may hold entries inside folders named "#IVB" and "#STRINGS", which 7-Zip's
        name filters select too: here named like the help file, a file of the user's, the map and
        the pair. Whatever their order, the map is the help file's own, and no file but MAP.H
        changes."""
        folder = self.help_folder("crafted")
        for source in EXAMPLE.iterdir():
            shutil.copy(source, folder)
        entries = {"#IVB/crafted.chm": b"not the help file\n", "#IVB/Makefile": b"all: ; false\n",
                   "#STRINGS/#IVB": b"\0\0\0\0\x07\0\0\0\0\0\0\0", "#IVB/#STRINGS": b"\0X\0",
                   "#STRINGS/MAP.H": b"#define X\t1\r\n", "#STRINGS/Makefile": b"all: ; false\n"}
        for name, data in entries.items():
            (folder / name).parent.mkdir(exist_ok=True)
            (folder / name).write_bytes(data)
        project = (EXAMPLE / "sample.hhp").read_text().replace("sample.chm", "crafted.chm")
        (folder / "crafted.hhp").write_text(project.replace(
            "settings.htm\n", "settings.htm\n" + "".join(f"{name}\n" for name in entries), 1))
        compile_help(folder, "crafted.hhp")
        for name in ("#IVB", "#STRINGS"):
            shutil.rmtree(folder / name)
        (folder / "Makefile").write_bytes(b"all: ; true\n")
        chm = folder / "crafted.chm"
        help_file = chm.read_bytes()
        files = sorted(os.listdir(folder))

        status, output = self.folder.run("crafted.chm", cwd=folder)

        ours = self.located + extraction_log("crafted.chm", native_path(folder), native_path(chm),
                                             self.registered + SEPARATOR)
        self.assertEqual((status, output[:len(ours)], output[-len(CONVERTED):]),
                         (0, ours, CONVERTED), output)
        self.assertEqual(topic_numbers((folder / "MAP.H").read_bytes()), CONTEXTS)
        self.assertEqual(chm.read_bytes(), help_file)
        self.assertEqual((folder / "Makefile").read_bytes(), b"all: ; true\n")
        self.assertEqual(sorted(os.listdir(folder)), sorted(files + ["MAP.H"]))

    def test_a_run_cancelled_while_7zip_works_leaves_nothing(self):
        """Control-C on Windows, SIGTERM on POSIX, while 7-Zip works: here while it waits to write
        its first line into a full pipe, the tool's standard output. The tool ends 7-Zip, removes
        what the run made and ends as the cancel asks; the earlier map stays."""
        folder = self.help_folder("cancelled")
        for source in EXAMPLE.iterdir():
            shutil.copy(source, folder)
        compile_help(folder, "sample.hhp")
        (folder / "MAP.H").write_bytes(b"#define EARLIER\t1\r\n")
        files = sorted(os.listdir(folder))
        ours = self.located + extraction_log("sample.chm", native_path(folder),
                                             native_path(folder / "sample.chm"),
                                             self.registered + SEPARATOR)
        reader, writer = os.pipe()
        with open(reader, "rb") as log:
            room = fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, 4096)
            filler = b"." * (room - len(ours) - 1)
            os.write(writer, filler)
            run = start_program(TOOL, ["sample.chm"], folder, stdout=writer,
                                inherited=cancellable())
            os.close(writer)
            deadline = time.monotonic() + 60
            # Once the tool's lines are out, 7-Zip cannot end: its own lines find no room.
            while int.from_bytes(fcntl.ioctl(reader, termios.FIONREAD, b"\0" * 4),
                                 "little") < len(filler + ours) or not running(self.registered):
                self.assertLess(time.monotonic(), deadline, "7-Zip did not fill the pipe")
                time.sleep(0.01)
            run.send_signal(signal.SIGINT if WINDOWS else signal.SIGTERM)
            run.wait(timeout=60)
            self.assertFalse(running(self.registered), "7-Zip outlived the tool")
            output = log.read()
        self.assertEqual(run.returncode, CONTROL_C_EXIT if WINDOWS else -signal.SIGTERM)
        self.assertEqual(output[:len(filler + ours)], filler + ours)
        self.assertEqual(sorted(os.listdir(folder)), files)
        self.assertEqual((folder / "MAP.H").read_bytes(), b"#define EARLIER\t1\r\n")

    def test_files_that_hold_no_context_map(self):
        folder = self.help_folder("no map")
        for source in EXAMPLE.glob("*.htm"):
            shutil.copy(source, folder)
        project = (EXAMPLE / "sample.hhp").read_text()
        (folder / "plain.hhp").write_text(
            project[:project.index("[ALIAS]")].replace("sample.chm", "plain.chm"))
        compile_help(folder, "plain.hhp")
        (folder / "text.chm").write_bytes(b"this is not a help file\n")
        files = sorted(os.listdir(folder))
        for name in ("plain.chm", "text.chm"):
            with self.subTest(name):
                status, _ = self.run_tool(name, folder, folder / name)
                self.assertEqual(status, EXTRACTION_FAILED)
                self.assertEqual(sorted(os.listdir(folder)), files)

    def test_two_help_files_converted_at_once_in_one_folder(self):
        folder = self.help_folder("two at once")
        for source in EXAMPLE.iterdir():
            shutil.copy(source, folder)
        project = (EXAMPLE / "sample.hhp").read_text()
        (folder / "other.hhp").write_text(
            project.replace("sample.chm", "other.chm").replace(" 1001", " 7001"))
        compile_help(folder, "sample.hhp")
        compile_help(folder, "other.hhp")
        expected = {name: reference_map(folder / name) for name in ("sample.chm", "other.chm")}
        self.assertNotEqual(expected["sample.chm"], expected["other.chm"])
        files = sorted(os.listdir(folder))
        logs = {name: self.located
                + extraction_log(name, native_path(folder), native_path(folder / name),
                                 self.registered + SEPARATOR)
                + self.seven_zip_output(folder / name) + CONVERTED
                for name in expected}
        for round in range(2 if WINDOWS else 10):
            with self.subTest(round=round):
                runs = {name: start_program(TOOL, [name], folder) for name in expected}
                ended = {name: (run.communicate(timeout=120)[0], run.returncode)
                         for name, run in runs.items()}
                self.assertEqual(ended, {name: (log, 0) for name, log in logs.items()})
                # The runs took turns, so the map is the whole map of the one that converted
                # last. Which one that was, nothing here tells: not the order in which they were
                # seen to end, for a run lets go of its folder a moment before its parent can
                # see it end, and in that moment the other run may take the folder and end.
                self.assertIn((folder / "MAP.H").read_bytes(), expected.values())
                (folder / "MAP.H").unlink()
                self.assertEqual(sorted(os.listdir(folder)), files)

    def test_a_help_file_of_20000_contexts(self):
        folder = self.help_folder("big help")
        chm = folder / "big.chm"
        shutil.copy(big_help.make_big_help(), chm)
        expected = reference_map(chm)
        self.assertEqual(topic_numbers(expected),
                         {big_help.topic(index): big_help.context_number(index)
                          for index in range(big_help.CONTEXTS)})
        status, _ = self.run_tool("big.chm", folder, chm)
        self.assertEqual(status, 0)
        self.assertEqual((folder / "MAP.H").read_bytes(), expected)
        self.assertEqual(sorted(os.listdir(folder)), ["MAP.H", "big.chm"])


if __name__ == "__main__":
    unittest.main()
