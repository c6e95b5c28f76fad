"""A help project of 20,000 topics, each with its own context, compiled by chmcmd once and kept
in ${XDG_CACHE_HOME:-~/.cache}/hlpmap/, as the 7-Zip for Windows is, for every clone (shared by
the benchmark and the real-help tests): compiling it takes some 25 seconds on 2 cores."""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

CONTEXTS = 20_000
CACHE = Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "hlpmap"


def topic(index):
    return f"t{index:05d}.htm"


def context_number(index):
    """The number that the project maps to the topic of this index."""
    return 100000 + index


def project_files():
    """The help project's files: name and text."""
    topics = [topic(index) for index in range(CONTEXTS)]
    files = {name: f"<html><head><title>Topic {index}</title></head><body><p>{index}</p></body>"
             "</html>\n" for index, name in enumerate(topics)}
    project = ["[OPTIONS]", "Compiled file=big.chm", f"Default topic={topics[0]}",
               "Title=hlpmap benchmark", "", "[FILES]", *topics, "", "[ALIAS]"]
    project += [f"IDH_T{index:05d}={name}" for index, name in enumerate(topics)]
    project += ["", "[MAP]"] + [f"#define IDH_T{index:05d} {context_number(index)}"
                                for index in range(CONTEXTS)]
    files["big.hhp"] = "\n".join(project) + "\n"
    return files


def make_big_help():
    """The compiled help file, made when missing."""
    files = project_files()
    # Named after what it is compiled from, so that a changed project is compiled anew.
    digest = hashlib.sha256(repr(sorted(files.items())).encode()).hexdigest()[:16]
    folder = CACHE / f"big-help-{digest}"
    chm = folder / "big.chm"
    if chm.exists():
        return chm
    CACHE.mkdir(parents=True, exist_ok=True)
    # Made aside and moved into place whole, so that a run stopped half-way, or another one
    # making it at the same time, never leaves a partial folder behind.
    work = Path(tempfile.mkdtemp(prefix="big-help-", dir=CACHE))
    for name, text in files.items():
        (work / name).write_text(text)
    print(f"Compiling a help file of {CONTEXTS:,} contexts with chmcmd (once)...", file=sys.stderr)
    compiled = subprocess.run(["chmcmd", "big.hhp"], cwd=work, capture_output=True, check=False)
    if compiled.returncode != 0:
        sys.exit(f"chmcmd failed:\n{compiled.stdout.decode()}{compiled.stderr.decode()}")
    for name in files:  # 80 MB of sources that nothing reads again
        (work / name).unlink()
    if not chm.exists():
        shutil.rmtree(folder, ignore_errors=True)
        try:
            os.rename(work, folder)
        except OSError:  # made by another run meanwhile
            pass
    shutil.rmtree(work, ignore_errors=True)
    return chm
