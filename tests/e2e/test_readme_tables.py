"""The README's troubleshooting and exit-status tables, read from README.md: every row is a case
that makes its situation, runs the tool and checks the log lines and the status that the row
quotes, so that no row can drift from the tool.

What a cell quotes: each `text` is a piece of the log, in which "…" stands for any text within
the line; "no `text`" is a piece that the log must not hold; "`text` (on Windows `other`)" gives
the Windows tool's piece after the native one. A `name` of one of the run's files is a file that
the run leaves in the help file's folder."""

import os
import re
import resource
import select
import shutil
import signal
import subprocess
import time
import unittest
from pathlib import Path

from harness import (BOTH, CHMCMD, CONTEXTS, EXAMPLE, EXTRACTION_FAILED, HEADER, NATIVE_ONLY,
                     ROOT, SEPARATOR, SYSTEM_7Z, WINDOWS, ToolTest, compile_help, native_path,
                     record, run_program, sanitized, session, start_program, text_value,
                     topic_numbers, unprivileged_session, user_session, deep_folder)

README = (ROOT / "README.md").read_text()
INPUTS = (HEADER + record(7, 1), b"\0AB\0")
RUN_FILES = ("MAP.H", "#IVB", "#STRINGS")
# The 7-Zip that the tool under test runs on real help files.
REAL_7Z = os.environ.get("HLPMAP_WINDOWS_7Z") if WINDOWS else SYSTEM_7Z


def table(heading):
    """The rows of the table in the README's section of that heading, each a list of its cells."""
    section = README.split(f"\n## {heading}\n", 1)[1].split("\n## ", 1)[0]
    rows = [line for line in section.splitlines() if line.startswith("| ")]
    # The heading row, then the row of dashes.
    return [[cell.strip() for cell in re.split(r" \| ", row.strip("| "))] for row in rows[1:]]


def quoted(cell):
    """What a cell quotes: the pieces of the log that it shows, those it says are not there, and
    the run's files that it names."""
    alternatives = r"`([^`]+)` \(on Windows `([^`]+)`\)"
    cell = re.sub(alternatives, lambda m: f"`{m.group(2 if WINDOWS else 1)}`", cell)
    shown, absent, files = [], [], []
    for no, text in re.findall(r"(\b[Nn]o )?`([^`]+)`", cell):
        if text in RUN_FILES:
            files.append(text)
        else:
            (absent if no else shown).append(text)
    return shown, absent, files


def statuses(cell):
    """The status a POSIX parent sees, and the Windows status in brackets, which a POSIX parent
    sees in its low 8 bits."""
    match = re.fullmatch(r"(\d+)(?: \((-\d+)\))?", cell)
    assert match, cell
    posix = int(match.group(1))
    windows = int(match.group(2) or posix)
    assert windows % 256 == posix, cell
    return posix


def holds(log, piece):
    """Whether a line of the log holds the piece, "…" standing for any text within the line."""
    pattern = ".*".join(re.escape(part) for part in piece.split("…"))
    return any(re.search(pattern, line) for line in log.decode("latin-1").splitlines())


