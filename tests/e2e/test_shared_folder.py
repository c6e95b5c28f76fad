"""Runs that meet other runs and other processes: two runs in one folder, a pair that is not this
run's, files that the run may not write, inputs that change while they are read or are no files,
a help file reached through a folder link, a relative 7-Zip "Path", and memory that runs out at
start-up."""

import contextlib
import ctypes
import os
import resource
import select
import shutil
import struct
import subprocess
import unittest
from pathlib import Path

from harness import (BOTH, CONVERTED, EXE, EXTRACTION_FAILED, FATAL, FIND_CU, FIND_LM,
                     FOUND_LM, HEADER, NOT_FOUND, SEPARATOR, TOOL, TOOLS, WINDOWS, WINDOWS_ONLY,
                     ToolTest, extraction_log, from_registry, lines, native_path, record,
                     run_cases, sanitized, session, start_program, text_value, unprivileged_session,
                     user_session, RUN_FOLDER)

ACCESS_DENIED = "EInOutError : Access denied"


def extracts(chm, ivb, strings):
    """What the stand-in 7z.exe extracts from this help file."""
    Path(f"{chm}.IVB.src").write_bytes(ivb)
    Path(f"{chm}.STRINGS.src").write_bytes(strings)




def read_exactly(run, size):
    data = b""
    while len(data) < size:
        more = run.stdout.read(size - len(data))
        if not more:
            break
        data += more
    return data


_libc = ctypes.CDLL(None, use_errno=True)
_libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64, ctypes.c_int,
                                ctypes.c_char_p]
FAN_CLOEXEC, FAN_CLASS_CONTENT, FAN_MARK_ADD, FAN_ALLOW = 0x1, 0x4, 0x1, 0x1
FAN_OPEN_PERM, FAN_EVENT_ON_CHILD = 0x10000, 0x8000000
AT_FDCWD = -100
# struct fanotify_event_metadata (its length, version, reserved, metadata length, mask, file
# descriptor and process) and struct fanotify_response (the file descriptor and the answer).
EVENT = struct.Struct("=IBBHQii")
RESPONSE = struct.Struct("=iI")


class OpenHeld:
    """Holds the first process that opens the named file of a folder inside its open call until
    the context ends, letting the opens of the folder's other files through meanwhile: fanotify's
    permission events, which need root."""

    def __init__(self, folder, name):
        self.folder = folder
        self.name = name
        self.held = None

    def __enter__(self):
        self.group = _libc.fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, os.O_RDONLY)
        if self.group < 0:
            raise OSError(ctypes.get_errno(), "fanotify_init")
        if _libc.fanotify_mark(self.group, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD,
                               AT_FDCWD, bytes(self.folder)) != 0:
            error = ctypes.get_errno()
            os.close(self.group)
            raise OSError(error, "fanotify_mark")
        return self

    def wait(self, timeout=60):
        """Returns once a process is held in its open of the file."""
        while self.held is None:
            if not select.select([self.group], [], [], timeout)[0]:
                raise TimeoutError(f"nothing opened {self.name}")
            events = os.read(self.group, 4096)
            at = 0
            while at < len(events):
                length, _, _, _, _, descriptor, _ = EVENT.unpack_from(events, at)
                at += length
                opened = os.path.basename(os.readlink(f"/proc/self/fd/{descriptor}"))
                if opened == self.name and self.held is None:
                    self.held = descriptor
                else:
                    self.let_through(descriptor)

    def let_through(self, descriptor):
        os.write(self.group, RESPONSE.pack(descriptor, FAN_ALLOW))
        os.close(descriptor)

    def __exit__(self, *_):
        if self.held is not None:
            self.let_through(self.held)
        os.close(self.group)  # lets through whatever it holds still


