"""Runs a built hlpmap as a user does: in a temporary folder, capturing standard output, the exit
status and every file left behind. HLPMAP_BUILD names the build tree and HLPMAP_FLAVOUR says
whether it is the native build or the Windows build, which runs under Wine."""

import atexit
import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

BUILD = Path(os.environ.get("HLPMAP_BUILD", Path(__file__).resolve().parents[2] / "build/native"))
WINDOWS = os.environ.get("HLPMAP_FLAVOUR", "native") == "windows"
EXE = ".exe" if WINDOWS else ""
TOOL = BUILD / f"hlpmap{EXE}"
TOOLS = BUILD / "tests/tools"

def project_version():
    """The project's version, as the build under test was configured with it."""
    cache = (BUILD / "CMakeCache.txt").read_text()
    return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache, re.MULTILINE).group(1)


# Exit statuses as a POSIX parent sees them (Wine passes on the low 8 bits too).
USAGE = 255
EXTRACTION_FAILED = 254
FATAL = 217


def _wine_environment():
    prefix = tempfile.mkdtemp(prefix="hlpmap-wine-")

    def stop():
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                       stderr=subprocess.DEVNULL, check=False)
        shutil.rmtree(prefix, ignore_errors=True)

    atexit.register(stop)
    return dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")


ENV = _wine_environment() if WINDOWS else dict(os.environ)


def command(program, arguments):
    return (["wine", str(program)] if WINDOWS else [str(program)]) + list(arguments)


def run_program(program, arguments, cwd, stdout=subprocess.PIPE, timeout=60):
    """Runs a program of the build; returns (status, standard output)."""
    result = subprocess.run(command(program, arguments), cwd=cwd, env=ENV, stdout=stdout,
                            stderr=subprocess.DEVNULL, timeout=timeout, check=False)
    return result.returncode, result.stdout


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
_SCRATCH = Path(tempfile.mkdtemp(prefix="hlpmap-e2e-shared-"))
atexit.register(shutil.rmtree, _SCRATCH, True)


class Registry:
    """The "\\Software\\7-Zip" key under both roots: in registry files for the native tool, in
    Wine's registry for the Windows tool."""

    def __init__(self):
        self.folder = _SCRATCH / "registry"
        self.folder.mkdir()
        self.state = None
        if not WINDOWS:
            ENV["HLPMAP_REGISTRY"] = str(self.folder)

    def set(self, hklm=None, hkcu=None):
        """Each root gets no key (None) or a key with these value lines."""
        if self.state == (hklm, hkcu):
            return
        self.state = (hklm, hkcu)
        if WINDOWS:
            text = "REGEDIT4\r\n" + "".join(f"[-{root}\\Software\\7-Zip]\r\n" for root in ROOTS)
            for root, values in zip(ROOTS, (hklm, hkcu)):
                if values is not None:
                    text += f"[{root}\\Software\\7-Zip]\r\n" + "".join(v + "\r\n" for v in values)
            fixture = self.folder / "fixture.reg"
            fixture.write_bytes(text.encode("utf-8"))
            subprocess.run(["wine", "regedit", "/S", native_path(fixture)], env=ENV, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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


class SevenZip:
    """The stand-in 7z.exe, in a folder with a blank in its name."""

    def __init__(self):
        self.folder = _SCRATCH / "7-Zip dir"
        self.folder.mkdir()
        shutil.copy(TOOLS / f"standin_7z{EXE}", self.folder / "7z.exe")
        self.path = native_path(self.folder)  # as registered, without a final separator
        self.dir = self.path + SEPARATOR       # as the tool holds it

    def deliver(self, ivb, strings, exit_code=0):
        """What the next run extracts: the two files, or None for one that does not arrive."""
        for name, data in (("IVB.src", ivb), ("STRINGS.src", strings)):
            (self.folder / name).unlink(missing_ok=True)
            if data is not None:
                (self.folder / name).write_bytes(data)
        (self.folder / "exitcode.txt").write_text(str(exit_code))
        (self.folder / "record.txt").unlink(missing_ok=True)

    def recorded(self):
        """The working directory the stand-in ran in, and its command line (Windows) or its
        arguments (POSIX)."""
        record = (self.folder / "record.txt").read_bytes().decode("latin-1").split("\n")[:-1]
        return record[0], (record[1] if WINDOWS else record[1:])


REGISTRY = Registry()
SEVEN_ZIP = SevenZip()


def lines(*texts):
    """The log as the tool writes it: every line ended by CR LF."""
    return b"".join((t.encode("latin-1") if isinstance(t, str) else t) + b"\r\n" for t in texts)


def record(number, name_offset):
    """One "#IVB" record: the context number and the name offset, 32-bit little-endian each."""
    return number.to_bytes(4, "little") + name_offset.to_bytes(4, "little")


HEADER = b"\0\0\0\0"


class Folder:
    """A temporary folder with a help file in it, where the tool runs."""

    def __init__(self):
        self.path = Path(tempfile.mkdtemp(prefix="hlpmap-e2e-"))
        (self.path / "app.chm").write_bytes(b"ITSF")

    def remove(self):
        for root, folders, files in os.walk(self.path):
            for name in folders + files:
                os.chmod(os.path.join(root, name), 0o755)
        shutil.rmtree(self.path, ignore_errors=True)

    def put(self, name, data):
        (self.path / name).write_bytes(data)

    def get(self, name):
        return (self.path / name).read_bytes()

    def exists(self, name):
        return (self.path / name).exists()

    def names(self):
        return sorted(os.listdir(self.path))

    def run(self, *arguments, stdout=subprocess.PIPE, cwd=None):
        return run_program(TOOL, arguments, cwd or self.path, stdout=stdout)
