"""Runs a built hlpmap as a user does: in a temporary folder, capturing standard output, the exit
status and every file left behind. HLPMAP_BUILD names the build tree and HLPMAP_FLAVOUR says
whether it is the native build or the Windows build, which runs under Wine."""

import atexit
import os
import pwd
import re
import resource
import shlex
import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("HLPMAP_BUILD", Path(__file__).resolve().parents[2] / "build/native"))
WINDOWS = os.environ.get("HLPMAP_FLAVOUR", "native") == "windows"
EXE = ".exe" if WINDOWS else ""
TOOL = BUILD / f"hlpmap{EXE}"
TOOLS = BUILD / "tests/tools"
EXAMPLE = ROOT / "examples/help"
# The system's 7-Zip as scripts/run registers it: 7zz, or 7z where there is none.
SYSTEM_7Z = shutil.which("7zz") or shutil.which("7z")
CHMCMD = shutil.which("chmcmd")
# The contexts of the sample help project in EXAMPLE, by topic file.
CONTEXTS = {"main.htm": 1001, "print.htm": 2, "settings.htm": 131172}


def sanitized():
    """Whether the build under test has the address checks, which reserve more address space
    than any small limit allows."""
    return "-fsanitize" in (BUILD / "CMakeCache.txt").read_text()


def project_version():
    """The project's version, as the build under test was configured with it."""
    cache = (BUILD / "CMakeCache.txt").read_text()
    return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache, re.MULTILINE).group(1)


# Exit statuses as a POSIX parent sees them (Wine passes on the low 8 bits too).
USAGE = 255
EXTRACTION_FAILED = 254
FATAL = 217


# Wine runs its programs without address-space randomization. Debian's wine64 loader is linked at
# 0x7d000000 and comes without Wine's preloader, which would keep the addresses that Windows
# programs need free; the kernel starts the loader's heap anywhere in the gigabyte above it, and
# where the heap covers 0x7ffe0000, Wine cannot map the shared user data there: the program ends
# at once, with status 1 and nothing on standard output ("failed to map the shared user data:
# c0000018" on Wine's err channel), about once in several thousand starts. Without randomization
# the heap starts right after the loader, 48 MB below that page, and every process that Wine
# starts for the program inherits the setting.
WINE = ["setarch", "-R", "wine"]


def command(program, arguments):
    return (WINE + [str(program)] if WINDOWS else [str(program)]) + list(arguments)


# The programs that the running test started: each run (a CompletedProcess or a Popen), the
# folder it ran in and the file that holds its standard error, for the test's failure messages.
_runs = []


def _described(run, cwd, errors):
    ended = "still running" if run.returncode is None else f"exit status {run.returncode}"
    if isinstance(run.stdout, bytes):
        ended += f", {len(run.stdout)} bytes on standard output"
    errors.seek(0)
    text = errors.read().decode("utf-8", "replace")
    return (f"{shlex.join(map(str, run.args))}\n  in {cwd}: {ended}; standard error: "
            + ("\n    " + text.rstrip("\n").replace("\n", "\n    ") if text else "empty"))


class RunsShown(AssertionError):
    """A failed check, followed by every program that the test started, with how it ended and
    what it wrote on standard error: under Wine, Wine's own messages, of the channels that
    HLPMAP_WINEDEBUG names (WINEDEBUG for every run under Wine: +process or err+all, say), or of
    none."""

    def __init__(self, message=""):
        super().__init__("\n".join([str(message), "Programs run by the test:"]
                                   + [_described(*run) for run in _runs]))


class RunsTest(unittest.TestCase):
    """A test whose failures show the programs it ran (RunsShown)."""
    failureException = RunsShown

    def run(self, result=None):
        try:
            return super().run(result)
        finally:
            for _, _, errors in _runs:
                errors.close()
            _runs.clear()


def start_program(program, arguments, cwd, stdout=subprocess.PIPE, env=None, runs_as=None,
                  stdin=None, inherited=None):
    """Starts a program of the build as `runs_as`, a session (the tests' own by default), runs
    its programs, in its environment or in `env`; returns its Popen, whose standard output is
    unbuffered, so that select sees what is still unread. Its standard error goes to a file, for
    the test's failure messages. With `inherited`, a function, the program inherits what that
    function sets up in its process before the program starts (signal settings, say)."""
    errors = tempfile.TemporaryFile()
    runs_as = runs_as or session()
    run = subprocess.Popen(command(program, arguments), cwd=cwd, env=env or runs_as.env,
                           bufsize=0, stdin=stdin, stdout=stdout, stderr=errors,
                           preexec_fn=inherited, **runs_as.user_ids())
    _runs.append((run, cwd, errors))
    return run