class SharedFolder(ToolTest):
    def test_runs_in_one_folder_take_turns(self):
        run_cases(self, [
            # what, the case, on which builds it exists: native, Windows
            ("the folder spelled alike", lambda: self.runs_take_turns(lambda folder: "b.chm"),
             BOTH),
            # Windows names compare without regard to case, and so does the hold on the folder.
            ("the folder spelled in upper case",
             lambda: self.runs_take_turns(
                 lambda folder: native_path(folder).upper() + SEPARATOR + "b.chm"),
             WINDOWS_ONLY),
        ])

    def runs_take_turns(self, second_argument):
        """Two runs in the test's folder, the second given the argument that `second_argument`
        makes of the folder's path."""
        arguments = {"a.chm": "a.chm", "b.chm": second_argument(self.folder.path)}
        start = native_path(self.folder.path)
        full_paths = {name: argument if argument != name else start + SEPARATOR + name
                      for name, argument in arguments.items()}
        maps = {}
        for name, number in (("a.chm", 1), ("b.chm", 2)):
            self.folder.put(name, b"ITSF")
            extracts(self.folder.path / name, HEADER + record(number, 1),
                     b"\0" + name.encode() + b"\0")
            maps[name] = f"#define {name}\t{number}\r\n".encode()
        # 7-Zip takes its time between the two files, time enough for another run to meet them.
        self.give_inputs(None, None, pause_ms=1000)
        files = self.folder.names()
        runs = {name: start_program(TOOL, [arguments[name]], self.folder.path) for name in maps}

        for name, run in runs.items():
            self.assertEqual((run.communicate(timeout=120)[0], run.returncode),
                             (self.located() + extraction_log(arguments[name], start,
                                                              full_paths[name], self.seven_zip.dir)
                              + CONVERTED, 0))
        # The runs took turns, each from before its 7-Zip to its end: the last 7-Zip to start,
        # whose record stands, was the last run's, and that run's map stands.
        _, started = self.seven_zip.recorded()
        [last] = [name for name in maps if full_paths[name] in started]
        self.assertEqual(self.folder.get("MAP.H"), maps[last])
        self.assertEqual(self.folder.names(), sorted(files + ["MAP.H"]))

    def test_a_pair_left_by_an_earlier_run_is_never_converted(self):
        self.folder.put("#IVB", HEADER + record(9, 1))
        self.folder.put("#STRINGS", b"\0OLD\0")
        # The stand-in extracts nothing, as 7-Zip does from a file that is no help file.
        status, output = self.folder.run("app.chm")
        self.assertEqual((status, output), (EXTRACTION_FAILED, self.run_log() + NOT_FOUND))
        self.assertEqual(self.folder.names(), ["app.chm"])

    def test_a_run_folder_left_by_a_killed_run_is_cleared(self):
        """What a run killed while 7-Zip worked leaves: its run folder, marked as a run's, with
        what 7-Zip wrote, however deep. The next run takes it all away, a link itself and not
        what it leads to."""
        outside = self.folder.path.parent / f"{self.folder.path.name}-outside"
        outside.mkdir()
        self.addCleanup(shutil.rmtree, outside)
        (outside / "kept").write_bytes(b"kept")
        left = self.folder.path / RUN_FOLDER
        (left / "deeper").mkdir(parents=True)
        for name in ("#RUN", "#IVB", "Makefile", "deeper/é.htm"):
            (left / name).write_bytes(b"left")
        if not WINDOWS:
            (left / "link").symlink_to(outside)
        self.give_inputs(HEADER + record(7, 1), b"\0AB\0")

        status, output = self.folder.run("app.chm")

        self.assertEqual((status, output), (0, self.run_log() + CONVERTED))
        self.assertEqual(self.folder.names(), ["MAP.H", "app.chm"])
        self.assertEqual(self.folder.get("MAP.H"), b"#define AB\t7\r\n")
        self.assertEqual(os.listdir(outside), ["kept"])

    def test_a_name_of_the_run_folders_that_is_the_users_is_left_alone(self):
        """A folder, a file or a link that has the run folder's name but no run's mark is the
        user's: the run ends with Access denied before 7-Zip runs, and nothing changes."""
        marked = self.folder.path.parent / f"{self.folder.path.name}-marked"
        (marked / "#RUN").parent.mkdir()
        self.addCleanup(shutil.rmtree, marked)
        (marked / "#RUN").write_bytes(b"")
        run_folder = self.folder.path / RUN_FOLDER
        cases = [
            ("a folder of the user's", lambda: (run_folder.mkdir(),
                                                (run_folder / "notes").write_bytes(b"mine"))),
            ("a file of the user's", lambda: run_folder.write_bytes(b"mine")),
            ("a link to a marked folder", lambda: run_folder.symlink_to(marked), not WINDOWS),
        ]
        for what, make, *exists in cases:
            if exists and not exists[0]:
                continue
            with self.subTest(what):
                make()
                self.folder.put("MAP.H", b"old")
                self.give_inputs(HEADER + record(7, 1), b"\0AB\0")
                before = {path.relative_to(self.folder.path): path.is_dir() or path.read_bytes()
                          for path in self.folder.path.rglob("*")}

                status, output = self.folder.run("app.chm")

                self.assertEqual(status, FATAL)
                self.assert_fatal(output, ACCESS_DENIED, callers=2, before=self.run_log())
                self.assertEqual({path.relative_to(self.folder.path):
                                  path.is_dir() or path.read_bytes()
                                  for path in self.folder.path.rglob("*")}, before)
                self.assertEqual(os.listdir(marked), ["#RUN"])
                self.assertFalse((self.seven_zip.folder / "record.txt").exists())
                if run_folder.is_dir() and not run_folder.is_symlink():
                    shutil.rmtree(run_folder)
                else:
                    run_folder.unlink()

    def test_a_relative_path_runs_the_7zip_that_was_found(self):
        root = self.folder.path
        for folder in (root / "tools", root / "help" / "tools"):
            folder.mkdir(parents=True)
            shutil.copy(TOOLS / f"standin_7z{EXE}", folder / "7z.exe")
        (root / "help" / "app.chm").write_bytes(b"ITSF")
        extracts(root / "help" / "app.chm", HEADER + record(7, 1), b"\0AB\0")
        self.registry.set(hklm=[text_value("Path", "tools")])
        argument = f"help{SEPARATOR}app.chm"

        status, output = self.folder.run(argument)

        here = native_path(root)
        seven_zip_dir = "tools" + SEPARATOR
        self.assertEqual(output, lines(FIND_LM, FOUND_LM, FIND_CU, from_registry(seven_zip_dir))
                         + extraction_log(argument, here, here + SEPARATOR + argument,
                                          seven_zip_dir)
                         + CONVERTED)
        self.assertEqual(status, 0)
        self.assertEqual((root / "help" / "MAP.H").read_bytes(), b"#define AB\t7\r\n")
        self.assertTrue((root / "tools" / "record.txt").exists())
        # The program of that name in the help file's folder never ran.
        self.assertFalse((root / "help" / "tools" / "record.txt").exists())


