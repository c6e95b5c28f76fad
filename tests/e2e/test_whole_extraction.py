"""A status 0 only for a whole extraction of the named help file: a 7-Zip that fails, is cut short
or is ended; arguments longer than 255 bytes; a folder the run cannot enter; an earlier pair it
cannot remove; help files that are no files; a 7-Zip path that cannot be anchored; a tool ended
or cancelled while its 7-Zip runs, and one cancelled after it."""

import fcntl
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from harness import (BOTH, CONVERTED, EXE, EXTRACTION_FAILED, FATAL, FIND_CU, FIND_LM, FOUND_LM,
                     HEADER, NATIVE_ONLY, NOT_FOUND, ROOT, SEPARATOR, SYSTEM_7Z, TOOL, TOOLS, USAGE,
                     USAGE_LOG, WINDOWS, WINDOWS_ONLY, ToolTest, cut, extraction_log,
                     lines, located, native_path, record, run_cases, run_program, start_program,
                     text_value, A_FOLDER, DEEP_SEGMENTS, RUN_FOLDER, deep_folder)

sys.path.insert(0, str(ROOT / "bench"))
import big_help  # noqa: E402  (the benchmark's help file of 20,000 contexts)

INPUTS = (HEADER + record(7, 1), b"\0AB\0")
CONVERTED_MAP = b"#define AB\t7\r\n"
ACCESS_DENIED = "EInOutError : Access denied"
# Long enough for a run that is not held up; a run that waits on a FIFO or reads a device for
# ever exceeds it by far.
PROMPTLY = 20
EARLIER_MAP = b"#define EARLIER\t1\r\n"
# Windows' status of a run ended by Control-C, STATUS_CONTROL_C_EXIT, as a POSIX parent sees it.
CONTROL_C_EXIT = 0xC000013A & 0xFF

# The signals that cancel a run: a build tool that stops, `timeout`, Control-C, a hang-up.
# Windows' status of a run ended by Control-C, STATUS_CONTROL_C_EXIT, as a POSIX parent sees it.
CONTROL_C_EXIT = 0xC000013A & 0xFF

# The signals that cancel a run: every one whose default ends a process, but the faults, SIGPIPE
# and SIGXFSZ. One real-time signal stands for them all.
CANCELS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1,
           signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
           signal.SIGRTMIN + 2)


def extracts(chm, ivb, strings):
    """What the stand-in 7z.exe extracts from this help file."""
    Path(f"{chm}.IVB.src").write_bytes(ivb)
    Path(f"{chm}.STRINGS.src").write_bytes(strings)


def processes_of(program_folder):
    """The processes of programs from this folder that run: Wine shows a Windows program's command
    line, with its Windows path first, as the process's own; one that has ended shows none."""
    found = []
    for process in Path("/proc").iterdir():
        try:
            if (process / "cmdline").read_bytes().startswith(program_folder.encode()):
                found.append(int(process.name))
        except OSError:  # not a process, or one that ended meanwhile
            continue
    return found


def running(program_folder):
    """Whether a program from this folder runs."""
    return bool(processes_of(program_folder))


def end_programs(program_folder):
    """Ends what runs from this folder: a 7-Zip that outlived the tool in a failed test."""
    for process in processes_of(program_folder):
        try:
            os.kill(process, signal.SIGKILL)
        except ProcessLookupError:
            continue


def cancellable(ignored=()):
    """What a shell leaves a program that it starts in the foreground: each cancel signal at its
    default, none blocked; with those of `ignored` ignored, as nohup leaves SIGHUP."""
    def prepare():
        for number in CANCELS:
            signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, CANCELS)
    return prepare


def files_in(folder):
    """The names in a folder, open as this descriptor, with the bytes of those that are files."""
    contents = {}
    for name in os.listdir(folder):
        contents[name] = None
        if stat.S_ISREG(os.stat(name, dir_fd=folder, follow_symlinks=False).st_mode):
            with open(os.open(name, os.O_RDONLY, dir_fd=folder), "rb") as file:
                contents[name] = file.read()
    return contents


def map_of(name):
    return f"#define {name}\t7\r\n".encode()