def limit_file_size(size):
    """Limits the size of the files that this process and its children write, as `ulimit -f`
    does. The native tool ignores SIGXFSZ, so that a write beyond the limit fails as on a full
    disk; Wine would end of that signal, which a Windows program cannot ignore, so it is ignored
    here for the Windows tool."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    if WINDOWS:
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)


def run_program(program, arguments, cwd, stdout=subprocess.PIPE, timeout=60, env=None,
                start_in=None, file_size_limit=None, inherited=None, stderr=None, runs_as=None):
    """Runs a program of the build as `runs_as`, a session (the tests' own by default), runs its
    programs, in its environment or in `env`; returns (status, standard output). Its standard
    error goes to a file, for the test's failure messages, or to `stderr`. With
    `start_in`, a folder open as a descriptor, it starts there (a folder that no path reaches, or
    one gone by the time it starts) in place of `cwd`. With `file_size_limit`, it runs under that
    limit (limit_file_size). With `inherited`, a function, the program inherits what that
    function sets up in its process before the program starts (signal settings, say)."""
    errors = tempfile.TemporaryFile()

    def prepare():
        if start_in is not None:
            os.fchdir(start_in)
        if file_size_limit is not None:
            limit_file_size(file_size_limit)
        if inherited is not None:
            inherited()

    prepared = {}
    if start_in is not None or file_size_limit is not None or inherited is not None:
        prepared["preexec_fn"] = prepare
    if start_in is not None:
        prepared["pass_fds"] = [start_in]
    runs_as = runs_as or session()
    result = subprocess.run(command(program, arguments), cwd=cwd, env=env or runs_as.env,
                            stdout=stdout, stderr=stderr or errors, timeout=timeout, check=False,
                            **prepared, **runs_as.user_ids())
    _runs.append((result, cwd, errors))
    return result.returncode, result.stdout


# The binary tools for the build under test's programs.
BINUTILS = "x86_64-w64-mingw32-" if WINDOWS else ""


def routine_at(program, offset):
    """The routine of a program of the build whose code holds the report offset, the offset from
    the address that the program is linked to load at (0 for a native program, which may load
    anywhere); where routines are inlined there, the one they are inlined into."""
    base = 0
    if WINDOWS:
        headers = subprocess.run([BINUTILS + "objdump", "-p", str(program)], capture_output=True,
                                 text=True, check=True).stdout
        base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)$", headers, re.MULTILINE).group(1), 16)
    # The routines inlined there, innermost first, each followed by its line.
    found = subprocess.run([BINUTILS + "addr2line", "-f", "-i", "-C", "-e", str(program),
                            hex(base + offset)], capture_output=True, text=True, check=True)
    return found.stdout.splitlines()[-2]


def native_path(path):
    """A path as the tool under test sees and logs it."""
    path = os.path.realpath(path)
    return "Z:" + path.replace("/", "\\") if WINDOWS else path


SEPARATOR = "\\" if WINDOWS else "/"


def _reg_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def text_value(name, text):
    """A registry file line that sets a string value."""
    return f"{_reg_text(name)}={_reg_text(text)}"


def hex_value(name, kind, data):
    """A registry file line that sets a value of the given type to exactly these bytes."""
    return f"{_reg_text(name)}=hex({kind:x}):" + ",".join(f"{b:02x}" for b in data)


ROOTS = ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER")


class Registry:
    """The "\\Software\\7-Zip" key under both roots: in registry files for the native tool, in
    Wine's registry for the Windows tool."""

    def __init__(self, folder, runs_as):
        self.folder = folder
        self.folder.mkdir()
        runs_as.own(self.folder)
        self.runs_as = runs_as
        self.state = None
        if not WINDOWS:
            runs_as.env["HLPMAP_REGISTRY"] = str(self.folder)

    def set(self, hklm=None, hkcu=None, unicode=False):
        """Each root gets no key (None) or a key with these value lines. Under Wine the lines are
        imported from a REGEDIT4 file, or with `unicode` from a UTF-16 file of the registry
        editor's version 5, whose text values may hold any character."""
        if self.state == (hklm, hkcu, unicode):
            return
        self.state = (hklm, hkcu, unicode)
        if WINDOWS:
            text = "".join(f"[-{root}\\Software\\7-Zip]\r\n" for root in ROOTS)
            for root, values in zip(ROOTS, (hklm, hkcu)):
                if values is not None:
                    text += f"[{root}\\Software\\7-Zip]\r\n" + "".join(v + "\r\n" for v in values)
            fixture = self.folder / "fixture.reg"
            if unicode:
                fixture.write_bytes(("\ufeffWindows Registry Editor Version 5.00\r\n"
                                     + text).encode("utf-16-le"))
            else:
                fixture.write_bytes(("REGEDIT4\r\n" + text).encode("utf-8"))
            status, _ = run_program("regedit", ["/S", native_path(fixture)], self.folder,
                                    stdout=subprocess.DEVNULL, runs_as=self.runs_as)
            if status != 0:
                raise RunsShown("regedit did not import the registry fixture")
            return
        for root, values in zip(ROOTS, (hklm, hkcu)):
            path = self.folder / f"{root}.reg"
            if values is None:
                path.unlink(missing_ok=True)
            else:
                path.write_bytes(("REGEDIT4\r\n\r\n" + f"[{root}\\Software\\7-Zip]\r\n" +
                                  "".join(v + "\r\n" for v in values)).encode("utf-8"))

    def put_file(self, root, data):
        """Replaces one root's registry file with these bytes (native tool only)."""
        assert not WINDOWS
        (self.folder / f"{root}.reg").write_bytes(data)
        self.state = None


# What the stand-in 7-Zip extracts as a folder, in place of a file.
A_FOLDER = object()


class SevenZip:
    """The stand-in 7z.exe, in a folder with a blank in its name."""

    def __init__(self, folder, runs_as):
        self.folder = folder
        self.folder.mkdir()
        shutil.copy(TOOLS / f"standin_7z{EXE}", self.folder / "7z.exe")
        runs_as.own(self.folder, self.folder / "7z.exe")
        self.path = native_path(self.folder)  # as registered, without a final separator
        self.dir = self.path + SEPARATOR       # as the tool holds it

    def deliver(self, ivb, strings, exit_code=0, pause_ms=0, link=None):
        """What the next run extracts: the two files, None for one that does not arrive, or
        A_FOLDER for a folder in its place; with a pause between the two. With `link`, (name,
        other name), it then makes the other name a hard link of the name, in its working
        directory."""
        for name, data in (("IVB.src", ivb), ("STRINGS.src", strings)):
            if (self.folder / name).is_dir():
                (self.folder / name).rmdir()
            (self.folder / name).unlink(missing_ok=True)
            if data is A_FOLDER:
                (self.folder / name).mkdir()
            elif data is not None:
                (self.folder / name).write_bytes(data)
        (self.folder / "exitcode.txt").write_text(str(exit_code))
        (self.folder / "pause.txt").write_text(str(pause_ms))
        (self.folder / "link.txt").unlink(missing_ok=True)
        if link is not None:
            (self.folder / "link.txt").write_text("".join(name + "\n" for name in link))
        (self.folder / "record.txt").unlink(missing_ok=True)

    def environment_digest(self):
        """The digest of the environment that the stand-in ran in (POSIX)."""
        return int((self.folder / "environment.txt").read_text())

    def recorded(self):
        """The working directory the stand-in ran in, and its command line (Windows) or its
        arguments (POSIX)."""
        record = (self.folder / "record.txt").read_bytes().decode("latin-1").split("\n")[:-1]
        return record[0], (record[1] if WINDOWS else record[1:])


def environment_digest(env):
    """The stand-in's digest of an environment (tests/tools/standin_7z.cpp)."""
    digest = 0xcbf29ce484222325
    for name, value in env.items():
        for byte in os.fsencode(f"{name}={value}") + b"\0":
            digest = ((digest ^ byte) * 0x100000001b3) % (1 << 64)
    return digest


def usable_by(user, folder):
    """Whether the user may make files in the folder: it may reach it, and write there."""
    ids = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []}
    return subprocess.run(["test", "-w", folder, "-a", "-x", folder], check=False,
                          **ids).returncode == 0