@unittest.skipIf(WINDOWS, "Wine enters no folder that it may not read; the Windows unit tests "
                          "hold the tool to the same where the folder's final path is refused")
class FoldersThatMayNotBeRead(ToolTest):
    """A folder that the run may enter and write in but not read: no hold can be had on it, and
    the run goes on without one. It runs as a user that is not root, who may not read it."""
    runs_in = staticmethod(unprivileged_session)

    def test_a_folder_that_may_not_be_read_is_converted_without_a_hold(self):
        self.give_inputs(HEADER + record(7, 1), b"\0AB\0")
        self.folder.path.chmod(0o300)

        status, output = self.folder.run("app.chm")

        self.folder.path.chmod(0o700)
        self.assertEqual((status, output), (0, self.run_log() + CONVERTED))
        self.assertEqual(self.folder.get("MAP.H"), b"#define AB\t7\r\n")
        self.assertEqual(self.folder.names(), ["MAP.H", "app.chm"])


class FilesThatMayNotBeWritten(ToolTest):
    """Files that the run opens for writing and may not: each is Access denied before anything
    of the map is written, and the pair stays. The tool runs as a user whose files the system
    holds to their modes and share modes, which Wine run by root does not."""
    runs_in = staticmethod(user_session)

    def test_each_is_access_denied_and_the_pair_kept(self):
        run_cases(self, [
            # what, the case, on which builds it exists: native, Windows
            # 7-Zip writes the pair into the run folder; the other program meets it there.
            ("an input that may not be written",
             lambda: self.denied(other=(f"{RUN_FOLDER}\\#IVB", "read-only")), WINDOWS_ONLY),
            ("an input that another program holds open for writing",
             self.held_in_run_folder, WINDOWS_ONLY),
            ("a MAP.H that another program holds open for writing",
             lambda: self.denied(other=("MAP.H", "write")), WINDOWS_ONLY),
            ("a MAP.H that another program reads, letting no one write",
             lambda: self.denied(other=("MAP.H", "read")), WINDOWS_ONLY),
            ("a read-only MAP.H", lambda: self.denied(map_mode=0o444), BOTH),
            ("a folder named MAP.H", lambda: self.denied(map_mode=None), BOTH),
        ])

    @unittest.skipUnless(WINDOWS, "share modes are Windows'")
    def test_files_that_another_program_reads_letting_others_write_are_no_hindrance(self):
        """Another program that reads "#IVB" or MAP.H, letting others read, write and delete it:
        the run's own share modes let it read on, and the run converts."""
        # 7-Zip writes the pair into the run folder; the other program meets it there.
        for name in (f"{RUN_FOLDER}\\#IVB", "MAP.H"):
            with self.subTest(name):
                self.setUp()
                self.give_inputs(HEADER + record(1, 1), b"\0A\0")
                self.folder.put("MAP.H", b"old")
                with self.other_program(name, "read-sharing"):
                    status, output = self.folder.run("app.chm")
                self.assertEqual((status, output), (0, self.run_log() + CONVERTED))
                self.assertEqual(self.folder.get("MAP.H"), b"#define A\t1\r\n")

    def denied(self, other=None, map_mode=0o644):
        """A run whose MAP.H is an old one with this mode, or a folder for None; with `other`,
        the file and the way of another program while 7-Zip waits."""
        ivb, strings = HEADER + record(1, 1), b"\0A\0"
        self.give_inputs(ivb, strings)
        map_path = self.folder.path / "MAP.H"
        if map_mode is None:
            map_path.mkdir()
            self.session.own(map_path)
        else:
            self.folder.put("MAP.H", b"old")
            map_path.chmod(map_mode)
        with self.other_program(*other) if other else contextlib.nullcontext():
            status, output = self.folder.run("app.chm")
        self.assertEqual(status, FATAL)
        self.assert_fatal(output, ACCESS_DENIED, 0, self.run_log() + lines("execute main code..."))
        self.assertEqual([self.folder.get(name) for name in ("#IVB", "#STRINGS")], [ivb, strings])
        if map_mode is None:
            self.assertTrue(map_path.is_dir())
        else:
            self.assertEqual(self.folder.get("MAP.H"), b"old")

    def held_in_run_folder(self):
        """An input that another program holds open, letting no one delete it, cannot be taken
        from the run folder: Access denied before the conversion, with no pair in the folder.
        The run folder stays, as the system keeps it, for the next run to clear."""
        self.give_inputs(HEADER + record(1, 1), b"\0A\0")
        self.folder.put("MAP.H", b"old")
        with self.other_program(f"{RUN_FOLDER}\\#STRINGS", "write"):
            status, output = self.folder.run("app.chm")
        self.assertEqual(status, FATAL)
        self.assert_fatal(output, ACCESS_DENIED, 3, self.run_log())
        self.assertEqual(self.folder.names(), [RUN_FOLDER, "MAP.H", "app.chm"])
        self.assertEqual(self.folder.get("MAP.H"), b"old")
        self.assertEqual(self.folder.run("app.chm"), (0, self.run_log() + CONVERTED))
        self.assertEqual(self.folder.names(), ["MAP.H", "app.chm"])

    @contextlib.contextmanager
    def other_program(self, name, way):
        """Another program that, once 7-Zip has extracted the pair and while it waits, opens the
        named file of the folder or makes it read-only (tests/tools/other_program.cpp); what it
        opened stays open until the context ends."""
        run = start_program(self.session.program(TOOLS / "other_program.exe"), [name, way],
                            self.folder.path, stdin=subprocess.PIPE, runs_as=self.session)
        try:
            self.assertEqual(run.stdout.readline(), b"ready\n")
            yield
        finally:
            said, _ = run.communicate(timeout=60)  # ends its standard input
        self.assertEqual((said, run.returncode), (b"done\n", 0))


