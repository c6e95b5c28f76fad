"""However a run starts, it converts the named help file or nothing, runs the registered 7-Zip or
nothing, and never touches the help file: a start folder that the system cannot name, names that
the ANSI code page spells and names that it cannot spell, a drive-relative argument, a long 7-Zip
folder, a help file named like the files the run makes, signal settings and standard streams left
by the parent, and an archive that is no help file."""

import fcntl
import os
import shutil
import signal
import subprocess
import unittest
import zipfile
from pathlib import Path

from harness import (BOTH, CONVERTED, EXE, EXTRACTION_FAILED, FATAL, FIND_CU, FIND_LM, FOUND_LM,
                     HEADER, NATIVE_ONLY, NOT_FOUND, RUN_FOLDER, SEPARATOR, SYSTEM_7Z, TOOL, TOOLS,
                     USAGE, USAGE_LOG, WINDOWS, WINDOWS_ONLY, ToolTest, cut, extraction_log, lines,
                     located, native_path, record, run_cases, run_program, session,
                     start_program, text_value)

INPUTS = (HEADER + record(7, 1), b"\0AB\0")
MAP = b"#define AB\t7\r\n"
# What a look-alike of the help file, or of 7-Zip, would give instead.
DECOY_INPUTS = (HEADER + record(9, 1), b"\0DECOY\0")
ACCESS_DENIED = "EInOutError : Access denied"
# The Windows error of a name that the ANSI code page cannot spell (ERROR_NO_UNICODE_TRANSLATION).
NOT_SPELLED = "Exception : Unknown Run-Time error : 1113"
# The 7-Zip that the tool under test runs on real archives.
REAL_7Z = os.environ.get("HLPMAP_WINDOWS_7Z") if WINDOWS else SYSTEM_7Z
# A name that the ANSI code page of Wine's English locale (1252) cannot spell, and the name that
# the system's best fit makes of it.
UNSPELLABLE = "start\u03a9"
BEST_FIT = "startO"
# A name that it spells in one byte, 0xE9.
SPELLED = "caf\u00e9"
# fcntl's command that sets the size of a pipe (Linux).
F_SETPIPE_SZ = 1031
# A Windows program that starts the tool as some parents do (tests/tools/parent.cpp).
PARENT = TOOLS / "parent.exe"


def extracts(chm, ivb, strings):
    """What the stand-in 7z.exe extracts from this help file."""
    Path(f"{chm}.IVB.src").write_bytes(ivb)
    Path(f"{chm}.STRINGS.src").write_bytes(strings)