def temporary_base(user):
    """Where a folder of the user's own can be made: the temporary folder, or else the system's,
    /tmp (a user's own TMPDIR may be closed to others)."""
    for folder in (tempfile.gettempdir(), "/tmp"):
        if usable_by(user, folder):
            return folder
    raise RunsShown(f"no temporary folder that {user.pw_name} may write in")


class Session:
    """What the tests of one run share: a scratch folder, the environment the tools run in
    (under Wine with a prefix of its own), the registry and the stand-in 7z.exe. Made when a test
    first asks for it, removed when the run ends. With `user`, an entry of the password file, the
    programs run as that user, with a home folder and a temporary folder of their own, where the
    session's test folders are made too; the user owns the session's folders and copies of the
    programs (the build tree may be closed to it)."""

    def __init__(self, user=None):
        self.user = user
        self.scratch = Path(tempfile.mkdtemp(prefix="hlpmap-e2e-shared-",
                                             dir=temporary_base(user) if user else None))
        self.own(self.scratch)
        self.env = dict(os.environ)
        # Where the session's test folders are made: the temporary folder, or the user's own.
        self.temporary = None
        if user is not None:
            home = self.scratch / "home"
            self.temporary = self.scratch / "tmp"
            for folder in (home, self.temporary):
                folder.mkdir()
                self.own(folder)
            self.env.update(HOME=str(home), USER=user.pw_name, LOGNAME=user.pw_name,
                            TMPDIR=str(self.temporary))
        if WINDOWS:
            prefix = self.scratch / "wine"
            prefix.mkdir()
            self.own(prefix)
            # Wine takes the ANSI code page from the locale: with this one, Western European
            # (1252), in which the tests spell their names, whatever the machine's locale.
            self.env.update(WINEPREFIX=str(prefix), LC_ALL="C.UTF-8",
                            WINEDEBUG=os.environ.get("HLPMAP_WINEDEBUG", "-all"))
            # The prefix's wineserver runs for the whole session, until close() ends it. Left to
            # Wine, the first run would start it and it would quit whenever no program of the
            # prefix runs, as between any two runs of a test; the next run would then start a new
            # server, which boots the prefix anew (wineboot, services.exe, explorer.exe,
            # winedevice.exe and more) while the old one and its processes are still ending.
            subprocess.run(["wineserver", "-p"], env=self.env, check=True, **self.user_ids())
        self.registry = Registry(self.scratch / "registry", self)
        self.seven_zip = SevenZip(self.scratch / "7-Zip dir", self)
        self.tool = self.program(TOOL)

    def own(self, *paths):
        """Gives the session's user these files and folders."""
        if self.user is not None:
            for path in paths:
                os.chown(path, self.user.pw_uid, self.user.pw_gid)

    def user_ids(self):
        """What subprocess needs to run a program as the session's user."""
        if self.user is None:
            return {}
        return {"user": self.user.pw_uid, "group": self.user.pw_gid, "extra_groups": []}

    def program(self, path):
        """The program at `path` as the session runs it: a copy of its user's, or itself."""
        if self.user is None:
            return path
        programs = self.scratch / "programs"
        programs.mkdir(exist_ok=True)
        copy = programs / path.name
        shutil.copy(path, copy)
        self.own(programs, copy)
        return copy

    def close(self):
        if WINDOWS:
            subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL,
                           check=False, **self.user_ids())
        shutil.rmtree(self.scratch, ignore_errors=True)


