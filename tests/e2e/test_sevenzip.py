"""Finding 7-Zip in the registry and running it: the tool against a stand-in 7z.exe that records
how it was started."""

import unittest
from dataclasses import dataclass

from harness import (CONVERTED, EXTRACTION_FAILED, FATAL, FIND_CU, FIND_LM, FOUND_CU, FOUND_LM,
                     HEADER, NOT_FOUND, SEPARATOR, TOOL, TOOLS, USAGE, USAGE_LOG, WINDOWS, Folder,
                     ToolTest, environment_digest, extraction_log, from_registry, hex_value,
                     lines, native_path, record, routine_at, run_program, started_as,
                     text_value)

INPUTS = (HEADER + record(7, 1), b"\0AB\0")


@dataclass
class RegistryCase:
    """What the registry holds under each root (None: no key), the locator's lines, and how the
    run on app.chm ends: converted, or, with `not_started` set, with -2 because no 7z.exe could be
    started from that sevenZipDir, or, with `fatal` set, with that fatal report before the
    command line is read."""
    what: str
    hklm: list
    hkcu: list
    located: list
    not_started: str = None
    fatal: str = None


class RegistryTable(ToolTest):
    def test_each_registry_state(self):
        path = self.seven_zip.path
        found = from_registry(self.seven_zip.dir)
        literal = "%SEVENZIP%" + SEPARATOR + "7-Zip dir" + SEPARATOR
        too_long = self.seven_zip.dir + "x" * 300
        cases = [
            RegistryCase("no key anywhere", None, None, [FIND_LM, FIND_CU], not_started=SEPARATOR),
            RegistryCase("the key under HKLM only", [text_value("Path", path)], None,
                         [FIND_LM, FOUND_LM, FIND_CU, found]),
            RegistryCase("the key under HKCU only", None, [text_value("Path", path)],
                         [FIND_LM, FIND_CU, FOUND_CU, found]),
            RegistryCase("the key under both, where HKCU decides",
                         [text_value("Path", path + "-elsewhere")], [text_value("Path", path)],
                         [FIND_LM, FOUND_LM, FIND_CU, FOUND_CU, found]),
            RegistryCase("a key without Path", [text_value("Other", path)], None,
                         [FIND_LM, FOUND_LM, FIND_CU], not_started=SEPARATOR),
            # 7-Zip's own programs keep a user's settings there; its installer writes Path for the
            # user who installs it and under HKLM.
            RegistryCase("a key under HKCU without Path, where HKLM decides",
                         [text_value("Path", path)], [text_value("Lang", "-")],
                         [FIND_LM, FOUND_LM, FIND_CU, FOUND_CU, found]),
            RegistryCase("a Path under HKCU that is no text and empty, where HKLM decides",
                         [text_value("Path", path)], [hex_value("Path", 4, b"")],
                         [FIND_LM, FOUND_LM, FIND_CU, FOUND_CU, found]),
            RegistryCase("a path without its NUL loses its last byte",
                         [hex_value("Path", 1, (path + SEPARATOR).encode("latin-1"))], None,
                         [FIND_LM, FOUND_LM, FIND_CU, found]),
            RegistryCase("an expandable path is used literally",
                         [hex_value("Path", 2, literal.encode("latin-1") + b"\0")], None,
                         [FIND_LM, FOUND_LM, FIND_CU], not_started=literal),
            # Whole, with its separator: only the log line is cut.
            RegistryCase("a path of more than 255 bytes is taken whole",
                         [text_value("Path", too_long)], None, [FIND_LM, FOUND_LM, FIND_CU],
                         not_started=too_long + SEPARATOR),
            RegistryCase("a path that is not text ends the run before the command line is read",
                         [text_value("Path", path)], ["\"Path\"=dword:0000000a"],
                         [FIND_LM, FOUND_LM, FIND_CU],
                         fatal='ERegistryException : Invalid registry data type: "Path"'),
        ]
        for case in cases:
            with self.subTest(case.what):
                self.folder = Folder()
                self.addCleanup(self.folder.remove)
                self.registry.set(hklm=case.hklm, hkcu=case.hkcu)
                if case.fatal:
                    self.ends_fatally(case)
                elif case.not_started:
                    self.finds_nothing(case)
                else:
                    self.converts(case)

    def start(self):
        return native_path(self.folder.path)

    def converts(self, case):
        self.give_inputs(*INPUTS)
        start = self.start()
        status, output = self.folder.run("app.chm")
        self.assertEqual(output, lines(*case.located) + extraction_log(
            "app.chm", start, start + SEPARATOR + "app.chm", self.seven_zip.dir) + CONVERTED)
        self.assertEqual(status, 0)
        self.assertEqual(self.folder.get("MAP.H"), b"#define AB\t7\r\n")

    def finds_nothing(self, case):
        self.give_inputs(*INPUTS)
        start = self.start()
        full_path = start + SEPARATOR + "app.chm"
        status, output = self.folder.run("app.chm")
        expected = extraction_log("app.chm", start, full_path, case.not_started)
        self.assertEqual(output, lines(*case.located) + expected + NOT_FOUND)
        self.assertEqual(status, EXTRACTION_FAILED)
        self.assertEqual(self.folder.names(), ["app.chm"])

    def ends_fatally(self, case):
        status, output = self.folder.run()
        self.assertEqual(status, FATAL)
        callers = self.assert_fatal(output, case.fatal, callers=2, before=lines(*case.located))
        self.assertEqual([routine_at(TOOL, caller) for caller in callers],
                         ["LocateSevenZip[abi:cxx11](platform::Registry&)",
                          "RunHlpmap(int, char**)"])


