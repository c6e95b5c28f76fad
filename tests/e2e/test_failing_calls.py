"""Every system call of a whole run fails in turn, and the run keeps its promises. The tool with a
failing call (tests/tools/failing_calls) runs once cleanly, which lists the calls that a run makes;
then once for each call and each way in which that call can fail, the N-th call failing. The
stand-in 7-Zip extracts the pair of the sample help project, and a pair whose names take several
batches of reads. On POSIX the sample runs once more with a standard output that would block at
every write (HLPMAP_FULL_OUTPUT), so that each write of the log waits for it."""

import os
import re
import signal
import subprocess
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness import (CHMCMD, EXAMPLE, EXE, EXTRACTION_FAILED, FATAL, SYSTEM_7Z, TOOLS, USAGE,
                     WINDOWS, Folder, RunsTest, command, compile_help, native_path, record,
                     session, text_value)

from test_whole_extraction import running  # noqa: E402

PROGRAM = TOOLS / f"failing_calls{EXE}"

# The ways in which each call can fail (failing_calls.h): every call with the generic I/O error
# and, on POSIX, interrupted by a signal; a write also at a full disk, short, and succeeding with
# nothing moved; a read short.
WRITES = {"write", "writeFile"}
READS = {"read", "pread", "readFile"}


def ways(call):
    result = ["error"] if WINDOWS else ["error", "interrupted"]
    if call in WRITES:
        result += ["full", "short", "nothing"]
    if call in READS:
        result += ["short"]
    return result


# Where the start folder lies: a run starts in a folder of that name.
START_FOLDER = "start"


def each(calls, why):
    """Table entries: each of the calls, for the one reason."""
    return {call: why for call in calls}