_session = None
_user_session = None


def session():
    global _session
    if _session is None:
        _session = Session()
        atexit.register(_session.close)
    return _session


def unprivileged_session():
    """The session of a user whom the system holds to the modes of files and folders, on both
    builds: the tests' own where they do not run as root, else one of the user HLPMAP_WINE_USER
    names."""
    if os.geteuid() != 0:
        return session()
    return _test_user_session()


def _test_user_session():
    """The session of the user HLPMAP_WINE_USER names."""
    global _user_session
    if _user_session is None:
        name = os.environ.get("HLPMAP_WINE_USER")
        if not name:
            raise RunsShown("HLPMAP_WINE_USER names the user that the tests run as under root")
        try:
            user = pwd.getpwnam(name)
        except KeyError:
            raise RunsShown(f"no user {name}, whom the tests run as under root "
                            "(scripts/install-packages test makes it)") from None
        _user_session = Session(user)
        atexit.register(_user_session.close)
    return _user_session


def user_session():
    """The session of a user that is not root where Wine holds files to their modes and share
    modes (Wine run by root writes read-only files): the unprivileged session under Wine, the
    tests' own for the native tool."""
    return unprivileged_session() if WINDOWS else session()


# A folder deeper than the system's path limit: 20 folders of 250 bytes each.
DEEP_SEGMENTS = ["d" * 250] * 20


