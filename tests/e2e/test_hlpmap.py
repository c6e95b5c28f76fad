"""The built tool end to end: logs, exit statuses and files, byte for byte."""

import fcntl
import os
import subprocess
import termios
import time
import unittest

from harness import (BOTH, CONVERTED, EXE, FATAL, HEADER, NATIVE_ONLY, TOOL, TOOLS, USAGE,
                     USAGE_LOG, WINDOWS, WINDOWS_ONLY, Folder, ToolTest, lines, record,
                     routine_at, run_program, start_program)

# The one conversion that the whole runs need. The converter's byte cases are its unit tests'
# (tests/unit/converter_test.cpp), which run on both builds and with io_uring refused.
IVB = HEADER + record(1001, 1) + record(2, 12)
STRINGS = b"\0TOPIC_MAIN\0TOPIC_PRINT\0"
MAP = b"#define TOPIC_MAIN\t1001\r\n#define TOPIC_PRINT\t2\r\n"


class Conversion(ToolTest):
    """A whole run that converts, through the stand-in 7-Zip: its log, status and map, and the
    inputs removed."""

    def test_a_run_logs_converts_and_removes_the_inputs(self):
        self.give_inputs(IVB, STRINGS)
        status, output = self.folder.run("app.chm")
        self.assertEqual((status, output), (0, self.run_log() + CONVERTED))
        self.assertEqual(self.folder.names(), ["MAP.H", "app.chm"])
        self.assertEqual(self.folder.get("MAP.H"), MAP)

    def test_standard_output_to_a_file_gets_the_same_bytes(self):
        self.give_inputs(IVB, STRINGS)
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


class FatalErrors(ToolTest):
    """The report of an error in the conversion, as a whole run writes it: one raised in the
    converter's own step has no caller lines; one raised in a routine that the step calls lists
    that routine. Which error each input gives, and what it leaves of the map, are the
    converter's unit cases (tests/unit/converter_test.cpp), a folder named MAP.H, a short header
    and a name offset of 0 after whole blocks among them."""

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
                # Wine lets root write a read-only file; an immutable one it cannot. The unit
                # case of a read-only map is skipped there.
                path = str(folder.path / "MAP.H")
                subprocess.run(["chattr", "+i", path], check=True)
                self.addCleanup(subprocess.run, ["chattr", "-i", path], check=False)

        self.fails_with("EInOutError : Access denied", 0, HEADER, b"", read_only)
        self.assertEqual(self.folder.get("MAP.H"), b"old")

    def test_a_name_offset_of_zero(self):
        callers = self.fails_with("Exception : Unknown Run-Time error : 131", 1,
                                  HEADER + record(1, 1) + record(2, 0), b"\0A\0")
        self.assertEqual(routine_at(TOOL, callers[0]),
                         "ConvertContextMap(ExtractedPair const&)")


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


def unread(pipe):
    """How many bytes the pipe holds."""
    return int.from_bytes(fcntl.ioctl(pipe, termios.FIONREAD, b"\0" * 4), "little")


