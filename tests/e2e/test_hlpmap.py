"""The built tool end to end: logs, exit statuses and files, byte for byte."""

import os
import subprocess
import unittest

from harness import (CONVERTED, EXE, FATAL, HEADER, TOOL, TOOLS, USAGE, USAGE_LOG, WINDOWS,
                     ToolTest, lines, record, run_program)

EXAMPLES = [
    ("two ordinary records",
     bytes.fromhex("10000000 E9030000 01000000 02000000 0C000000"),
     bytes.fromhex("00544F5049435F4D41494E00544F5049435F5052494E5400"),
     bytes.fromhex("23646566696E6520544F5049435F4D41494E09313030310D0A"
                   "23646566696E6520544F5049435F5052494E5409320D0A")),
    ("a repeated name, an empty name and a remainder",
     bytes.fromhex("00000000 07000000 01000000 FFFF1234 01000000 05000000 03000000 010203"),
     bytes.fromhex("00414200"),
     b"#define AB\t7\r\n#define AB\t873660415\r\n#define \t5\r\n"),
    ("a name without a zero byte and a position past the end",
     bytes.fromhex("08000000 0A000000 01000000 0B000000 09000000"),
     bytes.fromhex("0058595A"),
     bytes.fromhex("23646566696E652058595A0931300D0A23646566696E6520093131 0D0A")),
]


class Conversion(ToolTest):
    def convert(self, ivb, strings):
        self.give_inputs(ivb, strings)
        status, output = self.folder.run("app.chm")
        self.assertEqual((status, output), (0, self.run_log() + CONVERTED))
        self.assertEqual(self.folder.names(), ["MAP.H", "app.chm"])
        return self.folder.get("MAP.H")

    def test_worked_examples(self):
        for name, ivb, strings, expected in EXAMPLES:
            with self.subTest(name):
                self.assertEqual(self.convert(ivb, strings), expected)

    def test_edge_cases(self):
        name254 = b"n" * 254
        name300 = b"p" * 300
        pool = b"\0" + name254 + b"\0" + name300 + b"\0" + b"TAIL"
        at300 = 256
        at_tail = at300 + 301
        cases = [
            ("a header alone", HEADER, b"", b""),
            ("a remainder of 1 byte", HEADER + b"\1", b"", b""),
            ("a remainder of 7 bytes", HEADER + record(9, 1) + b"\1" * 7, b"\0A\0",
             b"#define A\t9\r\n"),
            ("a 254-byte name, whole in a 270-byte line", HEADER + record(65535, 1), pool,
             b"#define " + name254 + b"\t65535\r\n"),
            ("a 300-byte name cut to 254", HEADER + record(1, at300), pool,
             b"#define " + name300[:254] + b"\t1\r\n"),
            ("a name that runs to the end of the pool", HEADER + record(2, at_tail), pool,
             b"#define TAIL\t2\r\n"),
            ("an offset at the end", HEADER + record(3, len(pool)), pool, b"#define \t3\r\n"),
            ("an offset past the end", HEADER + record(4, len(pool) + 9), pool,
             b"#define \t4\r\n"),
        ]
        for name, ivb, strings, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.convert(ivb, strings), expected)

    def test_an_existing_longer_map_is_replaced_whole(self):
        self.folder.put("MAP.H", b"x" * 4000)
        self.assertEqual(self.convert(HEADER + record(1, 1), b"\0A\0"), b"#define A\t1\r\n")

    def test_standard_output_to_a_file_gets_the_same_bytes(self):
        self.give_inputs(*EXAMPLES[0][1:3])
        log = self.folder.path.parent / (self.folder.path.name + ".log")
        self.addCleanup(log.unlink)
        with open(log, "wb") as out:
            status, _ = self.folder.run("app.chm", stdout=out)
        self.assertEqual((status, log.read_bytes()), (0, self.run_log() + CONVERTED))


class CommandLine(ToolTest):
    def test_anything_but_one_existing_file_gives_the_usage_line(self):
        (self.folder.path / "folder.chm").mkdir()
        self.folder.put("b.chm", b"")
        self.give_inputs(HEADER, b"")
        for arguments in [(), ("app.chm", "b.chm"), ("",), ("folder.chm",), ("missing.chm",)]:
            with self.subTest(arguments=arguments):
                status, output = self.folder.run(*arguments)
                self.assertEqual((status, output), (USAGE, self.located() + USAGE_LOG))
                self.assertEqual(self.folder.names(), ["app.chm", "b.chm", "folder.chm"])