def deep_folder(test, root):
    """A folder DEEP_SEGMENTS below `root`, which names relative to it reach and its full path
    does not; open, for run_program's start_in. The test's cleanups close and remove it."""
    deep = os.open(root, os.O_RDONLY)
    for segment in DEEP_SEGMENTS:
        os.mkdir(segment, dir_fd=deep)
        inner = os.open(segment, os.O_RDONLY, dir_fd=deep)
        os.close(deep)
        deep = inner
    test.addCleanup(os.close, deep)
    # Removed first: the folder's own removal cannot name what lies this deep.
    test.addCleanup(shutil.rmtree, Path(root) / DEEP_SEGMENTS[0])
    return deep


def lines(*texts):
    """The log as the tool writes it: every line ended by CR LF."""
    return b"".join((t.encode("latin-1") if isinstance(t, str) else t) + b"\r\n" for t in texts)


def record(number, name_offset):
    """One "#IVB" record: the context number and the name offset, 32-bit little-endian each."""
    return number.to_bytes(4, "little") + name_offset.to_bytes(4, "little")


HEADER = b"\0\0\0\0"

# The tool's own log lines.
FIND_LM = "find 7zip path in HKLM..."
FOUND_LM = "found 7zip path in HKLM."
FIND_CU = "find 7zip path in HKCU..."
FOUND_CU = "found 7zip path in HKCU."
USAGE_LOG = lines("Usage: hlpmap filename.chm")
NOT_FOUND = lines("#IVB or #STRINGS files is not found...")
CONVERTED = lines("execute main code...", "all done! cleanup...", "Exiting program.")


def from_registry(seven_zip_dir):
    return f"From registry: 7z.exe located in {seven_zip_dir}7z.exe"


def located(seven_zip_dir):
    """The locator's lines for a 7-Zip registered under HKEY_LOCAL_MACHINE, as its installer
    does."""
    return lines(FIND_LM, FOUND_LM, FIND_CU, from_registry(seven_zip_dir))


def cut(text):
    """A joined log line as the tool keeps it: its first 255 bytes."""
    return text[:255]


def extraction_log(argument, start, full_path, seven_zip_dir):
    """The extraction lines for a run started in `start` with one argument. The command-line
    echo is written in two pieces, each cut on its own."""
    return lines("param1 found...",
                 cut(f"Current work directory is {start}"),
                 cut(f"{argument} -> {full_path}"),
                 cut(f"i go to {full_path} now..."),
                 cut(f'i wiil execute this cmdline: "{seven_zip_dir}7z.exe"')
                 + cut(f'e -y "{full_path}" #IVB #STRINGS'))


# The switches that 7-Zip gets besides the logged "e -y": the help file's type, on POSIX no
# wildcards, the run folder to write into, and no entries of folders named like the pair.
RUN_FOLDER = "#HLPMAP"
HIDDEN_SWITCHES = ["-tchm"] + ([] if WINDOWS else ["-spd"]) + [f"-o{RUN_FOLDER}", "-x!#IVB/",
                                                                "-x!#STRINGS/"]


def started_as(seven_zip_dir, full_path):
    """How the tool starts 7-Zip, as the stand-in records it: the Windows command line, or the
    POSIX argument vector."""
    if WINDOWS:
        return (f'"{seven_zip_dir}7z.exe"  e -y {" ".join(HIDDEN_SWITCHES)} "{full_path}"'
                " #IVB #STRINGS")
    return [f"{seven_zip_dir}7z.exe", "e", "-y", *HIDDEN_SWITCHES, full_path, "#IVB", "#STRINGS"]