class LastLine(ToolTest):
    """The pair goes only once the last line is out: a run that cannot write "Exiting program."
    ends with the fatal report, which cannot be written either, and leaves the whole map and the
    pair where 7-Zip left it."""

    def test_a_last_line_that_cannot_be_written_leaves_the_pair(self):
        cases = [
            ("a log reader that stops after the done line", self.reader_that_stops),
            ("a file-size limit on the log", self.log_size_limit),
        ]
        for what, run in cases:
            with self.subTest(what):
                self.folder = Folder()
                self.addCleanup(self.folder.remove)
                self.give_inputs(IVB, STRINGS)
                log = self.run_log() + lines("execute main code...", "all done! cleanup...")
                self.assertEqual(run(log), FATAL)
                self.assertEqual(self.folder.names(), ["#IVB", "#STRINGS", "MAP.H", "app.chm"])
                self.assertEqual([self.folder.get(name) for name in ("#IVB", "#STRINGS", "MAP.H")],
                                 [IVB, STRINGS, MAP])

    def reader_that_stops(self, log):
        """Standard output is a pipe with room for the log and no more, the rest filled first,
        whose reader closes it, unread, once it is full: the tool's next line finds no reader.
        Returns the status."""
        reader, writer = os.pipe()
        room = fcntl.fcntl(writer, fcntl.F_GETPIPE_SZ)
        os.write(writer, b"\0" * (room - len(log)))
        run = start_program(TOOL, ["app.chm"], self.folder.path, stdout=writer)
        os.close(writer)
        deadline = time.monotonic() + 60
        while unread(reader) < room and run.poll() is None:
            self.assertLess(time.monotonic(), deadline, "the tool wrote less than its log")
            time.sleep(0.01)
        self.assertEqual(unread(reader), room)
        os.close(reader)
        return run.wait(timeout=60)

    def log_size_limit(self, log):
        """Standard output is a file that may not grow beyond the log. Returns the status."""
        path = self.folder.path.parent / (self.folder.path.name + ".log")
        self.addCleanup(path.unlink, missing_ok=True)
        with open(path, "wb") as out:
            status, _ = run_program(TOOL, ["app.chm"], self.folder.path, stdout=out,
                                    file_size_limit=len(log))
        self.assertEqual(path.read_bytes(), log)
        return status


def unknown(number):
    return f"Exception : Unknown Run-Time error : {number:03}"


ACCESS_VIOLATION = "EAccessViolation : Access violation"
CONTROL_C = "EControlC : Control-C hit"


class ProcessorFaults(ToolTest):
    """Each fault that the error table maps gives its own report, at the faulting instruction in
    the probe's routine; on Windows also each exception raised with RaiseException, whose address
    lies in the system's code."""

    def test_each_fault_gives_its_own_report(self):
        probe = TOOLS / f"fault_probe{EXE}"
        cases = [
            # what, the probe's arguments, the report's second line, on which builds
            ("an invalid memory access", ["access"], ACCESS_VIOLATION, BOTH),
            # Wine cannot deliver a stack overflow to the program: it ends it. Its code raised
            # gives the same report.
            ("a stack overflow", ["stack"], unknown(202), NATIVE_ONLY),
            ("a stack overflow raised", ["raise", "C00000FD"], unknown(202), WINDOWS_ONLY),
            ("an integer division by zero", ["divide"], unknown(200), BOTH),
            ("an undefined instruction", ["illegal"], ACCESS_VIOLATION, BOTH),
            ("a privileged instruction", ["privileged"], unknown(218), WINDOWS_ONLY),
            # POSIX tells it by no signal of its own: SIGSEGV.
            ("a privileged instruction", ["privileged"], ACCESS_VIOLATION, NATIVE_ONLY),
            ("an integer overflow", ["raise", "C0000095"], unknown(215), WINDOWS_ONLY),
            ("a floating-point division by zero", ["raise", "C000008E"], unknown(207),
             WINDOWS_ONLY),
            ("a floating-point stack check", ["raise", "C0000092"], unknown(207), WINDOWS_ONLY),
            ("a misaligned access", ["raise", "80000002"], unknown(255), WINDOWS_ONLY),
            ("an invalid handle", ["raise", "C0000008"], CONTROL_C, WINDOWS_ONLY),
            ("an exception of error severity", ["raise", "E0000001"], CONTROL_C, WINDOWS_ONLY),
            ("an exception of another severity", ["raise", "40000001"], unknown(255),
             WINDOWS_ONLY),
        ]
        for what, arguments, class_and_message, (on_native, on_windows) in cases:
            if not (on_windows if WINDOWS else on_native):
                continue
            with self.subTest(what):
                status, output = run_program(probe, arguments, self.folder.path)
                self.assertEqual(status, FATAL)
                self.assert_fatal(output, class_and_message, callers=0)
                if arguments[0] != "raise":
                    address = int(output.split(b"$", 1)[1][:8], 16)
                    # The symbol table of a Windows program names a routine without its scope
                    # and parameters.
                    routine = "Recurse" if arguments[0] == "stack" else "Probe"
                    self.assertRegex(routine_at(probe, address),
                                     rf"^(\(anonymous namespace\)::)?{routine}(\(.*\))?$")


if __name__ == "__main__":
    unittest.main()
