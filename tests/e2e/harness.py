"""Runs a built hlpmap as a user does: in a temporary folder, capturing standard output, the exit
status and every file left behind. HLPMAP_BUILD names the build tree and HLPMAP_FLAVOUR says
whether it is the native build or the Windows build, which runs under Wine."""

import atexit
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

BUILD = Path(os.environ.get("HLPMAP_BUILD", Path(__file__).resolve().parents[2] / "build/native"))
WINDOWS = os.environ.get("HLPMAP_FLAVOUR", "native") == "windows"
EXE = ".exe" if WINDOWS else ""
TOOL = BUILD / f"hlpmap{EXE}"
TOOLS = BUILD / "tests/tools"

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

    def run(self, *arguments, stdout=subprocess.PIPE):
        return run_program(TOOL, arguments, self.path, stdout=stdout)