def compile_help(folder, project):
    subprocess.run([CHMCMD, project], cwd=folder, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def topic_numbers(written):
    """The number of each topic file in a MAP.H of a chmcmd-built help file, whose names are the
    topics' paths."""
    numbers = {}
    for line in written.split(b"\r\n")[:-1]:
        name, number = line.removeprefix(b"#define ").split(b"\t")
        numbers[Path(name.decode()).name] = int(number)
    return numbers


class Folder:
    """A temporary folder with a help file in it, where the tool runs as `runs_as`, a session
    (the tests' own by default), runs its programs. The session's user owns the folder and what
    the test puts in it."""

    def __init__(self, runs_as=None):
        self.runs_as = runs_as or session()
        self.path = Path(tempfile.mkdtemp(prefix="hlpmap-e2e-", dir=self.runs_as.temporary))
        self.runs_as.own(self.path)
        self.put("app.chm", b"ITSF")

    def remove(self):
        for root, folders, files in os.walk(self.path):
            for name in folders + files:
                os.chmod(os.path.join(root, name), 0o755)
        shutil.rmtree(self.path, ignore_errors=True)

    def put(self, name, data):
        (self.path / name).write_bytes(data)
        self.runs_as.own(self.path / name)

    def get(self, name):
        return (self.path / name).read_bytes()

    def exists(self, name):
        return (self.path / name).exists()

    def names(self):
        return sorted(os.listdir(self.path))

    def run(self, *arguments, stdout=subprocess.PIPE, cwd=None):
        return run_program(self.runs_as.tool, arguments, cwd or self.path, stdout=stdout,
                           runs_as=self.runs_as)


# On which builds a case of a table exists: (native, Windows).
BOTH, NATIVE_ONLY, WINDOWS_ONLY = (True, True), (True, False), (False, True)


def run_cases(test, cases):
    """Runs each case of the table, (what, the case, on which builds it exists), that exists on
    the build under test, as a subtest of its own in a fresh folder (ToolTest.setUp)."""
    for what, case, (on_native, on_windows) in cases:
        if on_windows if WINDOWS else on_native:
            with test.subTest(what):
                test.setUp()
                case()


class ToolTest(RunsTest):
    """A test of the tool in a folder of its own with a help file, app.chm, and the stand-in
    7z.exe registered under HKEY_LOCAL_MACHINE, delivering nothing until told. The tool runs in
    the session that `runs_in` gives."""
    runs_in = staticmethod(session)

    def setUp(self):
        self.session = self.runs_in()
        self.seven_zip = self.session.seven_zip
        self.registry = self.session.registry
        self.folder = Folder(self.session)
        self.addCleanup(self.folder.remove)
        self.registry.set(hklm=[text_value("Path", self.seven_zip.path)])
        self.seven_zip.deliver(None, None)

    def give_inputs(self, ivb, strings, exit_code=0, pause_ms=0, link=None):
        """What 7-Zip extracts on the next run; None for a file that does not arrive; and the
        link it makes then (SevenZip.deliver)."""
        self.seven_zip.deliver(ivb, strings, exit_code, pause_ms, link)

    def located(self):
        return located(self.seven_zip.dir)

    def run_log(self, argument="app.chm"):
        """The log of a run in the test's folder up to the extraction."""
        start = native_path(self.folder.path)
        return self.located() + extraction_log(argument, start, start + SEPARATOR + argument,
                                               self.seven_zip.dir)

    def assert_fatal(self, output, class_and_message, callers, before=b""):
        """The fatal report after the given log lines, with exactly `callers` caller lines;
        returns the caller addresses, innermost first."""
        self.assertTrue(output.startswith(before), output)
        report = output[len(before):].decode("latin-1")
        match = re.fullmatch(r"An unhandled exception occurred at \$([0-9A-F]{8}) :\r\n"
                             + re.escape(class_and_message) + r"\r\n"
                             r"  \$\1\r\n"
                             r"((?:  \$[0-9A-F]{8}\r\n)*)"
                             r"\r\n", report)
        self.assertIsNotNone(match, report)
        found = re.findall(r"  \$([0-9A-F]{8})\r\n", match.group(2))
        self.assertEqual(len(found), callers, report)
        return [int(address, 16) for address in found]