def routine_at(offset):
    """The routine of the native tool whose code holds the report offset."""
    found = subprocess.run(["addr2line", "-f", "-C", "-e", str(TOOL), hex(offset)],
                           capture_output=True, text=True, check=True)
    return found.stdout.splitlines()[0]


class FatalErrors(ToolTest):
    """An error raised in the run's own sequence, the converter's steps among them, has no caller
    lines; one raised in a routine lists the routines it passed through."""

    def fails_with(self, class_and_message, callers, ivb, strings,
                   arrange=lambda folder: None):
        """Returns the caller addresses of the report."""
        self.give_inputs(ivb, strings)
        arrange(self.folder)
        status, output = self.folder.run("app.chm")
        self.assertEqual(status, FATAL)
        found = self.assert_fatal(output, class_and_message, callers,
                                  before=self.run_log() + lines("execute main code..."))
        self.assertEqual(self.folder.get("#IVB"), ivb)
        self.assertEqual(self.folder.get("#STRINGS"), strings)
        return found

    def test_a_map_that_cannot_be_created(self):
        def read_only(folder):
            folder.put("MAP.H", b"old")
            (folder.path / "MAP.H").chmod(0o444)
            if WINDOWS and os.geteuid() == 0:
                # Wine lets root write a read-only file; an immutable one it cannot.
                path = str(folder.path / "MAP.H")
                subprocess.run(["chattr", "+i", path], check=True)
                self.addCleanup(subprocess.run, ["chattr", "-i", path], check=False)

        self.fails_with("EInOutError : Access denied", 0, HEADER, b"", read_only)
        self.assertEqual(self.folder.get("MAP.H"), b"old")

    def test_a_folder_named_map(self):
        self.fails_with("EInOutError : Access denied", 0, HEADER, b"",
                        lambda folder: (folder.path / "MAP.H").mkdir())

    def test_a_short_header(self):
        for size in range(4):
            with self.subTest(size=size):
                self.fails_with("EInOutError : Read past end of file", 0, b"\1" * size, b"")
                self.assertEqual(self.folder.get("MAP.H"), b"")

    def test_a_name_offset_of_zero_after_two_good_records(self):
        name = b"W" * 254
        callers = self.fails_with("Exception : Unknown Run-Time error : 131", 1,
                                  HEADER + record(1, 1) + record(2, 1) + record(3, 0),
                                  b"\0" + name + b"\0")
        written = b"#define " + name + b"\t1\r\n#define " + name + b"\t2\r\n"
        self.assertEqual(self.folder.get("MAP.H"), written[:512])
        if not WINDOWS:
            self.assertEqual(routine_at(callers[0]), "ConvertContextMap()")


class UnwritableOutput(ToolTest):
    def test_a_full_device_or_a_closed_output_ends_with_217(self):
        self.give_inputs(HEADER, b"")
        with open("/dev/full", "wb") as full:
            status, _ = self.folder.run("app.chm", stdout=full)
        self.assertEqual(status, FATAL)
        status, _ = self.folder.run("app.chm", stdout=subprocess.DEVNULL)
        self.assertEqual(status, 0)
        reader, writer = os.pipe()
        os.close(reader)
        with open(writer, "wb") as closed:
            status, _ = self.folder.run("app.chm", stdout=closed)
        self.assertEqual(status, FATAL)


class ProcessorFaults(ToolTest):
    def probe(self, what, class_and_message):
        status, output = run_program(TOOLS / f"fault_probe{EXE}", [what], self.folder.path)
        self.assertEqual(status, FATAL)
        self.assert_fatal(output, class_and_message, callers=0)

    def test_an_invalid_memory_access(self):
        self.probe("access", "EAccessViolation : Access violation")

    @unittest.skipIf(WINDOWS, "Wine cannot deliver a stack overflow to the program")
    def test_a_stack_overflow(self):
        self.probe("stack", "Exception : Unknown Run-Time error : 202")


if __name__ == "__main__":
    unittest.main()