class WholeExtraction(ToolTest):
    def test_a_run_ends_with_0_only_on_the_named_files_whole_map(self):
        both, native, windows = BOTH, NATIVE_ONLY, WINDOWS_ONLY
        cases = [
            # what, the case, on which builds it exists: native, Windows
            ("7-Zip cut short by a full disk", self.full_disk, both),
            ("7-Zip ended by a signal", self.killed_7zip, native),
            # 1 is 7-Zip's code for warnings: a whole extraction of a help file ends 0.
            *((f"7-Zip exiting {code} with a whole pair", lambda code=code: self.failing_7zip(code),
               both) for code in (1, 2, 7, 8, 255)),
            ("a 259-byte argument beside a decoy named by its first 255 bytes",
             self.long_argument, both),
            ("a help file behind an argument over 255 bytes", self.deep_help_file, native),
            ("a folder that cannot be entered", self.folder_not_entered, both),
            ("an earlier pair that cannot be removed", self.undeletable_pair, both),
            *((f"7-Zip leaving a folder named {name}", lambda name=name: self.folder_left(name),
               both) for name in ("#IVB", "#STRINGS")),
            ("an earlier #IVB that is a dangling link", self.dangling_link_left, native),
            ("an earlier #IVB that is a link to the help file", self.link_to_help_file_left,
             native),
            ("a FIFO as the help file", lambda: self.no_file(self.fifo), native),
            ("a link to /dev/zero as the help file", lambda: self.no_file(self.device_link),
             native),
            ("a help file whose folder the system cannot resolve", self.unresolved_folder,
             native),
            ("a relative Path and a start folder that is gone", self.start_folder_gone, native),
            ("the tool ended while 7-Zip runs", self.tool_ended_under_7zip, windows),
            *((f"the tool cancelled by signal {int(number)} while 7-Zip runs",
               lambda number=number: self.cancelled_under_7zip(number), native)
              for number in CANCELS),
            ("a SIGHUP that the parent left ignored, while 7-Zip runs", self.hang_up_ignored,
             native),
            # Wine makes a SIGINT a console Control-C event.
            ("the tool cancelled by Control-C while 7-Zip runs",
             lambda: self.assert_cancelled(*self.cancel_under_7zip([signal.SIGINT]),
                                           CONTROL_C_EXIT), windows),
            ("the tool cancelled after 7-Zip has ended", self.cancelled_after_7zip, both),
        ]
        run_cases(self, cases)

    def assert_not_converted(self, status, output):
        """The -2 ending, with the pair gone and no MAP.H."""
        self.assertEqual((status, output), (EXTRACTION_FAILED, self.run_log() + NOT_FOUND))
        self.assertEqual(self.folder.names(), ["app.chm"])

    def real_7zip(self):
        """The system's 7-Zip, registered as scripts/run registers it; its folder as the tool
        holds it."""
        folder = self.folder.path / "real 7-Zip"
        folder.mkdir()
        (folder / "7z.exe").symlink_to(SYSTEM_7Z)
        self.registry.set(hklm=[text_value("Path", str(folder))])
        return f"{folder}/"

    def full_disk(self):
        if WINDOWS:
            # 7-Zip for Windows on a full disk: a pair cut short, and exit code 2.
            self.seven_zip.deliver(HEADER + record(7, 1) * 100, b"\0A", exit_code=2)
            self.assert_not_converted(*self.folder.run("app.chm"))
            return
        if os.geteuid() != 0 or not SYSTEM_7Z:
            self.skipTest("a small disk of its own needs root, and the system's 7-Zip")
        seven_zip_dir = self.real_7zip()
        # Room for the help file and its "#IVB", not for its "#STRINGS" of some 1 MB.
        disk = self.folder.path / "small disk"
        disk.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", disk], check=True)
        self.addCleanup(subprocess.run, ["umount", disk], check=False)
        shutil.copy(big_help.make_big_help(), disk / "big.chm")

        status, output = self.folder.run("big.chm", cwd=disk)

        self.assertEqual(status, EXTRACTION_FAILED)
        here = str(disk)
        self.assertTrue(output.startswith(located(seven_zip_dir) + extraction_log(
            "big.chm", here, f"{here}/big.chm", seven_zip_dir)), output)
        self.assertTrue(output.endswith(NOT_FOUND), output)
        self.assertEqual(sorted(os.listdir(disk)), ["big.chm"])

    def killed_7zip(self):
        self.seven_zip.deliver(*INPUTS, exit_code=-9)
        self.assert_not_converted(*self.folder.run("app.chm"))

    def failing_7zip(self, exit_code):
        """The -2 ending, with the pair gone and an earlier MAP.H as it was."""
        self.folder.put("MAP.H", b"earlier")
        self.seven_zip.deliver(*INPUTS, exit_code=exit_code)
        status, output = self.folder.run("app.chm")
        self.assertEqual((status, output), (EXTRACTION_FAILED, self.run_log() + NOT_FOUND))
        self.assertEqual(self.folder.names(), ["MAP.H", "app.chm"])
        self.assertEqual(self.folder.get("MAP.H"), b"earlier")

    def long_argument(self):
        # Short of MAX_PATH, which Windows' calls take at most.
        argument = "./" * 125 + "decoy.chm"
        self.assertEqual((len(argument), argument[:255]), (259, "./" * 125 + "decoy"))
        for name in ("decoy", "decoy.chm"):
            self.folder.put(name, b"ITSF")
            extracts(self.folder.path / name, INPUTS[0], b"\0" + name.encode() + b"\0")
        start = native_path(self.folder.path)

        status, output = self.folder.run(argument)

        self.assertEqual(output, self.located() + extraction_log(
            argument, start, start + SEPARATOR + "decoy.chm", self.seven_zip.dir) + CONVERTED)
        self.assertEqual(status, 0)
        self.assertEqual(self.folder.get("MAP.H"), map_of("decoy.chm"))

    def deep_help_file(self):
        folders = ["d" * 100, "e" * 100, "f" * 60]
        deep = self.folder.path.joinpath(*folders, "app.chm")
        deep.parent.mkdir(parents=True)
        deep.write_bytes(b"ITSF")
        argument = SEPARATOR.join(folders + ["app.chm"])
        self.assertGreater(len(argument), 255)
        self.seven_zip.deliver(*INPUTS)
        start = native_path(self.folder.path)

        status, output = self.folder.run(argument)

        self.assertEqual(output, self.located() + extraction_log(
            argument, start, start + SEPARATOR + argument, self.seven_zip.dir) + CONVERTED)
        self.assertEqual(status, 0)
        self.assertEqual((deep.parent / "MAP.H").read_bytes(), CONVERTED_MAP)

    def deep_folder(self):
        """A folder deeper than the system's path limit below the test's folder, with a help file
        and an earlier pair: names relative to it reach them, its full path does not. Returns it
        open, for run_program's start_in, and its full path."""
        deep = deep_folder(self, self.folder.path)
        for name, data in (("app.chm", b"ITSF"), ("#IVB", INPUTS[0]), ("#STRINGS", INPUTS[1])):
            with open(os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=deep), "wb") as file:
                file.write(data)
        return deep, native_path(self.folder.path) + "/" + "/".join(DEEP_SEGMENTS)

    def folder_not_entered(self):
        """A help file in a folder that the system reaches by a relative name but cannot enter by
        its full path: natively one deeper than the path limit, which the run starts in; on
        Windows a folder named CON, which Windows takes for the console. Nothing is touched in
        the start folder, which holds an earlier pair."""
        self.seven_zip.deliver(*INPUTS)
        if WINDOWS:
            for name, data in (("#IVB", INPUTS[0]), ("#STRINGS", INPUTS[1])):
                self.folder.put(name, data)
            (self.folder.path / "con").mkdir()
            (self.folder.path / "con" / "app.chm").write_bytes(b"ITSF")
            start_folder = os.open(self.folder.path, os.O_RDONLY)
            self.addCleanup(os.close, start_folder)
            start, argument = native_path(self.folder.path), f"con{SEPARATOR}app.chm"
        else:
            start_folder, start = self.deep_folder()
            argument = "app.chm"
        files = files_in(start_folder)

        status, output = run_program(TOOL, [argument], self.folder.path, start_in=start_folder)

        full_path = start + SEPARATOR + argument
        self.assertEqual(output, self.located() + lines(
            "param1 found...",
            cut(f"Current work directory is {start}"),
            cut(f"{argument} -> {full_path}"),
            cut(f"i go to {full_path} now..."),
            f"FAIL: Cannot change work directory to {full_path.rsplit(SEPARATOR, 1)[0]}"))
        self.assertEqual(status, EXTRACTION_FAILED)
        self.assertEqual(files_in(start_folder), files)
        self.assertFalse((self.seven_zip.folder / "record.txt").exists())

    def undeletable_pair(self):
        self.folder.put("#IVB", HEADER + record(9, 1))
        self.folder.put("#STRINGS", b"\0OLD\0")
        self.seven_zip.deliver(*INPUTS)
        ivb = self.folder.path / "#IVB"
        if WINDOWS:
            ivb.chmod(0o444)  # the read-only attribute, which keeps even root from deleting it
        elif os.geteuid() == 0:
            # Root may remove anything but an immutable file.
            subprocess.run(["chattr", "+i", ivb], check=True)
            self.addCleanup(subprocess.run, ["chattr", "-i", ivb], check=False)
        else:
            self.folder.path.chmod(0o555)

        status, output = self.folder.run("app.chm")

        self.assertEqual(status, FATAL)
        self.assert_fatal(output, ACCESS_DENIED, callers=2, before=self.run_log())
        self.assertEqual(self.folder.names(), ["#IVB", "#STRINGS", "app.chm"])
        self.assertEqual((self.folder.get("#IVB"), self.folder.get("#STRINGS")),
                         (HEADER + record(9, 1), b"\0OLD\0"))
        self.assertFalse((self.seven_zip.folder / "record.txt").exists())

    def folder_left(self, name):
        """A folder that 7-Zip leaves in place of a file is no file of the pair: the converter
        never starts, and the folder goes with the run folder."""
        self.folder.put("MAP.H", EARLIER_MAP)
        self.seven_zip.deliver(*(A_FOLDER if name == pair_name else data
                                 for pair_name, data in zip(("#IVB", "#STRINGS"), INPUTS)))
        self.assertEqual(self.folder.run("app.chm"), (EXTRACTION_FAILED, self.run_log() + NOT_FOUND))
        self.assertEqual(self.folder.names(), ["MAP.H", "app.chm"])
        self.assertEqual(self.folder.get("MAP.H"), EARLIER_MAP)

    def dangling_link_left(self):
        """An earlier "#IVB" that is a link leading nowhere: the link itself is what goes, before
        7-Zip runs, so a run that gets no pair leaves nothing; and a run that gets one converts."""
        for pair, ending in (((None, None), (EXTRACTION_FAILED, self.run_log() + NOT_FOUND)),
                             (INPUTS, (0, self.run_log() + CONVERTED))):
            (self.folder.path / "#IVB").symlink_to("nowhere")
            self.seven_zip.deliver(*pair)
            self.assertEqual(self.folder.run("app.chm"), ending)
            self.assertEqual(self.folder.names(), ["MAP.H", "app.chm"] if pair[0] else ["app.chm"])

    def link_to_help_file_left(self):
        """An earlier "#IVB" that is a link to the help file makes the help file one of the run's
        files: Access denied before anything is removed or run, the help file and the link
        kept."""
        (self.folder.path / "#IVB").symlink_to("app.chm")
        self.seven_zip.deliver(*INPUTS)
        status, output = self.folder.run("app.chm")
        self.assertEqual(status, FATAL)
        self.assert_fatal(output, ACCESS_DENIED, callers=2, before=self.run_log())
        self.assertEqual(self.folder.names(), ["#IVB", "app.chm"])
        self.assertEqual(self.folder.get("app.chm"), b"ITSF")
        self.assertTrue((self.folder.path / "#IVB").is_symlink())

    def fifo(self):
        os.mkfifo(self.folder.path / "help.chm")

    def device_link(self):
        (self.folder.path / "help.chm").symlink_to("/dev/zero")

    def no_file(self, make):
        """A help file that could hold 7-Zip, and with it the folder, for ever: the usage ending
        at once, and the next run in the folder is not held."""
        make()
        seven_zip_dir = self.real_7zip()
        self.assertEqual(run_program(TOOL, ["help.chm"], self.folder.path, timeout=PROMPTLY),
                         (USAGE, located(seven_zip_dir) + USAGE_LOG))
        self.registry.set(hklm=[text_value("Path", self.seven_zip.path)])
        self.seven_zip.deliver(*INPUTS)
        self.assertEqual(run_program(TOOL, ["app.chm"], self.folder.path, timeout=PROMPTLY),
                         (0, self.run_log() + CONVERTED))

    def unresolved_folder(self):
        """A help file reached through a folder link and "..", deeper than the system's path
        limit: the system cannot resolve its folder, and the run ends before it touches
        anything, never taking the file that the text names."""
        deep, start = self.deep_folder()
        os.mkdir("sub", dir_fd=deep)
        os.symlink("sub", "link", dir_fd=deep)
        self.seven_zip.deliver(*INPUTS)

        status, output = run_program(TOOL, ["link/../app.chm"], self.folder.path, start_in=deep)

        self.assertEqual(status, FATAL)
        # ENAMETOOLONG, which has no Windows name.
        self.assert_fatal(output, "Exception : Unknown Run-Time error : 10036", callers=2,
                          before=self.located() + lines(
                              "param1 found...", cut(f"Current work directory is {start}"),
                              cut(f"link/../app.chm -> {start}/app.chm")))
        self.assertEqual(files_in(deep), {"#IVB": INPUTS[0], "#STRINGS": INPUTS[1],
                                          "app.chm": b"ITSF", "link": None, "sub": None})
        self.assertFalse((self.seven_zip.folder / "record.txt").exists())

    def start_folder_gone(self):
        """A relative 7-Zip "Path" is taken from the start folder; when that is gone, nothing of
        that name elsewhere, such as in the help file's folder, may run."""
        help_folder = self.folder.path / "help"
        planted = help_folder / "tools"
        planted.mkdir(parents=True)
        shutil.copy(TOOLS / f"standin_7z{EXE}", planted / "7z.exe")
        chm = help_folder / "app.chm"
        chm.write_bytes(b"ITSF")
        extracts(chm, *INPUTS)
        gone = self.folder.path / "gone"
        gone.mkdir()
        (gone / "tools").mkdir()
        self.registry.set(hklm=[text_value("Path", "tools")])

        start_folder = os.open(gone, os.O_RDONLY)
        self.addCleanup(os.close, start_folder)
        os.rmdir(gone / "tools")
        os.rmdir(gone)

        status, output = run_program(TOOL, [str(chm)], self.folder.path, start_in=start_folder)

        self.assertEqual(output, lines(FIND_LM, FOUND_LM, FIND_CU) + extraction_log(
            str(chm), "", str(chm), "tools/") + NOT_FOUND)
        self.assertEqual(status, EXTRACTION_FAILED)
        self.assertFalse((planted / "record.txt").exists())
        self.assertEqual(sorted(os.listdir(help_folder)), ["app.chm", "app.chm.IVB.src",
                                                            "app.chm.STRINGS.src", "tools"])

    def tool_ended_under_7zip(self):
        """The tool is ended (a build cancelled) after 7-Zip has extracted "#IVB", while it waits
        before "#STRINGS": 7-Zip ends with it. Its wait outlasts all that the test waits for, so
        that it cannot end of itself, however slowly the machine runs."""
        self.seven_zip.deliver(*INPUTS, pause_ms=600_000)
        run = start_program(TOOL, ["app.chm"], self.folder.path, stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while not self.folder.exists(f"{RUN_FOLDER}/#IVB"):
            self.assertLess(time.monotonic(), deadline, "7-Zip did not start")
            time.sleep(0.01)
        self.assertTrue(running(self.seven_zip.dir))
        run.kill()
        run.wait(timeout=60)
        deadline = time.monotonic() + 30
        while running(self.seven_zip.dir):
            self.assertLess(time.monotonic(), deadline, "7-Zip outlived the tool")
            time.sleep(0.05)
        self.assertEqual(self.folder.names(), [RUN_FOLDER, "app.chm"])


    def cancel_under_7zip(self, signals, ignored=()):
        """Sends the tool alone these signals, one after the other, once 7-Zip has extracted
        "#IVB", while it waits before "#STRINGS" (longer than the test waits for anything), with
        an earlier MAP.H in the folder; returns how the tool ended, its log, and whether 7-Zip
        still ran then (a 7-Zip left running is ended here)."""
        self.folder.put("MAP.H", EARLIER_MAP)
        self.seven_zip.deliver(*INPUTS, pause_ms=600_000)
        with tempfile.TemporaryFile() as log:
            run = start_program(TOOL, ["app.chm"], self.folder.path, stdout=log,
                                inherited=cancellable(ignored))
            try:
                deadline = time.monotonic() + 60
                while not self.folder.exists(f"{RUN_FOLDER}/#IVB"):
                    self.assertLess(time.monotonic(), deadline, "7-Zip did not start")
                    time.sleep(0.01)
                for number in signals:
                    run.send_signal(number)
                run.wait(timeout=60)
                outlived = running(self.seven_zip.dir)
            finally:
                end_programs(self.seven_zip.dir)
            log.seek(0)
            return run.returncode, log.read(), outlived

    def assert_cancelled(self, status, output, outlived, number):
        """The tool ended by the signal (on Windows with Control-C's status), its 7-Zip ended
        before it, with nothing of the run left and the log whole up to the cancel."""
        self.assertEqual(status, number if WINDOWS else -number)
        self.assertFalse(outlived, "7-Zip outlived the tool")
        self.assertEqual(self.folder.names(), ["MAP.H", "app.chm"])
        self.assertEqual(self.folder.get("MAP.H"), EARLIER_MAP)
        self.assertEqual(output, self.run_log())

    def cancelled_under_7zip(self, number):
        """A cancel to the tool alone (a build tool that stops, `timeout`) while 7-Zip works: the
        tool ends 7-Zip, waits for it, removes what it left, and ends by the same signal."""
        self.assert_cancelled(*self.cancel_under_7zip([number]), number)

    def hang_up_ignored(self):
        """A SIGHUP that the parent left ignored (nohup) stays ignored while 7-Zip works: the
        SIGTERM sent after it cancels the run."""
        ended = self.cancel_under_7zip([signal.SIGHUP, signal.SIGTERM], ignored={signal.SIGHUP})
        self.assert_cancelled(*ended, signal.SIGTERM)

    def cancelled_after_7zip(self):
        """A cancel that comes once the run has learnt that 7-Zip ended does what the signal does
        by default: the tool ends where it is, here with MAP.H made afresh, its one partial block
        not yet written, and the pair, which the next run in the folder clears. So that the tool
        cannot end first, its standard output is a pipe of one page that its log up to the map
        fills: the write of the next line, before that block, waits."""
        self.folder.put("MAP.H", EARLIER_MAP)
        self.give_inputs(*INPUTS)
        start_line = CONVERTED[:CONVERTED.index(b"\r\n") + 2]
        before = self.run_log() + start_line
        reader, writer = os.pipe()
        with open(reader, "rb") as log:
            room = fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, 4096)
            filler = b"." * (room - len(before))
            os.write(writer, filler)
            run = start_program(TOOL, ["app.chm"], self.folder.path, stdout=writer,
                                inherited=cancellable())
            os.close(writer)
            deadline = time.monotonic() + 60
            while self.folder.get("MAP.H") != b"":
                self.assertLess(time.monotonic(), deadline, "MAP.H was not made afresh")
                time.sleep(0.01)
            run.send_signal(signal.SIGINT if WINDOWS else signal.SIGTERM)
            run.wait(timeout=60)
            output = log.read()
        self.assertEqual(run.returncode, CONTROL_C_EXIT if WINDOWS else -signal.SIGTERM)
        self.assertEqual(output, filler + before)
        folder = os.open(self.folder.path, os.O_RDONLY)
        self.addCleanup(os.close, folder)
        self.assertEqual(files_in(folder), {"#IVB": INPUTS[0], "#STRINGS": INPUTS[1],
                                            "MAP.H": b"", "app.chm": b"ITSF"})

if __name__ == "__main__":
    unittest.main()
