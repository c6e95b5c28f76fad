"""A help project of 20,000 topics, each with its own context, compiled by chmcmd once and kept
in build/bench/big-help (shared by the benchmark and the real-help tests)."""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

CONTEXTS = 20_000
FOLDER = Path(__file__).resolve().parents[1] / "build/bench/big-help"


def topic(index):
    return f"t{index:05d}.htm"


def context_number(index):
    """The number that the project maps to the topic of this index."""
    return 100000 + index


def make_big_help():
    """The compiled help file, made when missing."""
    chm = FOLDER / "big.chm"
    if chm.exists():
        return chm
    FOLDER.parent.mkdir(parents=True, exist_ok=True)
    # Made aside and moved into place whole, so that a run stopped half-way, or another one
    # making it at the same time, never leaves a partial folder behind.
    work = Path(tempfile.mkdtemp(prefix="big-help-", dir=FOLDER.parent))
    topics = [topic(index) for index in range(CONTEXTS)]
    for index, name in enumerate(topics):
        (work / name).write_text(
            f"<html><head><title>Topic {index}</title></head><body><p>{index}</p></body></html>\n")
    project = ["[OPTIONS]", "Compiled file=big.chm", f"Default topic={topics[0]}",
               "Title=hlpmap benchmark", "", "[FILES]", *topics, "", "[ALIAS]"]
    project += [f"IDH_T{index:05d}={name}" for index, name in enumerate(topics)]
    project += ["", "[MAP]"] + [f"#define IDH_T{index:05d} {context_number(index)}"
                                for index in range(CONTEXTS)]
    (work / "big.hhp").write_text("\n".join(project) + "\n")
    print(f"Compiling a help file of {CONTEXTS:,} contexts with chmcmd (once)...", file=sys.stderr)
    compiled = subprocess.run(["chmcmd", "big.hhp"], cwd=work, capture_output=True, check=False)
    if compiled.returncode != 0:
        sys.exit(f"chmcmd failed:\n{compiled.stdout.decode()}{compiled.stderr.decode()}")
    if not chm.exists():
        shutil.rmtree(FOLDER, ignore_errors=True)
        try:
            os.rename(work, FOLDER)
        except OSError:  # made by another run meanwhile
            pass
    shutil.rmtree(work, ignore_errors=True)
    return chm
