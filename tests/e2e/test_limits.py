"""Paths, names and limits a user can give the tool: a help file deeper than 255 bytes, file
names that 7-Zip could read as patterns, a file-size limit, and registry files as real systems
write them."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import (CHMCMD, CONTEXTS, CONVERTED, EXAMPLE, FATAL, FIND_CU, FIND_LM, FOUND_CU,
                     HEADER, SEPARATOR, SYSTEM_7Z, TOOL, USAGE, USAGE_LOG, WINDOWS, Folder,
                     RunsTest, ToolTest, compile_help, cut, from_registry, lines, native_path, record,
                     run_program, session, started_as, text_value, topic_numbers)

INPUTS = (HEADER + record(7, 1), b"\0AB\0")


class LongPaths(ToolTest):
    def test_a_help_file_deeper_than_255_bytes_is_found_by_its_whole_path(self):
        # The first 255 bytes of the full path name a folder two levels above the help file.
        start = native_path(self.folder.path)
        outer = "d" * (255 - len(start + SEPARATOR))
        inner = self.folder.path / outer / "x"
        inner.mkdir(parents=True)
        (inner / "app.chm").write_bytes(b"ITSF")
        argument = f"{outer}{SEPARATOR}x{SEPARATOR}app.chm"
        full_path = start + SEPARATOR + argument
        self.assertEqual(cut(full_path), start + SEPARATOR + outer)
        self.give_inputs(*INPUTS)

        status, output = self.folder.run(argument)

        work_dir, started = self.seven_zip.recorded()
        self.assertEqual(work_dir, native_path(inner))
        self.assertEqual(started, started_as(self.seven_zip.dir, full_path))
        self.assertEqual((status, output), (0, self.run_log(argument) + CONVERTED))
        self.assertEqual((inner / "MAP.H").read_bytes(), b"#define AB\t7\r\n")


@unittest.skipIf(WINDOWS or not SYSTEM_7Z or not CHMCMD, "needs the native tool, 7z and chmcmd")
class PatternCharacters(RunsTest):
    """POSIX names may hold "*", "?" and "["; each help file gives its own map all the same."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(cls.enterClassContext(
            tempfile.TemporaryDirectory(prefix="hlpmap-patterns-")))
        (cls.scratch / "7-Zip").mkdir()
        (cls.scratch / "7-Zip/7z.exe").symlink_to(SYSTEM_7Z)
        cls.help_files = {}
        for name, offset in (("mine", 0), ("other", 5000)):
            folder = cls.scratch / name
            shutil.copytree(EXAMPLE, folder)
            project = (folder / "sample.hhp").read_text()
            for number in ("1001", "2", "131172"):
                project = project.replace(f" {number}\n", f" {int(number) + offset}\n")
            (folder / "sample.hhp").write_text(project)
            compile_help(folder, "sample.hhp")
            cls.help_files[name] = (folder / "sample.chm").read_bytes()

    def setUp(self):
        session().registry.set(hkcu=[text_value("Path", str(self.scratch / "7-Zip"))])

    def test_each_help_file_gives_its_own_map(self):
        for mine, other in (("x*.chm", "xz.chm"), ("x?.chm", "xy.chm"), ("[x].chm", "x.chm")):
            with self.subTest(mine):
                folder = Folder()
                self.addCleanup(folder.remove)
                folder.put(mine, self.help_files["mine"])
                folder.put(other, self.help_files["other"])
                status, output = folder.run(mine)
                self.assertEqual(status, 0, output)
                self.assertEqual(topic_numbers(folder.get("MAP.H")), CONTEXTS)


class FileSizeLimit(ToolTest):
    """A file-size limit, as `ulimit -f` sets one, stands for a full disk."""

    def test_a_limit_too_small_for_the_map_is_a_full_disk(self):
        # 30 lines of 266 bytes, 7,980 bytes: 31 whole blocks and a last one of 44 bytes.
        name = b"N" * 254
        ivb = HEADER + record(1, 1) * 30
        strings = b"\0" + name + b"\0"
        written = (b"#define " + name + b"\t1\r\n") * 30
        cases = [
            # what, the limit, the lines logged after the start line, the report's caller lines,
            # what is left of the map: the blocks handed over before the write that failed
            ("at the end of a block", 1024, [], 1, 1024),
            ("inside a block handed over when full", 5000, [], 1, 4864),
            ("inside the last, partial block", 7950, ["all done! cleanup..."], 0, 7936),
        ]
        for what, size, logged, callers, kept in cases:
            with self.subTest(what):
                self.folder.remove()
                self.folder.path.mkdir()
                self.folder.put("app.chm", b"ITSF")
                self.give_inputs(ivb, strings)

                status, output = run_program(TOOL, ["app.chm"], self.folder.path,
                                             file_size_limit=size)

                self.assertEqual(status, FATAL)
                self.assert_fatal(output, "EInOutError : Disk Full", callers,
                                  before=self.run_log() + lines("execute main code...", *logged))
                self.assertEqual(self.folder.get("MAP.H"), written[:kept])
                self.assertEqual((self.folder.get("#IVB"), self.folder.get("#STRINGS")),
                                 (ivb, strings))


@unittest.skipIf(WINDOWS, "registry files stand in for the registry on POSIX only")
class RegistryFiles(ToolTest):
    def test_an_empty_hlpmap_registry_counts_as_unset(self):
        home = Path(tempfile.mkdtemp(prefix="hlpmap-home-"))
        self.addCleanup(shutil.rmtree, home)
        (home / ".config/hlpmap").mkdir(parents=True)
        (home / ".config/hlpmap/HKEY_CURRENT_USER.reg").write_text(
            "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\7-Zip]\n"
            + text_value("Path", self.seven_zip.path) + "\n")
        environment = dict(self.session.env, HLPMAP_REGISTRY="", HOME=str(home))
        environment.pop("XDG_CONFIG_HOME", None)
        result = subprocess.run([str(TOOL)], cwd=self.folder.path, env=environment,
                                stdout=subprocess.PIPE, check=False)
        self.assertEqual(result.returncode, USAGE)
        self.assertTrue(result.stdout.endswith(
            lines(FIND_CU, FOUND_CU, from_registry(self.seven_zip.dir)) + USAGE_LOG),
            result.stdout)

    def test_an_expandable_path_in_a_utf16_export(self):
        # What Windows' registry editor writes: UTF-16 text, and the value in hex(2) as UTF-16.
        folder = self.seven_zip.folder.parent / "7-Zip \u00e9"
        if not folder.exists():
            folder.symlink_to(self.seven_zip.folder)
        path = str(folder) + "/"
        data = ",".join(f"{b:02x}" for b in (path + "\0").encode("utf-16-le"))
        text = ("Windows Registry Editor Version 5.00\r\n\r\n"
                "[HKEY_CURRENT_USER\\Software\\7-Zip]\r\n"
                f'"Path"=hex(2):{data}\r\n')
        self.registry.set()
        self.registry.put_file("HKEY_CURRENT_USER", b"\xff\xfe" + text.encode("utf-16-le"))
        status, output = self.folder.run()
        self.assertEqual(status, USAGE)
        # The folder's name reaches the tool, and its log, in UTF-8.
        self.assertEqual(output, lines(FIND_LM, FIND_CU, FOUND_CU, from_registry(path).encode())
                         + USAGE_LOG)


if __name__ == "__main__":
    unittest.main()