class Extraction(ToolTest):
    def test_the_whole_run_and_how_7zip_is_started(self):
        self.give_inputs(*INPUTS)
        folder = self.folder.path / "my help"
        folder.mkdir()
        (folder / "app.chm").write_bytes(b"ITSF")
        start = native_path(self.folder.path)
        cases = [
            ("relative with a blank", f"my help{SEPARATOR}app.chm", self.folder.path),
            ("relative with slashes", "my help/app.chm", self.folder.path),
            ("absolute", native_path(folder / "app.chm"), self.folder.path),
            ("climbing", f"..{SEPARATOR}my help{SEPARATOR}app.chm", folder),
        ]
        for name, argument, cwd in cases:
            with self.subTest(name):
                self.give_inputs(*INPUTS)
                run_start = native_path(cwd)
                full_path = native_path(folder / "app.chm")
                status, output = self.folder.run(argument, cwd=cwd)
                self.assertEqual(output, self.located() + extraction_log(
                    argument, run_start, full_path, self.seven_zip.dir) + CONVERTED)
                self.assertEqual(status, 0)
                self.assertEqual((folder / "MAP.H").read_bytes(), b"#define AB\t7\r\n")
                work_dir, started = self.seven_zip.recorded()
                self.assertEqual(work_dir, native_path(folder))
                self.assertEqual(started, started_as(self.seven_zip.dir, full_path))
                if not WINDOWS:
                    # It inherits the tool's environment, whole and in its order.
                    self.assertEqual(self.seven_zip.environment_digest(),
                                     environment_digest(self.session.env))
        self.assertEqual(start, native_path(self.folder.path))

    @unittest.skipUnless(WINDOWS, "a Windows program inherits only the handles it is given")
    def test_7zip_inherits_no_handle_of_the_tools(self):
        """A parent hands the tool an inheritable handle (tests/tools/parent.cpp): it never reaches
        7-Zip."""
        self.give_inputs(*INPUTS)
        told = self.seven_zip.folder / "inherited.txt"
        told.unlink(missing_ok=True)

        status, output = run_program(TOOLS / "parent.exe", ["inheritable", native_path(TOOL),
                                                            "app.chm"], self.folder.path)

        self.assertEqual((status, output), (0, self.run_log() + CONVERTED))
        self.assertEqual(told.read_text(), "not inherited\n")

    def test_missing_files_end_the_run_with_minus_2_and_are_removed(self):
        for ivb, strings in [(INPUTS[0], None), (None, INPUTS[1]), (None, None)]:
            with self.subTest(ivb=ivb is not None, strings=strings is not None):
                self.give_inputs(ivb, strings)
                status, output = self.folder.run("app.chm")
                self.assertEqual((status, output), (EXTRACTION_FAILED, self.run_log() + NOT_FOUND))
                self.assertEqual(self.folder.names(), ["app.chm"])

    def test_the_usage_check_comes_after_the_registry(self):
        status, output = self.folder.run("missing.chm")
        self.assertEqual((status, output), (USAGE, self.located() + USAGE_LOG))


if __name__ == "__main__":
    unittest.main()