# A call is named by the entry and what it acts on (the last segment of the name that the report
# gives, tests/tools/failing_calls/failing_calls.h); None stands for whatever it acts on. A failed
# call ends the run (the fatal report, -2 or the usage line), unless it is named here.
#
# Where the behaviour has a fallback, the run goes on, or ends, with a log that may leave the
# clean run's: the calls, and why.
FALLBACKS = {
    # The 7-Zip that the registry names is logged as located only where it is seen to be there;
    # whether it starts decides the run.
    **each([("fstatat", "7z.exe"), ("getFileAttributesA", "7z.exe")],
           "a 7-Zip that cannot be looked at is not logged as located"),
    # A start folder that cannot be named, or spelled, is logged blank; an absolute argument needs
    # none.
    **each([("getcwd", None), ("getCurrentDirectoryW", None)],
           "the start folder cannot be named: its line is blank"),
    **each([("wideCharToMultiByte", f"{START_FOLDER} (size)"),
            ("wideCharToMultiByte", START_FOLDER)],
           "the start folder cannot be spelled: its line is blank"),
    # An unreadable registry file counts as no key, as a Windows key that cannot be opened.
    **each([(call, f"{root}.reg") for call in ("open", "fstat", "read")
            for root in ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER")],
           "the registry file cannot be read: no key"),
    ("regOpenKeyExA", None): "a key that cannot be opened for reading counts as absent",
    ("regQueryValueExW", "Path (size)"): "a value whose type and size cannot be queried is absent",
    # Without a standard output, nothing of the log or the report can be shown.
    ("getStdHandle", None): "no standard output: nothing is shown",
}

# Calls whose failure the run does not feel: the system does not fail them as the tool makes them,
# their failure loses nothing, or the run goes another way to the same end. A run in which one
# fails gives the clean run's status, log and map.
HARMLESS = {
    # The names are read with pread where the ring cannot be had, or once it failed.
    **each([("ringInit", None), ("ringProbeRead", None)],
           "without the ring each name is one pread, with the same bytes"),
    **each([("ringSubmitAndWait", None), ("ringWait", None)],
           "a ring that fails is closed, and each name is one pread, with the same bytes"),
    ("setThreadStackGuarantee", None): "the room it keeps serves only the report of a stack "
                                       "overflow",
    ("addVectoredExceptionHandler", None): "the handler serves only the report of an exception "
                                           "that the runtime resumes",
    ("signal", None): "the system refuses a setting only for a signal that it does not know",
    **each([("sigaction", None), ("sigaltstack", None), ("getrlimit", None), ("sigpending", None)],
           "the system refuses none of them as they are made"),
    ("regCloseKey", None): "a key opened for reading: its close loses nothing",
    ("setConsoleCtrlHandler", None): "without the tool's handler a cancel ends the run as the "
                                     "system ends it",
    # The close of a descriptor or handle that bytes went out through is named "NAME, written":
    # it ends the run.
    **each([("close", name) for name in ("HKEY_LOCAL_MACHINE.reg", "HKEY_CURRENT_USER.reg",
                                         "#IVB", "#STRINGS", "#RUN")] +
           [("closeHandle", name) for name in (".", "app.chm", "#IVB", "#STRINGS", "MAP.H",
                                               "#RUN", "#HLPMAP")],
           "nothing was written through it: its close loses nothing"),
    ("closeHandle", "createProcessA"): "the handles of a 7-Zip that has ended: their close "
                                       "changes nothing of it",
    ("closeHandle", "createJobObjectA"): "the job of a 7-Zip that has ended, which ends with the "
                                         "run where its close fails",
}


# The calls that take the run folder away. Where one fails, the run ends with the fatal report and
# the run folder stays, holding no more than what a run puts there, for the next run to clear.
RUN_FOLDER_REMOVAL = {call: "the run folder cannot go, and keeps its mark for the next run" for call in
                      # The POSIX removal meets only the mark, because the pair has moved out.
                      # Its calls on "#IVB" and "#STRINGS" are the looks and removals of the pair.
                      [(name, subject) for name in ("fstatat", "unlinkat", "openat")
                       for subject in ("#HLPMAP", "#RUN")] +
                      [(name, subject) for name in ("getFileAttributesW", "deleteFileW",
                                                    "removeDirectoryW", "createFileW")
                       for subject in ("#HLPMAP", "#RUN", "#IVB", "#STRINGS")] +
                      [(name, None) for name in ("fdopendir", "readdir", "fstat",
                                                 "getFileInformationByHandle", "findFirstFileW",
                                                 "findNextFileW")] +
                      [("multiByteToWideChar", subject) for subject in ("#HLPMAP", "#HLPMAP (size)",
                                                                        "#RUN", "#RUN (size)")] +
                      # A close that fails here leaves the mark open, and Windows deletes no file
                      # that is open.
                      [("closeHandle", "#RUN"), ("closeHandle", "#HLPMAP")]}
RUN_FOLDER_FILES = ["#IVB", "#RUN", "#STRINGS"]


def reason(table, call):
    """Why the table lets the call fail, or None: the entry for what it acts on, or for any."""
    name, subject = call
    return table.get((name, subject), table.get((name, None)))


# An interrupted call is made again and changes nothing, but for these calls: each ends the run
# with the status named, and why.
INTERRUPTED_ENDINGS = {
    ("spawn", None): (EXTRACTION_FAILED, "a start that fails with EINTR may fail so each time it "
                                         "is made: it is made once, and 7-Zip could not be "
                                         "started"),
}


FATAL_REPORT = re.compile(rb"An unhandled exception occurred at \$([0-9A-F]{8}) :\r\n"
                          rb"[A-Za-z]+ : [^\r\n]*\r\n"
                          rb"  \$\1\r\n"
                          rb"(?:  \$[0-9A-F]{8}\r\n)*"
                          rb"\r\n")
NOT_FOUND_ENDING = re.compile(rb"#IVB or #STRINGS files is not found\.\.\.\r\n$")
CANNOT_CHANGE_ENDING = re.compile(rb"FAIL: Cannot change work directory to [^\r\n]*\r\n$")
USAGE_ENDING = re.compile(rb"Usage: hlpmap filename\.chm\r\n$")
EARLIER_MAP = b"#define EARLIER\t1\r\n"


def pair_of(records):
    """A pair of so many records, each naming a name of its own."""
    ivb = b"\0\0\0\0"
    strings = b"\0"
    for number in range(records):
        ivb += record(number, len(strings))
        strings += f"topic_{number}".encode() + b"\0"
    return ivb, strings


def sample_pair():
    """The pair of the sample help project, compiled with chmcmd and extracted with 7-Zip."""
    folder = Folder()
    try:
        help_folder = folder.path / "help"
        subprocess.run(["cp", "-r", str(EXAMPLE), str(help_folder)], check=True)
        compile_help(help_folder, "sample.hhp")
        subprocess.run([SYSTEM_7Z, "e", "-y", "sample.chm", "#IVB", "#STRINGS"], cwd=help_folder,
                       check=True, stdout=subprocess.DEVNULL)
        return (help_folder / "#IVB").read_bytes(), (help_folder / "#STRINGS").read_bytes()
    finally:
        folder.remove()


def summary(run):
    """What a run left: its status, its log and the help file's folder."""
    return run.status, run.log, run.files


def call_of(line):
    """A call of the report, as (entry, what it acts on): the last segment of the name."""
    name, _, subject = line.partition("\t")
    return name, re.split(r"[/\\]", subject)[-1]


class Run:
    """One run of the tool with a failing call, in a folder of its own: the help file and its
    pair's sources in help/, an earlier MAP.H there, and the run started in start/."""

    def __init__(self, pair, schedule, full_output=False):
        self.folder = Folder()
        self.help = self.folder.path / "help"
        self.start = self.folder.path / START_FOLDER
        self.help.mkdir()
        self.start.mkdir()
        self.sources = {"app.chm": b"ITSF", "app.chm.IVB.src": pair[0],
                        "app.chm.STRINGS.src": pair[1]}
        for name, data in self.sources.items():
            (self.help / name).write_bytes(data)
        (self.help / "MAP.H").write_bytes(EARLIER_MAP)
        env = dict(session().env, HLPMAP_FAILING_CALL=schedule)
        if full_output:
            env["HLPMAP_FULL_OUTPUT"] = "1"
        errors = Path(self.folder.path / "errors")
        with errors.open("wb") as error_file:
            result = subprocess.run(command(PROGRAM, [native_path(self.help / "app.chm")]),
                                    cwd=self.start, env=env, stdout=subprocess.PIPE,
                                    stderr=error_file, timeout=120, check=False)
        self.status = result.returncode
        # The log as any run's: the folder's name in it differs from run to run.
        self.log = result.stdout.replace(native_path(self.folder.path).encode(), b"<folder>")
        report = errors.read_bytes().decode("latin-1").replace("\r\n", "\n")
        calls = report.split("calls:\n", 1)
        self.calls = [call_of(line) for line in calls[1].split("\n")
                      if line and not line.startswith("failed: ")] if len(calls) == 2 else None
        failed = re.search(r"^failed: (\d+) (\w+) (\w+)$", report, re.MULTILINE)
        self.failed = failed.groups() if failed else None
        # A folder by the names in it.
        self.files = {path.name: sorted(os.listdir(path)) if path.is_dir() else path.read_bytes()
                      for path in self.help.iterdir()}
        self.start_names = sorted(path.name for path in self.start.iterdir())
        self.folder.remove()

    def pair(self):
        return self.files.get("#IVB"), self.files.get("#STRINGS")


@unittest.skipUnless(CHMCMD and SYSTEM_7Z, "needs chmcmd and 7z for the sample's pair")
class FailingCalls(RunsTest):
    def setUp(self):
        self.session = session()
        self.session.registry.set(hklm=[text_value("Path", self.session.seven_zip.path)])
        self.session.seven_zip.deliver(None, None)

    def test_each_call_of_a_run_fails_in_turn_and_the_run_keeps_its_promises(self):
        sample = sample_pair()
        # Names in three batches of up to 64 reads; on Windows each name is two calls. A Windows
        # console or pipe has no non-blocking mode.
        cases = [("the sample help project", sample, False),
                 ("a pair of 130 names", pair_of(130), False)]
        if not WINDOWS:
            cases.append(("the sample help project, standard output full at each write", sample,
                          True))
        for what, pair, full_output in cases:
            with self.subTest(what):
                self.check_every_failure(pair, full_output)

    def test_a_failed_wait_for_7zip_ends_it_and_the_run_at_once(self):
        """The wait for 7-Zip fails while 7-Zip takes its time between the two files: the run
        ends 7-Zip, which extracts no more, and takes the ending of a 7-Zip that failed, long
        before 7-Zip would have ended by itself."""
        pair = pair_of(1)
        clean = Run(pair, "0 error")
        wait = ("waitForMultipleObjects", "") if WINDOWS else ("sigwait", "")
        number = clean.calls.index(wait) + 1
        pause_s = 60
        self.session.seven_zip.deliver(None, None, pause_ms=pause_s * 1000)
        self.addCleanup(self.session.seven_zip.deliver, None, None)

        started = time.monotonic()
        run = Run(pair, f"{number} error")
        took = time.monotonic() - started

        self.assertLess(took, pause_s / 2, run.log)
        self.assertEqual(run.failed, (str(number), wait[0], "error"))
        self.assertEqual(run.status, EXTRACTION_FAILED, run.log)
        self.assertIsNotNone(NOT_FOUND_ENDING.search(run.log), run.log)
        self.assertEqual(run.pair(), (None, None))

    @unittest.skipIf(WINDOWS, "POSIX signals")
    def test_a_cancel_during_the_start_of_7zip_ends_it_and_the_run(self):
        """A SIGTERM that comes while 7-Zip starts, which takes its time once started: the run
        ends 7-Zip, removes what it made and ends by the signal, long before 7-Zip would end."""
        pair = pair_of(1)
        number = next(number for number, call in enumerate(Run(pair, "0 error").calls, 1)
                      if call[0] == "spawn")
        pause_s = 60
        self.session.seven_zip.deliver(*pair, pause_ms=pause_s * 1000)
        self.addCleanup(self.session.seven_zip.deliver, None, None)

        started = time.monotonic()
        run = Run(pair, f"{number} cancelled")
        took = time.monotonic() - started

        self.assertLess(took, pause_s / 2, run.log)
        self.assertEqual(run.status, -signal.SIGTERM, run.log)
        self.assertFalse(running(self.session.seven_zip.dir), "7-Zip outlived the run")
        self.assertEqual(sorted(run.files), ["MAP.H", "app.chm", "app.chm.IVB.src",
                                             "app.chm.STRINGS.src"])
        self.assertEqual(run.files["MAP.H"], EARLIER_MAP)

    def check_every_failure(self, pair, full_output):
        clean = Run(pair, "0 error", full_output)
        self.assertEqual(clean.status, 0, clean.log)
        self.assertIsNotNone(clean.calls)
        clean_map = clean.files["MAP.H"]
        if full_output:
            # Each write of the log met a full output and waited for it, and the run is any run.
            self.assertIn(("poll", "standard output"), clean.calls)
            plain = Run(pair, "0 error", False)
            self.assertEqual((clean.status, clean.log, clean_map),
                             (plain.status, plain.log, plain.files["MAP.H"]))
        self.assertEqual(clean.pair(), (None, None))
        calls = clean.calls
        # Where standard output stands for a full pipe, a write given no room waits for room
        # before it can move nothing: that way is the other passes'.
        schedules = [(number, call, way) for number, call in enumerate(calls, 1)
                     for way in ways(call[0]) if not (full_output and way == "nothing")]
        # A run under Wine mostly waits for the Wine server: more of them at once keep the two
        # cores busy.
        with ThreadPoolExecutor(max_workers=4 if WINDOWS else 2) as pool:
            runs = pool.map(lambda s: (s, Run(pair, f"{s[0]} {s[2]}", full_output)), schedules)
            full_disk = {}
            for (number, call, way), run in runs:
                with self.subTest(call=number, name=" ".join(call), way=way):
                    if way == "full":
                        full_disk[number] = run
                    if way == "nothing":
                        # A write that moves nothing is a full disk, wherever it writes.
                        self.assertEqual(summary(run), summary(full_disk[number]),
                                         f"call {number} ({' '.join(call)}) moving nothing")
                    else:
                        self.check_promises(run, clean, clean_map, pair, calls, number, way)
        print(f"{len(calls)} calls, {len(schedules)} runs with a failing call", flush=True)

    def check_promises(self, run, clean, clean_map, pair, calls, number, way):
        call = calls[number - 1]
        what = f"call {number} ({' '.join(call)}) failing as {way}"
        # It ended by itself, not by a signal, and within the bound (the timeout above).
        self.assertGreaterEqual(run.status, 0, what)
        # Nothing outside the help file's folder, and not the help file itself, changed.
        self.assertEqual(run.start_names, [], what)
        for name in ("app.chm", "app.chm.IVB.src", "app.chm.STRINGS.src"):
            self.assertEqual(run.files.get(name), run.sources[name], what)
        left = {"app.chm", "app.chm.IVB.src", "app.chm.STRINGS.src", "MAP.H", "#IVB", "#STRINGS"}
        if run.status == FATAL and run.failed and reason(RUN_FOLDER_REMOVAL, call):
            if "#HLPMAP" in run.files:
                # With its mark, by which the next run knows it for a run's.
                self.assertIn("#RUN", run.files["#HLPMAP"], what)
                self.assertLessEqual(set(run.files["#HLPMAP"]), set(RUN_FOLDER_FILES), what)
            left.add("#HLPMAP")
        self.assertLessEqual(set(run.files), left, what)
        interrupted_ending = reason(INTERRUPTED_ENDINGS, call)
        if way == "interrupted" and interrupted_ending and run.failed is not None:
            self.assertEqual(run.status, interrupted_ending[0], f"{what}\n{run.log!r}")
        elif run.failed is None or way == "interrupted" or way == "short":
            # A call that did not fail, an interrupted one and a short transfer change nothing.
            self.assertEqual((run.status, run.log), (clean.status, clean.log), what)
            self.assertEqual(run.files.get("MAP.H"), clean_map, what)
            self.assertEqual(run.pair(), (None, None), what)
            return
        fallback = reason(FALLBACKS, call)
        if run.status == 0:
            # A failed call that the run goes on after is one of the tables'.
            harmless = reason(HARMLESS, call)
            self.assertTrue(fallback or harmless,
                            f"{what}: the run ended 0, and neither FALLBACKS nor HARMLESS names "
                            f"the call\n{run.log!r}")
            if not fallback:
                self.assertEqual(run.log, clean.log, what)
            self.assertTrue(run.log.endswith(b"\r\nExiting program.\r\n"), f"{what}\n{run.log!r}")
            self.assertEqual(run.files.get("MAP.H"), clean_map, what)
            self.assertEqual(run.pair(), (None, None), what)
            return
        ending = self.ending(run, clean, what, fallback)
        the_map = run.files.get("MAP.H")
        if ending == FATAL:
            # The pair where 7-Zip left it, or not yet there; the earlier map, or whole blocks.
            ivb, strings = run.pair()
            self.assertIn(ivb, (None, pair[0]), what)
            self.assertIn(strings, (None, pair[1]), what)
            if (ivb is None) != (strings is None):
                # The pair's removal after the last line: what went stays gone.
                self.assertIn(b"\r\nExiting program.\r\n", run.log, what)
            self.assertTrue(the_map in (EARLIER_MAP, clean_map) or
                            (len(the_map) % 256 == 0 and clean_map.startswith(the_map)), what)
        elif ending == EXTRACTION_FAILED:
            self.assertEqual(run.pair(), (None, None), what)
            self.assertEqual(the_map, EARLIER_MAP, what)
        else:
            self.assertEqual(run.pair(), (None, None), what)
            self.assertEqual(the_map, EARLIER_MAP, what)

    def ending(self, run, clean, what, fallback):
        """Checks that the log is the clean run's up to a line end, then one ending that fits the
        status (or, with a fallback, only the ending); returns the status."""
        endings = {FATAL: [], EXTRACTION_FAILED: [NOT_FOUND_ENDING, CANNOT_CHANGE_ENDING],
                   USAGE: [USAGE_ENDING]}
        self.assertIn(run.status, endings, f"{what}: status {run.status}\n{run.log!r}")
        log = run.log
        if run.status == FATAL:
            match = None
            for match in FATAL_REPORT.finditer(log):
                pass
            if fallback and not log:
                return FATAL  # nothing could be shown
            self.assertIsNotNone(match, f"{what}: no report\n{log!r}")
            self.assertEqual(match.end(), len(log), f"{what}\n{log!r}")
            before = log[:match.start()]
        else:
            ending = next(filter(None, (e.search(log) for e in endings[run.status])), None)
            self.assertIsNotNone(ending, f"{what}\n{log!r}")
            before = log[:ending.start()]
        if not fallback:
            self.assertTrue(clean.log.startswith(before), f"{what}\n{log!r}")
            self.assertTrue(before == b"" or before.endswith(b"\r\n"), f"{what}\n{log!r}")
        return run.status


if __name__ == "__main__":
    unittest.main()
