"""Finding 7-Zip in the registry and running it: the tool against a stand-in 7z.exe that records
how it was started."""

import unittest

from harness import (CONVERTED, EXTRACTION_FAILED, FATAL, FIND_CU, FIND_LM, FOUND_CU, FOUND_LM,
                     HEADER, NOT_FOUND, SEPARATOR, USAGE, USAGE_LOG, WINDOWS, ToolTest,
                     extraction_log, from_registry, hex_value, lines, native_path, record,
                     text_value)

INPUTS = (HEADER + record(7, 1), b"\0AB\0")


class RegistryTable(ToolTest):
    def start(self):
        return native_path(self.folder.path)

    def converts(self, located):
        self.give_inputs(*INPUTS)
        start = self.start()
        status, output = self.folder.run("app.chm")
        self.assertEqual(output, lines(*located) + extraction_log(
            "app.chm", start, start + SEPARATOR + "app.chm", self.seven_zip.dir) + CONVERTED)
        self.assertEqual(status, 0)
        self.assertEqual(self.folder.get("MAP.H"), b"#define AB\t7\r\n")

    def finds_nothing(self, located, seven_zip_dir=SEPARATOR):
        """The run ends with -2 because no 7z.exe could be started."""
        self.give_inputs(*INPUTS)
        start = self.start()
        full_path = start + SEPARATOR + "app.chm"
        status, output = self.folder.run("app.chm")
        expected = extraction_log("app.chm", start, full_path, seven_zip_dir)
        self.assertEqual(output, lines(*located) + expected + NOT_FOUND)
        self.assertEqual(status, EXTRACTION_FAILED)
        self.assertEqual(self.folder.names(), ["app.chm"])

    def test_no_key_anywhere(self):
        self.registry.set()
        self.finds_nothing([FIND_LM, FIND_CU])

    def test_the_key_under_hklm_only(self):
        self.registry.set(hklm=[text_value("Path", self.seven_zip.path)])
        self.converts([FIND_LM, FOUND_LM, FIND_CU, from_registry(self.seven_zip.dir)])

    def test_the_key_under_hkcu_only(self):
        self.registry.set(hkcu=[text_value("Path", self.seven_zip.path)])
        self.converts([FIND_LM, FIND_CU, FOUND_CU, from_registry(self.seven_zip.dir)])

    def test_the_key_under_both_where_hkcu_decides(self):
        self.registry.set(hklm=[text_value("Path", self.seven_zip.path + "-elsewhere")],
                     hkcu=[text_value("Path", self.seven_zip.path)])
        self.converts([FIND_LM, FOUND_LM, FIND_CU, FOUND_CU, from_registry(self.seven_zip.dir)])

    def test_a_key_without_path(self):
        self.registry.set(hklm=[text_value("Other", self.seven_zip.path)])
        self.finds_nothing([FIND_LM, FOUND_LM, FIND_CU])

    def test_a_path_without_its_nul_loses_its_last_byte(self):
        data = (self.seven_zip.path + SEPARATOR).encode("latin-1")
        self.registry.set(hklm=[hex_value("Path", 1, data)])
        self.converts([FIND_LM, FOUND_LM, FIND_CU, from_registry(self.seven_zip.dir)])

    def test_an_expandable_path_is_used_literally(self):
        literal = "%SEVENZIP%" + SEPARATOR + "7-Zip dir" + SEPARATOR
        self.registry.set(hklm=[hex_value("Path", 2, literal.encode("latin-1") + b"\0")])
        self.finds_nothing([FIND_LM, FOUND_LM, FIND_CU], seven_zip_dir=literal)

    def test_a_path_of_more_than_255_bytes_keeps_255(self):
        path = self.seven_zip.dir + "x" * 300
        self.registry.set(hklm=[text_value("Path", path)])
        # No room for a separator: the folder is the path's first 255 bytes as they are.
        self.finds_nothing([FIND_LM, FOUND_LM, FIND_CU], seven_zip_dir=path[:255])

    def test_a_path_that_is_not_text_ends_the_run_before_the_command_line_is_read(self):
        self.registry.set(hklm=[text_value("Path", self.seven_zip.path)],
                     hkcu=["\"Path\"=dword:0000000a"])
        status, output = self.folder.run()
        self.assertEqual(status, FATAL)
        self.assert_fatal(output, 'ERegistryException : Invalid registry data type: "Path"',
                          callers=2, before=lines(FIND_LM, FOUND_LM, FIND_CU))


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
                if WINDOWS:
                    self.assertEqual(started, f'"{self.seven_zip.dir}7z.exe"  e -y "{full_path}"'
                                              " #IVB #STRINGS")
                else:
                    self.assertEqual(started, [f"{self.seven_zip.dir}7z.exe", "e", "-y", "-spd",
                                               full_path, "#IVB", "#STRINGS"])
        self.assertEqual(start, native_path(self.folder.path))

    def test_a_failing_7zip_that_leaves_both_files_still_converts(self):
        self.give_inputs(*INPUTS, exit_code=2)
        status, output = self.folder.run("app.chm")
        self.assertEqual((status, output), (0, self.run_log() + CONVERTED))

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