@unittest.skipIf(WINDOWS, "POSIX only: Windows keeps writers out by share modes, and has no "
                          "FIFOs or folder links of this kind")
class ForeignFiles(ToolTest):
    def test_inputs_that_are_not_as_7zip_left_them_are_access_denied(self):
        # A line without a name is 12 bytes: 2^18 of them fill whole blocks, one more starts a
        # partial block.
        many = HEADER + record(1, 1) * ((1 << 18) + 1)
        cases = [
            # what, what 7-Zip leaves, what changes while the run opens MAP.H, its inputs open
            # and nothing of them read, the files' sizes afterwards, whether the conversion got
            # to its end. A change is found before the map's last, partial block goes out: the
            # map is the whole blocks of what the run read.
            ("#STRINGS emptied", (many, b"\0A\0"),
             lambda: os.truncate(self.folder.path / "#STRINGS", 0),
             {"#IVB": len(many), "#STRINGS": 0, "MAP.H": 12 * (1 << 18)}, True),
            ("#IVB cut to 100 records", (many, b"\0A\0"),
             lambda: os.truncate(self.folder.path / "#IVB", len(HEADER) + 8 * 100),
             {"#IVB": len(HEADER) + 8 * 100, "#STRINGS": 3, "MAP.H": 5 * 256}, True),
            ("#IVB a FIFO", (None, b"\0A\0"), None, {"#STRINGS": 3}, False),
            ("MAP.H a FIFO", (HEADER + record(1, 1), b"\0A\0"), None,
             {"#IVB": 12, "#STRINGS": 3}, False),
        ]
        for what, (ivb, strings), change, sizes, to_the_end in cases:
            with self.subTest(what):
                if change is not None and os.geteuid() != 0:
                    self.skipTest("holding the run in its open of MAP.H needs root")
                self.setUp()
                self.give_inputs(ivb, strings)
                if ivb is None:
                    os.mkfifo(self.seven_zip.folder / "IVB.src")
                if what == "MAP.H a FIFO":
                    os.mkfifo(self.folder.path / "MAP.H")
                before = self.run_log() + lines("execute main code...")
                if change is None:
                    run = start_program(TOOL, ["app.chm"], self.folder.path)
                    self.assertEqual(read_exactly(run, len(before)), before)
                else:
                    with OpenHeld(self.folder.path, "MAP.H") as opening:
                        run = start_program(TOOL, ["app.chm"], self.folder.path)
                        opening.wait()
                        self.assertEqual(read_exactly(run, len(before)), before)
                        change()
                output = before + run.communicate(timeout=60)[0]
                ending = lines("all done! cleanup...") if to_the_end else b""
                self.assert_fatal(output, ACCESS_DENIED, 0, before + ending)
                self.assertEqual(run.returncode, FATAL)
                for name, size in sizes.items():
                    self.assertEqual(os.path.getsize(self.folder.path / name), size, name)
                if ivb is None:
                    self.assertTrue(Path(self.folder.path / "#IVB").is_fifo())
                self.assertEqual(self.folder.exists("MAP.H"), what != "#IVB a FIFO")

    def test_a_registry_file_that_is_a_fifo_is_skipped(self):
        self.registry.set(hklm=[text_value("Path", self.seven_zip.path)])
        fifo = self.registry.folder / "HKEY_CURRENT_USER.reg"
        os.mkfifo(fifo)
        self.addCleanup(fifo.unlink)
        self.give_inputs(HEADER + record(7, 1), b"\0AB\0")
        status, output = self.folder.run("app.chm")
        self.assertEqual((status, output), (0, self.run_log() + CONVERTED))

    def test_a_help_file_reached_through_a_folder_link_and_dotdot(self):
        root = self.folder.path
        (root / "sub").mkdir()
        (root / "elsewhere" / "deep").mkdir(parents=True)
        (root / "sub" / "link").symlink_to(root / "elsewhere" / "deep", target_is_directory=True)
        for folder, name in ((root / "sub", b"DECOY"), (root / "elsewhere", b"REAL")):
            (folder / "a.chm").write_bytes(b"ITSF")
            extracts(folder / "a.chm", HEADER + record(5, 1), b"\0" + name + b"\0")
        argument = "sub/link/../a.chm"

        status, output = self.folder.run(argument)

        here = native_path(root)
        found = native_path(root / "elsewhere" / "a.chm")
        self.assertEqual(output, self.located() + lines(
            "param1 found...",
            f"Current work directory is {here}",
            f"{argument} -> {here}/sub/a.chm",
            f"i go to {found} now...",
            f'i wiil execute this cmdline: "{self.seven_zip.dir}7z.exe"e -y "{found}" '
            "#IVB #STRINGS") + CONVERTED)
        self.assertEqual(status, 0)
        self.assertEqual((root / "elsewhere" / "MAP.H").read_bytes(), b"#define REAL\t5\r\n")
        self.assertFalse((root / "sub" / "MAP.H").exists())