def help_file(folder, inputs):
    """A help file app.chm in the folder, made as needed, from which the stand-in extracts these
    inputs."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "app.chm").write_bytes(b"ITSF")
    extracts(folder / "app.chm", *inputs)
    return folder / "app.chm"


def contents(folder):
    """Every file below the folder, with its bytes."""
    return {path: path.read_bytes() for path in Path(folder).rglob("*") if path.is_file()}


class OddStarts(ToolTest):
    def test_a_run_converts_the_named_help_file_or_nothing(self):
        both, native, windows = BOTH, NATIVE_ONLY, WINDOWS_ONLY
        cases = [
            # what, the case, on which builds it exists: native, Windows
            ("a relative argument in a start folder that was unmounted",
             self.unmounted_start_folder, native),
            ("a relative argument in a start folder that the code page cannot spell",
             self.unspellable_start_folder, windows),
            ("an argument that the code page cannot spell", self.unspellable_argument, windows),
            ("a registered Path that the code page cannot spell", self.unspellable_path, windows),
            ("a help file and a 7-Zip in folders that the code page spells", self.spelled_names,
             windows),
            ("a drive-relative argument with a relative Path", self.drive_relative, windows),
            ("a drive-relative argument on the start folder's drive", self.drive_relative_here,
             windows),
            ("a drive-relative argument whose drive's folder is gone", self.drive_folder_gone,
             windows),
            ("a 7-Zip folder whose program ends past byte 255", self.long_7zip_folder, both),
            ("SIGCHLD ignored by the parent", self.signals_of_the_parent, native),
            # A Windows console or pipe handle has no such mode.
            ("a standard output left non-blocking, its reader slow", self.non_blocking_output,
             native),
            ("no standard error handle, and standard output a pipe", self.no_standard_error,
             windows),
            ("standard error closed", self.standard_error_closed, native),
            ("help files named like the files of the run", self.help_file_named_like_a_pair,
             both),
            ("help files named like the files of the run, where case does not count",
             self.help_file_named_like_a_pair_on_exfat, both),
            ("a help file named with trailing blanks or a dot", self.trailing_blanks_and_dots,
             windows),
            ("a log sent into a file of the run", self.log_sent_into_a_run_file, both),
            ("a log that another program links as MAP.H once 7-Zip has extracted",
             self.log_linked_as_the_map, both),
            ("a log sent into a run folder that a killed run left", self.log_in_a_left_run_folder,
             both),
            ("a ZIP archive named .chm", self.zip_named_chm, both),
        ]
        run_cases(self, cases)

    def stand_in_ran(self):
        return (self.seven_zip.folder / "record.txt").exists()

    def unmounted_start_folder(self):
        """A start folder that was unmounted: the system reaches names below it but cannot name
        it. The relative argument, taken from "/", would name a decoy in the test's folder."""
        if os.geteuid() != 0:
            self.skipTest("mounting needs root")
        mounted = self.folder.path / "mounted"
        mounted.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", mounted], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", mounted], check=False,
                        stderr=subprocess.DEVNULL)
        decoy = help_file(self.folder.path / "decoy", DECOY_INPUTS)
        argument = str(decoy.relative_to("/"))
        help_file((mounted / argument).parent, INPUTS)
        start_folder = os.open(mounted, os.O_RDONLY)
        self.addCleanup(os.close, start_folder)
        subprocess.run(["umount", "-l", mounted], check=True)
        before = contents(decoy.parent)

        status, output = run_program(TOOL, [argument], self.folder.path, start_in=start_folder)

        self.assertEqual(status, FATAL)
        self.assert_fatal(output, "EInOutError : File not found", callers=2,
                          before=self.located() + lines("param1 found...",
                                                        "Current work directory is "))
        self.assertEqual(contents(decoy.parent), before)
        # Only the help file's tree, which the test made there, whatever the temporary folder.
        self.assertEqual(sorted(os.listdir(start_folder)), [Path(argument).parts[0]])
        self.assertFalse(self.stand_in_ran())
        self.converts_by_its_full_path(decoy, start_in=start_folder)

    def converts_by_its_full_path(self, chm, cwd=None, start_in=None):
        """An absolute argument needs no start folder: the help file, one with the decoy's
        inputs, converts."""
        full_path = native_path(chm)
        status, output = run_program(TOOL, [full_path], cwd or self.folder.path,
                                     start_in=start_in)
        self.assertEqual(output, self.located() + extraction_log(
            full_path, "", full_path, self.seven_zip.dir) + CONVERTED)
        self.assertEqual(status, 0)
        self.assertEqual((chm.parent / "MAP.H").read_bytes(), b"#define DECOY\t9\r\n")

    def twin_folders(self):
        """A folder that the code page cannot spell, with a help file, and its best-fit twin with
        a decoy; returns both, with what the twin holds."""
        folder = help_file(self.folder.path / UNSPELLABLE, INPUTS).parent
        twin = help_file(self.folder.path / BEST_FIT, DECOY_INPUTS).parent
        return folder, twin, contents(twin)

    def unspellable_start_folder(self):
        folder, twin, in_twin = self.twin_folders()

        status, output = self.folder.run("app.chm", cwd=folder)

        self.assertEqual(status, FATAL)
        self.assert_fatal(output, NOT_SPELLED, callers=2, before=self.located() + lines(
            "param1 found...", "Current work directory is "))
        self.assertEqual(contents(twin), in_twin)
        self.assertEqual(sorted(os.listdir(folder)), ["app.chm", "app.chm.IVB.src",
                                                      "app.chm.STRINGS.src"])
        self.assertFalse(self.stand_in_ran())
        self.converts_by_its_full_path(twin / "app.chm", cwd=folder)

    def unspellable_argument(self):
        folder, twin, in_twin = self.twin_folders()

        status, output = self.folder.run(f"{UNSPELLABLE}{SEPARATOR}app.chm")

        self.assertEqual((status, output), (USAGE, self.located() + USAGE_LOG))
        self.assertEqual(contents(twin), in_twin)
        self.assertFalse(self.stand_in_ran())

    def unspellable_path(self):
        """A 7-Zip registered in a folder that the code page cannot spell, beside its best-fit
        twin, which holds a 7-Zip of its own."""
        registered = self.folder.path / UNSPELLABLE
        twin = self.folder.path / BEST_FIT
        for folder in (registered, twin):
            folder.mkdir()
            shutil.copy(TOOLS / f"standin_7z{EXE}", folder / "7z.exe")
        self.registry.set(hklm=[text_value("Path", native_path(registered))], unicode=True)
        self.addCleanup(self.registry.set, hklm=[text_value("Path", self.seven_zip.path)])
        extracts(self.folder.path / "app.chm", *INPUTS)

        status, output = self.folder.run("app.chm")

        self.assertEqual(status, FATAL)
        self.assert_fatal(output, 'ERegistryException : Failed to get data for value "Path"',
                          callers=2, before=lines(FIND_LM))
        self.assertFalse((twin / "record.txt").exists())
        self.assertFalse((registered / "record.txt").exists())
        self.assertEqual(self.folder.names(), ["app.chm", "app.chm.IVB.src", "app.chm.STRINGS.src",
                                               BEST_FIT, UNSPELLABLE])

    def spelled_names(self):
        """A help file named in the code page, in a folder so named, run there by a 7-Zip
        registered in a folder so named: all found, run and logged byte for byte."""
        seven_zip = self.folder.path / f"7-Zip {SPELLED}"
        seven_zip.mkdir()
        shutil.copy(TOOLS / f"standin_7z{EXE}", seven_zip / "7z.exe")
        self.registry.set(hklm=[text_value("Path", native_path(seven_zip))], unicode=True)
        self.addCleanup(self.registry.set, hklm=[text_value("Path", self.seven_zip.path)])
        argument = f"{SPELLED}.chm"
        folder = self.folder.path / SPELLED
        folder.mkdir()
        (folder / argument).write_bytes(b"ITSF")
        extracts(folder / argument, *INPUTS)
        start = native_path(folder)
        seven_zip_dir = native_path(seven_zip) + SEPARATOR

        status, output = self.folder.run(argument, cwd=folder)

        self.assertEqual(output, located(seven_zip_dir) + extraction_log(
            argument, start, start + SEPARATOR + argument, seven_zip_dir) + CONVERTED)
        self.assertIn(b"\xe9", output)
        self.assertEqual(status, 0)
        self.assertEqual((folder / "MAP.H").read_bytes(), MAP)
        self.assertEqual(sorted(os.listdir(folder)), ["MAP.H", argument, f"{argument}.IVB.src",
                                                      f"{argument}.STRINGS.src"])
        # 7-Zip ran in that folder, on that help file.
        work_dir, started = (seven_zip / "record.txt").read_bytes().split(b"\n")[:2]
        self.assertEqual(work_dir, start.encode("latin-1"))
        self.assertTrue(started.endswith(f' "{start}{SEPARATOR}{argument}" #IVB #STRINGS'
                                         .encode("latin-1")), started)

    def drive_relative(self):
        """"C:app.chm" names the help file in drive C's own folder, its root here. The run starts
        in a folder that the code page cannot spell, so a relative "Path", which is taken from
        there, runs nothing: not the 7-Zip of that name on drive C."""
        drive_c = Path(session().env["WINEPREFIX"]) / "drive_c"
        decoy_7zip = drive_c / "tools"
        decoy_7zip.mkdir()
        self.addCleanup(shutil.rmtree, decoy_7zip)
        shutil.copy(TOOLS / f"standin_7z{EXE}", decoy_7zip / "7z.exe")
        for name in ("app.chm", "app.chm.IVB.src", "app.chm.STRINGS.src"):
            self.addCleanup((drive_c / name).unlink, missing_ok=True)
        chm = help_file(drive_c, INPUTS)
        start = self.folder.path / UNSPELLABLE
        start.mkdir()
        self.registry.set(hklm=[text_value("Path", "tools")])
        self.addCleanup(self.registry.set, hklm=[text_value("Path", self.seven_zip.path)])
        in_tools = contents(decoy_7zip)

        status, output = self.folder.run("C:app.chm", cwd=start)

        self.assertEqual(output, lines(FIND_LM, FOUND_LM, FIND_CU) + extraction_log(
            "C:app.chm", "", "C:\\app.chm", "tools\\") + NOT_FOUND)
        self.assertEqual(status, EXTRACTION_FAILED)
        self.assertEqual(contents(decoy_7zip), in_tools)
        self.assertFalse((drive_c / "MAP.H").exists())
        self.assertEqual(chm.read_bytes(), b"ITSF")

    def drive_relative_here(self):
        """"Z:app.chm", run in a folder of drive Z, names the help file in that folder, which is
        the drive's own folder: not its root."""
        self.give_inputs(*INPUTS)
        start = native_path(self.folder.path)

        status, output = self.folder.run("Z:app.chm")

        self.assertEqual(output, self.located() + extraction_log(
            "Z:app.chm", start, start + SEPARATOR + "app.chm", self.seven_zip.dir) + CONVERTED)
        self.assertEqual(status, 0)
        self.assertEqual(self.folder.get("MAP.H"), MAP)

    def drive_folder_gone(self):
        """A drive-relative argument that climbs out of the own folder of drive C that the parent
        left, which is gone, or lies in a folder that is gone: the system finds the help file in
        the drive's root, and the run takes the root for that folder, as the rule says."""
        drive_c = Path(session().env["WINEPREFIX"]) / "drive_c"
        for name in ("app.chm", "app.chm.IVB.src", "app.chm.STRINGS.src", "MAP.H"):
            self.addCleanup((drive_c / name).unlink, missing_ok=True)
        help_file(drive_c, INPUTS)
        start = native_path(self.folder.path)
        for drive_folder, argument in (("C:\\gone", "C:..\\app.chm"),
                                       ("C:\\gone\\sub", "C:..\\..\\app.chm")):
            with self.subTest(drive_folder=drive_folder):
                (drive_c / "MAP.H").unlink(missing_ok=True)

                status, output = run_program(PARENT, [f"drive:C:{drive_folder}", native_path(TOOL),
                                                      argument], self.folder.path)

                self.assertEqual(output, self.located() + extraction_log(
                    argument, start, "C:\\app.chm", self.seven_zip.dir) + CONVERTED)
                self.assertEqual(status, 0)
                self.assertEqual((drive_c / "MAP.H").read_bytes(), MAP)

    def long_7zip_folder(self):
        """A 7-Zip folder whose path, with its separator, has 253 bytes (251 under Wine, within
        the path limit of Windows): the program's path ends past byte 255. Natively a decoy
        named by the first 255 bytes, "7z", stands beside it."""
        start = native_path(self.folder.path)
        length = 251 if WINDOWS else 253
        name = "7" * (length - len(start + SEPARATOR + SEPARATOR))
        folder = self.folder.path / name
        folder.mkdir()
        shutil.copy(TOOLS / f"standin_7z{EXE}", folder / "7z.exe")
        seven_zip_dir = start + SEPARATOR + name + SEPARATOR
        self.assertEqual(len(seven_zip_dir), length)
        if not WINDOWS:
            decoy = folder / "7z"
            decoy.write_text("#!/bin/sh\nprintf '\\0\\0\\0\\0\\11\\0\\0\\0\\1\\0\\0\\0' >'#IVB'\n"
                             "printf '\\0DECOY\\0' >'#STRINGS'\ntouch decoy-ran\n")
            decoy.chmod(0o755)
        self.registry.set(hklm=[text_value("Path", start + SEPARATOR + name)])
        self.addCleanup(self.registry.set, hklm=[text_value("Path", self.seven_zip.path)])
        extracts(self.folder.path / "app.chm", *INPUTS)

        status, output = self.folder.run("app.chm")

        self.assertEqual(output, lines(FIND_LM, FOUND_LM, FIND_CU,
                                       cut(f"From registry: 7z.exe located in {seven_zip_dir}"
                                           "7z.exe"))
                         + extraction_log("app.chm", start, start + SEPARATOR + "app.chm",
                                          seven_zip_dir) + CONVERTED)
        self.assertEqual(status, 0)
        self.assertEqual(self.folder.get("MAP.H"), MAP)
        self.assertTrue((folder / "record.txt").exists())
        self.assertFalse(self.folder.exists("decoy-ran"))

    def signals_of_the_parent(self):
        """A parent that leaves SIGCHLD and SIGPIPE ignored and SIGUSR1 blocked: the run still
        waits for its 7-Zip, which starts with every signal at its default and none blocked."""
        def ignoring():
            signal.signal(signal.SIGCHLD, signal.SIG_IGN)
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})
        self.give_inputs(*INPUTS)

        status, output = run_program(TOOL, ["app.chm"], self.folder.path, inherited=ignoring)

        self.assertEqual((status, output), (0, self.run_log() + CONVERTED))
        self.assertEqual(self.folder.get("MAP.H"), MAP)
        signals = dict(line.split(":\t") for line in
                       (self.seven_zip.folder / "signals.txt").read_text().splitlines())
        self.assertEqual(int(signals["SigBlk"], 16), 0)
        # The standard signals, 1 to 31 (the C library keeps some above them for itself).
        self.assertEqual(int(signals["SigIgn"], 16) & ((1 << 31) - 1), 0)

    def non_blocking_output(self):
        """A standard output that another program left non-blocking (O_NONBLOCK is shared by all
        who write into the pipe): a pipe that is full when the run starts, as another program's
        output fills it, and a reader that takes a moment to begin. Each write that the pipe
        cannot take waits until it can: the log and the map are those of any run."""
        self.give_inputs(*INPUTS)
        reader, writer = os.pipe()
        with open(reader, "rb") as pipe:
            fcntl.fcntl(writer, F_SETPIPE_SZ, 4096)
            os.set_blocking(writer, False)
            earlier = b""
            try:
                while True:
                    earlier += b"." * os.write(writer, b".")
            except BlockingIOError:
                pass
            try:
                run = start_program(TOOL, ["app.chm"], self.folder.path, stdout=writer)
            finally:
                os.close(writer)
            try:
                run.wait(timeout=1)
            except subprocess.TimeoutExpired:
                pass  # waiting for the reader, as it should
            output = pipe.read()
        run.wait(timeout=60)

        self.assertEqual(output, earlier + self.run_log() + CONVERTED)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(self.folder.get("MAP.H"), MAP)

    def no_standard_error(self):
        """A parent that gives the tool no standard error handle at all (null), and a pipe for its
        standard output: neither is a file that the log could write into, and the run converts."""
        self.give_inputs(*INPUTS)

        status, output = run_program(PARENT, ["no-error", native_path(TOOL), "app.chm"],
                                     self.folder.path)

        self.assertEqual((status, output), (0, self.run_log() + CONVERTED))
        self.assertEqual(self.folder.get("MAP.H"), MAP)

    def standard_error_closed(self):
        """A parent that closed the tool's standard error: a closed stream writes nowhere, and the
        run converts."""
        self.give_inputs(*INPUTS)

        status, output = run_program(TOOL, ["app.chm"], self.folder.path,
                                     inherited=lambda: os.close(2))

        self.assertEqual((status, output), (0, self.run_log() + CONVERTED))
        self.assertEqual(self.folder.get("MAP.H"), MAP)

    def help_file_named_like_a_pair(self):
        """The help file under the name of a file that the run removes or writes: refused before
        anything is removed or started, every file as it was."""
        # In any case: a file system that compares names without regard to case leads "MAP.H"
        # to "map.h", and may give each spelling an identity of its own (exFAT through FUSE).
        names = [(name, None) for name in ("#IVB", "#STRINGS", "MAP.H", "#ivb", "#Strings",
                                           "map.h", "Map.H")]
        # Each of the run's files as a link to the help file, symbolic or hard: Wine follows the
        # one and gives the file index of the other.
        names += [("app.chm", (name, kind)) for name in ("#IVB", "#STRINGS", "MAP.H")
                  for kind in ("symbolic", "hard")]
        for argument, link in names:
            with self.subTest(argument=argument, link=link):
                self.setUp()
                self.give_inputs(*INPUTS)
                if argument == "#ivb":
                    # A pair left by a run that failed: under Wine, once it is gone, "#IVB"
                    # leads to the help file.
                    self.folder.put("#IVB", b"LEFT")
                if link is None:
                    (self.folder.path / "app.chm").rename(self.folder.path / argument)
                elif link[1] == "symbolic":
                    (self.folder.path / link[0]).symlink_to("app.chm")
                else:
                    os.link(self.folder.path / "app.chm", self.folder.path / link[0])
                before = contents(self.folder.path)

                status, output = self.folder.run(argument)

                self.assertEqual(status, FATAL)
                self.assert_fatal(output, ACCESS_DENIED, callers=2,
                                  before=self.run_log(argument))
                self.assertEqual(contents(self.folder.path), before)
                self.assertFalse(self.stand_in_ran())

    def exfat_folder(self):
        """A folder on an exFAT file system, mounted through FUSE, which compares names without
        regard to case and gives each spelling of a name an inode of its own."""
        if os.geteuid() != 0 or not shutil.which("mount.exfat-fuse") or not shutil.which(
                "mkfs.exfat") or not os.path.exists("/dev/fuse"):
            self.skipTest("needs root, /dev/fuse, exfat-fuse and exfatprogs")
        image = self.folder.path.parent / (self.folder.path.name + ".exfat")
        self.addCleanup(image.unlink)
        subprocess.run(["truncate", "-s", "16M", image], check=True)
        subprocess.run(["mkfs.exfat", image], check=True, stdout=subprocess.DEVNULL)
        device = subprocess.run(["losetup", "-f", "--show", image], check=True,
                                stdout=subprocess.PIPE, text=True).stdout.strip()
        self.addCleanup(subprocess.run, ["losetup", "-d", device], check=True)
        mounted = self.folder.path / "exfat"
        mounted.mkdir()
        subprocess.run(["mount.exfat-fuse", device, mounted], check=True,
                       stderr=subprocess.DEVNULL)
        self.addCleanup(subprocess.run, ["umount", mounted], check=True)
        self.assertNotEqual(os.stat(mounted).st_dev, os.stat(self.folder.path).st_dev)
        return mounted

    def help_file_named_like_a_pair_on_exfat(self):
        """On exFAT, "map.h" is the file that "MAP.H" names, by another inode: the help file under
        a name of the run's files in another case is refused by its name. One named otherwise
        converts there."""
        folder = self.exfat_folder()
        start = native_path(folder)
        for argument in ("map.h", "Map.H", "#ivb", "#Strings", "app.chm"):
            with self.subTest(argument=argument):
                help_file(folder, INPUTS).rename(folder / argument)
                before = contents(folder)

                status, output = self.folder.run(argument, cwd=folder)

                log = self.located() + extraction_log(argument, start,
                                                      start + SEPARATOR + argument,
                                                      self.seven_zip.dir)
                if argument == "app.chm":
                    self.assertEqual((status, output), (0, log + CONVERTED))
                    self.assertEqual((folder / "MAP.H").read_bytes(), MAP)
                else:
                    self.assertEqual(status, FATAL)
                    self.assert_fatal(output, ACCESS_DENIED, callers=2, before=log)
                    self.assertEqual(contents(folder), before)
                    self.assertFalse(self.stand_in_ran())
                for path in folder.iterdir():
                    path.unlink()

    def log_sent_into_a_run_file(self):
        """Standard output or error sent into the map, one of the pair or the help file (as a
        make rule that expects the map on standard output does): the log would be mixed into the
        map, or removed with the pair. Refused before anything is removed or started, every file
        as the shell left it. A log sent into the help file ends the run before its first line,
        which would change the help file: nothing is written."""
        earlier_map = b"#define EARLIER\t1\r\n"
        for stream, name, mode in (("output", "MAP.H", "wb"), ("output", "MAP.H", "ab"),
                                   ("error", "MAP.H", "ab"), ("output", "app.chm", "ab"),
                                   ("output", "app.chm", "r+b"), ("error", "app.chm", "ab"),
                                   ("output", "#IVB", "wb"), ("error", "#STRINGS", "wb")):
            with self.subTest(stream=stream, name=name, mode=mode):
                self.setUp()
                self.give_inputs(*INPUTS)
                self.folder.put("MAP.H", earlier_map)
                with open(self.folder.path / name, mode) as log:
                    before = contents(self.folder.path)
                    status, output = self.run_with_log(stream, log)

                self.assertEqual(status, FATAL)
                after = contents(self.folder.path)
                logged = self.folder.path / name
                if (stream, name) == ("output", "app.chm"):
                    self.assertEqual(after, before)
                    continue
                if stream == "output":
                    self.assertTrue(after[logged].startswith(before[logged]))
                    output = after[logged][len(before[logged]):]
                    after[logged] = before[logged]
                self.assert_fatal(output, ACCESS_DENIED, callers=2, before=self.run_log())
                self.assertEqual(after, before)
                self.assertFalse(self.stand_in_ran())

    def log_in_a_left_run_folder(self):
        """A log sent into a file inside a run folder that a killed run left, with its mark. The
        next run clears that folder before 7-Zip starts, and would delete the log with it. The
        clearing stops at the log with Access denied: the log, the mark and the help file stay,
        and 7-Zip never runs."""
        earlier = b"earlier lines\r\n"
        for stream in ("output", "error"):
            with self.subTest(stream=stream):
                self.setUp()
                self.give_inputs(*INPUTS)
                left = self.folder.path / RUN_FOLDER
                left.mkdir()
                (left / "#RUN").write_bytes(b"")
                (left / "log").write_bytes(earlier)
                help_before = self.folder.get("app.chm")
                with open(left / "log", "ab") as log:
                    status, output = self.run_with_log(stream, log)

                self.assertEqual(status, FATAL)
                logged = (left / "log").read_bytes()
                if stream == "output":
                    self.assertTrue(logged.startswith(earlier), logged)
                    output = logged[len(earlier):]
                else:
                    self.assertEqual(logged, earlier)
                self.assert_fatal(output, ACCESS_DENIED, callers=2, before=self.run_log())
                self.assertEqual(sorted(os.listdir(left)), ["#RUN", "log"])
                self.assertEqual(self.folder.get("app.chm"), help_before)
                self.assertFalse(self.stand_in_ran())

    def run_with_log(self, stream, log):
        """Runs the tool with the standard stream "output" or "error" sent into the open file
        `log`; returns the status and standard output, empty where the log took it."""
        if stream == "output":
            return run_program(TOOL, ["app.chm"], self.folder.path, stdout=log)[0], b""
        return run_program(TOOL, ["app.chm"], self.folder.path, stderr=log)

    def log_linked_as_the_map(self):
        """A log sent into a file that another program makes MAP.H, by a hard link, once 7-Zip
        has extracted: after the run looked at where its log goes. Emptying MAP.H would empty the
        log, and the map would be mixed into it. The opening of MAP.H refuses it, the log whole
        and the pair kept."""
        earlier = b"earlier lines\r\n"
        for stream in ("output", "error"):
            with self.subTest(stream=stream):
                self.setUp()
                self.give_inputs(*INPUTS, link=("log", "MAP.H"))
                self.folder.put("log", earlier)
                with open(self.folder.path / "log", "ab") as log:
                    status, output = self.run_with_log(stream, log)

                self.assertEqual(status, FATAL)
                self.assertTrue((self.folder.path / "MAP.H").samefile(self.folder.path / "log"))
                logged = self.folder.get("log")
                if stream == "output":
                    self.assertTrue(logged.startswith(earlier), logged)
                    output = logged[len(earlier):]
                else:
                    self.assertEqual(logged, earlier)
                self.assert_fatal(output, ACCESS_DENIED, callers=0,
                                  before=self.run_log() + lines("execute main code..."))
                self.assertEqual([self.folder.get(name) for name in ("#IVB", "#STRINGS")],
                                 list(INPUTS))
                self.assertEqual(self.folder.names(),
                                 ["#IVB", "#STRINGS", "MAP.H", "app.chm", "log"])

    def trailing_blanks_and_dots(self):
        """Windows drops a name's trailing blanks and dots: "app.chm  " and "app.chm." are checked
        as app.chm, which converts, and not the file of that name beside it, which 7-Zip would
        open if it were handed the name as it stands."""
        for argument in ("app.chm  ", "app.chm."):
            with self.subTest(argument=argument):
                self.setUp()
                help_file(self.folder.path, INPUTS)
                extracts(self.folder.path / argument, *DECOY_INPUTS)
                (self.folder.path / argument).write_bytes(b"ITSF")
                start = native_path(self.folder.path)
                full_path = start + SEPARATOR + "app.chm"

                status, output = self.folder.run(argument)

                self.assertEqual(output, self.located() + lines(
                    "param1 found...", f"Current work directory is {start}",
                    f"{argument} -> {start}{SEPARATOR}{argument}", f"i go to {full_path} now...",
                    f'i wiil execute this cmdline: "{self.seven_zip.dir}7z.exe"'
                    f'e -y "{full_path}" #IVB #STRINGS') + CONVERTED)
                self.assertEqual(status, 0)
                self.assertEqual(self.folder.get("MAP.H"), MAP)
                self.assertEqual(self.folder.get(argument), b"ITSF")
        # A folder named with a trailing blank, beside one named without it: Windows would enter
        # the other folder, so the run enters none.
        with self.subTest(argument="f /app.chm"):
            self.setUp()
            help_file(self.folder.path / "f ", INPUTS)
            help_file(self.folder.path / "f", DECOY_INPUTS)
            (self.folder.path / "f" / "MAP.H").write_bytes(b"USER")
            before = contents(self.folder.path)

            status, output = self.folder.run(f"f {SEPARATOR}app.chm")

            folder = native_path(self.folder.path) + SEPARATOR + "f "
            self.assertTrue(
                output.endswith(lines(f"FAIL: Cannot change work directory to {folder}")), output)
            self.assertEqual(status, EXTRACTION_FAILED)
            self.assertEqual(contents(self.folder.path), before)
            self.assertFalse(self.stand_in_ran())

    def zip_named_chm(self):
        """A ZIP archive that holds files named "#IVB" and "#STRINGS", under a help file's name:
        7-Zip opens it as a help file only, and that fails."""
        if not REAL_7Z:
            self.skipTest("needs the real 7-Zip (HLPMAP_WINDOWS_7Z for the Windows tool)")
        seven_zip = self.folder.path.parent / (self.folder.path.name + "-7-Zip")
        seven_zip.mkdir()
        self.addCleanup(shutil.rmtree, seven_zip)
        (seven_zip / "7z.exe").symlink_to(REAL_7Z)
        self.registry.set(hklm=[text_value("Path", native_path(seven_zip))])
        self.addCleanup(self.registry.set, hklm=[text_value("Path", self.seven_zip.path)])
        with zipfile.ZipFile(self.folder.path / "app.chm", "w") as archive:
            archive.writestr("#IVB", INPUTS[0])
            archive.writestr("#STRINGS", INPUTS[1])

        status, output = self.folder.run("app.chm")

        seven_zip_dir = native_path(seven_zip) + SEPARATOR
        start = native_path(self.folder.path)
        self.assertTrue(output.startswith(located(seven_zip_dir) + extraction_log(
            "app.chm", start, start + SEPARATOR + "app.chm", seven_zip_dir)), output)
        self.assertTrue(output.endswith(NOT_FOUND), output)
        self.assertEqual(status, EXTRACTION_FAILED)
        self.assertEqual(self.folder.names(), ["app.chm"])


if __name__ == "__main__":
    unittest.main()