class Tables(ToolTest):
    def assert_quoted(self, cell, log, folder):
        shown, absent, files = quoted(cell)
        for piece in shown:
            self.assertTrue(holds(log, piece), f"no line holds {piece!r}:\n{log!r}")
        for piece in absent:
            self.assertFalse(holds(log, piece), f"a line holds {piece!r}:\n{log!r}")
        for name in files:
            self.assertTrue((folder / name).exists(), name)

    def run_rows(self, rows, cases, belongs, check):
        """Runs each case that exists on this build against its row, the one row to which
        `belongs` says that the case's key belongs; every row has a case. A case runs in the
        session that its `runs_in` names, the tests' own by default."""
        for row in rows:
            self.assertTrue([key for key, _, _ in cases if belongs(row, key)],
                            f"a row without a case: {row}")
        for key, case, (on_native, on_windows) in cases:
            found = [row for row in rows if belongs(row, key)]
            self.assertEqual(len(found), 1, f"the rows of {key!r}: {found}")
            if not (on_windows if WINDOWS else on_native):
                continue
            with self.subTest(key):
                self.runs_in = getattr(case, "runs_in", session)
                self.setUp()
                check(found[0], *case())

    def real_7zip(self):
        """Registers the real 7-Zip under HKEY_LOCAL_MACHINE."""
        if not REAL_7Z:
            self.skipTest("needs the real 7-Zip (HLPMAP_WINDOWS_7Z for the Windows tool)")
        folder = self.folder.path / "7-Zip real"
        folder.mkdir()
        (folder / "7z.exe").symlink_to(REAL_7Z)
        self.registry.set(hklm=[text_value("Path", native_path(folder))])
        self.addCleanup(self.registry.set, hklm=[text_value("Path", self.seven_zip.path)])

    def tool(self, argument, folder=None, **options):
        """Runs the tool on the argument in the folder; returns the status, the log and the
        folder."""
        folder = folder or self.folder.path
        status, log = run_program(self.session.tool, [argument], folder, runs_as=self.session,
                                  **options)
        return status, log, folder

    # The troubleshooting table's cases.

    def not_registered(self):
        self.registry.set()
        self.give_inputs(*INPUTS)
        return self.tool("app.chm")

    def per_user_key_naming_another_folder(self):
        other = self.folder.path / "other 7-Zip"
        other.mkdir()
        self.registry.set(hklm=[text_value("Path", self.seven_zip.path)],
                          hkcu=[text_value("Path", native_path(other))])
        self.give_inputs(*INPUTS)
        status, log, folder = self.tool("app.chm")
        self.assertIn(f'i wiil execute this cmdline: "{native_path(other)}{SEPARATOR}7z.exe"'
                      .encode("latin-1"), log)
        self.assertNotIn(self.seven_zip.dir.encode("latin-1"), log)
        return status, log, folder

    def registered_folder_without_7zip(self):
        empty = self.folder.path / "empty"
        empty.mkdir()
        for roots in ({"hklm": [text_value("Path", native_path(empty))]},
                      {"hkcu": [text_value("Path", native_path(empty))]}):
            self.registry.set(**roots)
            status, log, folder = self.tool("app.chm")
            self.assertEqual(status, EXTRACTION_FAILED)
        return status, log, folder

    def not_a_help_file(self):
        self.real_7zip()
        self.folder.put("app.chm", b"this is not a help file\n")
        return self.tool("app.chm")

    def help_file_without_a_map(self):
        if not CHMCMD:
            self.skipTest("needs chmcmd")
        self.real_7zip()
        help_folder = self.folder.path / "help"
        help_folder.mkdir()
        for topic in EXAMPLE.glob("*.htm"):
            shutil.copy(topic, help_folder)
        project = (EXAMPLE / "sample.hhp").read_text()
        (help_folder / "plain.hhp").write_text(project[:project.index("[ALIAS]")])
        compile_help(help_folder, "plain.hhp")
        return self.tool("sample.chm", help_folder)

    def usage(self):
        """No argument, no such file, and a help file in a folder that the user may not enter.
        On Windows a help file in a folder named with a trailing dot is no such file too: Windows
        drops the dot and looks in a folder "f", which is not there."""
        (self.folder.path / "f.").mkdir()
        (self.folder.path / "f." / "app.chm").write_bytes(b"ITSF")
        for arguments in ([], ["missing.chm"]) + (([f"f.{SEPARATOR}app.chm"],) if WINDOWS else ()):
            status, log = run_program(self.session.tool, arguments, self.folder.path,
                                      runs_as=self.session)
            self.assertEqual(status, 255, log)
        closed = self.folder.path / "closed"
        closed.mkdir()
        (closed / "app.chm").write_bytes(b"ITSF")
        self.session.own(closed, closed / "app.chm")
        closed.chmod(0)
        return self.tool(f"closed{SEPARATOR}app.chm")
    usage.runs_in = unprivileged_session

    def read_only_map(self):
        self.give_inputs(*INPUTS)
        self.folder.put("MAP.H", b"old")
        (self.folder.path / "MAP.H").chmod(0o444)
        return self.tool("app.chm")
    read_only_map.runs_in = user_session

    def undeletable_pair(self):
        self.give_inputs(*INPUTS)
        self.folder.put("#IVB", INPUTS[0])
        ivb = self.folder.path / "#IVB"
        if WINDOWS:
            ivb.chmod(0o444)  # the read-only attribute, which keeps even root from deleting it
        elif os.geteuid() == 0:
            subprocess.run(["chattr", "+i", ivb], check=True)  # root deletes all but this
            self.addCleanup(subprocess.run, ["chattr", "-i", ivb], check=False)
        else:
            self.skipTest("an undeletable file of a user who may write the folder needs root")
        return self.tool("app.chm")

    def help_file_named_like_a_run_file(self):
        self.folder.put("MAP.H", b"ITSF")
        return self.tool("MAP.H")

    def users_run_folder(self):
        self.give_inputs(*INPUTS)
        (self.folder.path / "#HLPMAP").mkdir()
        return self.tool("app.chm")

    def log_sent_into_map_h(self):
        self.give_inputs(*INPUTS)
        with open(self.folder.path / "MAP.H", "wb") as log:
            status, _, folder = self.tool("app.chm", stdout=log)
        return status, self.folder.get("MAP.H"), folder

    def folder_not_entered(self):
        self.give_inputs(*INPUTS)
        if WINDOWS:
            for name in ("con", "f "):
                (self.folder.path / name).mkdir()
                (self.folder.path / name / "app.chm").write_bytes(b"ITSF")
                status, log, folder = self.tool(f"{name}{SEPARATOR}app.chm")
                self.assertEqual(status, EXTRACTION_FAILED, name)
            return status, log, folder
        # A folder deeper than the system's path limit, which the run starts in.
        deep = deep_folder(self, self.folder.path)
        with open(os.open("app.chm", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=deep), "wb") as chm:
            chm.write(b"ITSF")
        return self.tool("app.chm", start_in=deep)

    def another_run_in_the_folder(self):
        """A second run while the first one's 7-Zip waits, for ever, between the two files: it
        logs up to the line that enters the folder and waits without a word until the first one
        ends."""
        self.give_inputs(*INPUTS, pause_ms=3600_000)
        first = start_program(self.session.tool, ["app.chm"], self.folder.path,
                              runs_as=self.session)
        # Cleanups run last first: the 7-Zip goes before the wait for the run.
        self.addCleanup(first.communicate, timeout=60)
        self.addCleanup(self.end_7zip)
        deadline = time.monotonic() + 60
        while not self.folder.exists("#HLPMAP/#IVB"):
            self.assertLess(time.monotonic(), deadline, "the first run's 7-Zip extracted nothing")
            self.assertIsNone(first.poll())
            time.sleep(0.01)
        # The first 7-Zip has read its pause; the second one's is none.
        self.give_inputs(*INPUTS)
        second = start_program(self.session.tool, ["app.chm"], self.folder.path,
                               runs_as=self.session)
        self.addCleanup(second.communicate, timeout=60)
        log = self.run_log().split(b"i wiil execute")[0]
        waited = b""
        while len(waited) < len(log):
            more = second.stdout.read(len(log) - len(waited))
            self.assertTrue(more, waited)
            waited += more
        self.assertEqual(waited, log)
        self.assertEqual(select.select([second.stdout], [], [], 1)[0], [])
        self.assertIsNone(second.poll())
        self.assertIsNone(first.poll())
        self.assertEqual(self.end_7zip(), 1)
        first.communicate(timeout=60)
        self.assertEqual(first.returncode, EXTRACTION_FAILED)
        rest, _ = second.communicate(timeout=60)
        self.assertEqual(self.folder.get("MAP.H"), b"#define AB\t7\r\n")
        return second.returncode, waited + rest, self.folder.path

    def end_7zip(self):
        """Ends the stand-in 7-Zip where it runs; returns how many ran. Wine shows a Windows
        program's command line, with its Windows path first, as the process's own."""
        program = (self.seven_zip.dir + "7z.exe").encode("latin-1")
        ended = 0
        for process in Path("/proc").iterdir():
            try:
                if (process / "cmdline").read_bytes().startswith(program):
                    os.kill(int(process.name), signal.SIGKILL)
                    ended += 1
            except (OSError, ValueError):  # not a process, or one that ended meanwhile
                continue
        return ended

    def chmcmd_help_file(self):
        if not CHMCMD:
            self.skipTest("needs chmcmd")
        self.real_7zip()
        help_folder = self.folder.path / "help"
        shutil.copytree(EXAMPLE, help_folder)
        compile_help(help_folder, "sample.hhp")
        status, log, folder = self.tool("sample.chm", help_folder)
        written = (help_folder / "MAP.H").read_bytes()
        self.assertEqual(topic_numbers(written), CONTEXTS)
        for line in written.split(b"\r\n")[:-1]:
            self.assertTrue(line.startswith(f"#define {help_folder}/".encode()), line)
        return status, log, folder

    def test_each_troubleshooting_row(self):
        rows = table("Troubleshooting")
        self.assertEqual(len(rows[0]), 4)

        def check(row, status, log, folder):
            self.assertEqual(status, statuses(row[1]), log)
            self.assert_quoted(row[0], log, folder)

        cases = [
            # a phrase of the row's cause, the case, on which builds it can be made
            ("is not registered", self.not_registered, BOTH),
            ("The per-user key decides", self.per_user_key_naming_another_folder, BOTH),
            ("holds no `7z.exe`", self.registered_folder_without_7zip, BOTH),
            ("not a compiled help file", self.not_a_help_file, BOTH),
            ("no context map", self.help_file_without_a_map, BOTH),
            ("exactly one argument", self.usage, BOTH),
            ("is read-only", self.read_only_map, BOTH),
            ("cannot be deleted", self.undeletable_pair, BOTH),
            ("the help file is named", self.help_file_named_like_a_run_file, BOTH),
            ("is not the tool's", self.users_run_folder, BOTH),
            ("The log was sent into `MAP.H`", self.log_sent_into_map_h, BOTH),
            ("cannot enter the help file's folder", self.folder_not_entered, BOTH),
            ("Another run", self.another_run_in_the_folder, BOTH),
            ("stores topic paths", self.chmcmd_help_file, BOTH),
        ]
        self.run_rows(rows, cases, lambda row, phrase: phrase in row[2], check)

    # The exit-status table's cases.

    def converted(self):
        self.give_inputs(*INPUTS)
        return self.tool("app.chm")

    def no_context_table(self):
        return self.tool("app.chm")

    def ended_by_an_error(self):
        self.folder.put("#IVB", b"ITSF")
        status, log, folder = self.tool("#IVB")
        self.assertIn(b"An unhandled exception occurred at $", log)
        return status, log, folder

    def memory_at_start_up(self):
        """The address space limited until the tool runs out of memory before its set-up."""
        if sanitized():
            self.skipTest("the address checks need more address space than any small limit")
        self.give_inputs(*INPUTS)
        for kib in range(2000, 12000, 20):
            def limit(size=kib * 1024):
                resource.setrlimit(resource.RLIMIT_AS, (size, size))

            status, log, folder = self.tool("app.chm", inherited=limit)
            if status == 203:
                self.assertTrue(log.startswith(b"Runtime error 203 at $"), log)
                return status, log, folder
        self.fail("no limit gave 203")

    def test_each_exit_status_row(self):
        rows = table("Exit status")
        self.assertEqual(len(rows[0]), 3)

        def check(row, status, log, folder):
            self.assertEqual(int(row[0]) % 256, int(row[1]))
            self.assertEqual(status, int(row[1]), log)
            self.assert_quoted(row[2], log, folder)

        self.run_rows(rows, [
            # the row's POSIX status, the case, on which builds it can be made
            ("0", self.converted, BOTH),
            ("255", lambda: self.tool("missing.chm"), BOTH),
            ("254", self.no_context_table, BOTH),
            ("217", self.ended_by_an_error, BOTH),
            ("203", self.memory_at_start_up, NATIVE_ONLY),
        ], lambda row, status: row[1] == status, check)


if __name__ == "__main__":
    unittest.main()