@unittest.skipIf(WINDOWS or sanitized(), "a limit on the native tool's address space, which the "
                                         "address checks need plenty of")
class MemoryAtStartUp(ToolTest):
    def test_memory_that_runs_out_is_reported_whenever_the_tool_runs(self):
        self.give_inputs(HEADER + record(7, 1), b"\0AB\0")
        seen = set()
        for kib in range(2000, 12000, 20):
            def limit(size=kib * 1024):
                resource.setrlimit(resource.RLIMIT_AS, (size, size))

            result = subprocess.run([str(TOOL), "app.chm"], cwd=self.folder.path,
                                    env=session().env, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, preexec_fn=limit, timeout=20,
                                    check=False)
            with self.subTest(kib=kib):
                if result.returncode == 127:  # the system could not load the program at all
                    self.assertEqual((result.stdout, bool(result.stderr)), (b"", True))
                    continue
                # The tool, which carries its C++ runtime, may get as far as starting 7-Zip,
                # which then fails under the same limit, to load or to run, and says so on the
                # standard error it shares with the tool; the tool then ends as 7-Zip failed.
                if result.returncode == EXTRACTION_FAILED:
                    self.assertTrue(result.stdout.endswith(NOT_FOUND), result.stdout)
                else:
                    self.assertEqual(result.stderr, b"")
                report = result.stdout.decode("latin-1")
                if result.returncode == 203:  # before start-up was done: the short report
                    self.assertRegex(report, r"\ARuntime error 203 at \$([0-9A-F]{8})\r\n"
                                             r"  \$\1\r\n(  \$[0-9A-F]{8}\r\n){0,9}\r\n\Z")
                elif result.returncode == FATAL:
                    self.assertIn("\r\nEOutOfMemory : Out of memory\r\n", report)
                else:
                    self.assertIn(result.returncode, (0, EXTRACTION_FAILED))
                seen.add(result.returncode)
        self.assertIn(203, seen)
        self.assertIn(0, seen)


if __name__ == "__main__":
    unittest.main()
