"""Measures build/native/hlpmap and prints the results as one Markdown table.

- Throughput and memory: the tool converts a made "#IVB" of 1,000,000 records with a 16 MiB
  "#STRINGS"; 7-Zip is replaced by a program that does nothing, so the two files it finds are
  the ones put there.
- System calls: strace counts the calls on "#IVB", "#STRINGS" and "MAP.H" for 1,000,000 records.
- End to end: `hlpmap big.chm` against `7z e -y big.chm #IVB #STRINGS` alone and against a peer
  that reads the help file in-process (`chmls extractalias`), run in turn, on a help file of
  20,000 contexts compiled by chmcmd and kept for every clone (big_help.py); and, where Wine and
  the 7-Zip for Windows that the tests build are at hand (HLPMAP_WINDOWS_7Z), the Windows tool
  under Wine against that 7-Zip alone and against the same peer."""

import os
import platform
import random
import re
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

from big_help import CONTEXTS, make_big_help

ROOT = Path(__file__).resolve().parents[1]
TOOL = ROOT / "build/native/hlpmap"
WORK = ROOT / "build/bench"

RECORDS = 1_000_000
SMALL_RECORDS = 10
POOL_SIZE = 16 * 1024 * 1024
THROUGHPUT_RUNS = 3
END_TO_END_RUNS = 9
MIB = 1024 * 1024
MEMORY_BOUND = 1 * MIB
# Each name costs one system call, and 7-Zip's extraction is a few of them per context: what the
# run can cost beyond the extraction on this machine.
EXTRACTION_RATIO_BOUND = 3.0
PEER_RATIO_BOUND = 1.9
READ_AHEAD = 64 * 1024
HEADER = b"\0\0\0\0"


def make_inputs():
    """The name pool and the table of 1,000,000 records pointing all over it."""
    inputs = WORK / "inputs"
    if (inputs / "#IVB").exists() and (inputs / "#STRINGS").exists():
        return inputs
    inputs.mkdir(parents=True, exist_ok=True)
    generator = random.Random(1)
    pool = bytearray(b"\0")
    starts = []
    while len(pool) < POOL_SIZE:
        starts.append(len(pool))
        pool += b"IDH_%07d_" % len(starts) + b"X" * generator.randrange(40) + b"\0"
    del pool[POOL_SIZE:]
    table = bytearray(HEADER)
    for number in range(RECORDS):
        table += number.to_bytes(4, "little") + generator.choice(starts).to_bytes(4, "little")
    (inputs / "#STRINGS").write_bytes(pool)
    (inputs / "#IVB").write_bytes(table)
    return inputs


def registry_for(program):
    """A registry folder whose HKEY_LOCAL_MACHINE names a 7-Zip folder whose 7z.exe is a link to
    the program."""
    name = Path(program).name
    seven_zip = WORK / f"7-Zip-{name}"
    seven_zip.mkdir(parents=True, exist_ok=True)
    (seven_zip / "7z.exe").unlink(missing_ok=True)
    (seven_zip / "7z.exe").symlink_to(program)
    registry = WORK / f"registry-{name}"
    registry.mkdir(exist_ok=True)
    (registry / "HKEY_LOCAL_MACHINE.reg").write_text(
        f'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\7-Zip]\n"Path"="{seven_zip}/"\n')
    return registry


def run(arguments, folder, registry=None, environment=None):
    """Runs a program in the folder; returns its wall time in seconds."""
    environment = dict(environment or os.environ)
    if registry:
        environment["HLPMAP_REGISTRY"] = str(registry)
    started = time.perf_counter()
    result = subprocess.run([str(a) for a in arguments], cwd=folder, env=environment,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    elapsed = time.perf_counter() - started
    if result.returncode != 0:
        sys.exit(f"{arguments[0]} ended with {result.returncode} in {folder}")
    return elapsed


class Conversion:
    """A folder where the tool converts a given number of records, with 7-Zip doing nothing."""

    def __init__(self, inputs, registry):
        self.inputs = inputs
        self.registry = registry
        self.folder = WORK / "conversion"
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.mkdir()
        (self.folder / "table.chm").write_bytes(b"")

    def prepare(self, records):
        (self.folder / "MAP.H").unlink(missing_ok=True)
        (self.folder / "#STRINGS").unlink(missing_ok=True)
        os.link(self.inputs / "#STRINGS", self.folder / "#STRINGS")
        with open(self.inputs / "#IVB", "rb") as table:
            (self.folder / "#IVB").write_bytes(table.read(len(HEADER) + 8 * records))

    def run(self, records, prefix=()):
        self.prepare(records)
        elapsed = run([*prefix, TOOL, "table.chm"], self.folder, self.registry)
        lines = (self.folder / "MAP.H").read_bytes().count(b"\r\n")
        if lines != records:
            sys.exit(f"MAP.H has {lines} lines for {records} records")
        return elapsed

    def peak_memory(self, records):
        """The tool's peak resident memory in bytes, as GNU time reports it: measured from a
        small parent, so that nothing of this script's own memory counts."""
        report = WORK / "time.txt"
        self.run(records, ["/usr/bin/time", "-f", "%M", "-o", report])
        kib = int(report.read_text().split()[-1])
        report.unlink()
        return kib * 1024

    def count_calls(self, records):
        """System calls on each of the three files, from a trace of the whole run."""
        trace = WORK / "trace.txt"
        self.run(records, ["strace", "-f", "-y", "-s", "0", "-e",
                           "trace=read,pread64,lseek,write", "-o", trace])
        calls = {}
        pattern = re.compile(r"(read|pread64|lseek|write)\(\d+<[^>]*/(#IVB|#STRINGS|MAP\.H)>")
        with open(trace, errors="replace") as lines:
            for line in lines:
                found = pattern.search(line)
                if found:
                    calls[found.groups()] = calls.get(found.groups(), 0) + 1
        trace.unlink()
        return calls, (self.folder / "MAP.H").stat().st_size


def end_to_end(chm, registry):
    """Median wall times of the tool on the help file, of 7-Zip's extraction alone and of the
    peer, each run in turn."""
    folder = WORK / "end-to-end"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    shutil.copy(chm, folder / "big.chm")
    tool, extraction, peer = [], [], []
    for _ in range(END_TO_END_RUNS):
        extraction.append(run(["7z", "e", "-y", "big.chm", "#IVB", "#STRINGS"], folder))
        for name in ("#IVB", "#STRINGS"):
            (folder / name).unlink()
        tool.append(run([TOOL, "big.chm"], folder, registry))
        if (folder / "MAP.H").read_bytes().count(b"\r\n") != CONTEXTS:
            sys.exit("MAP.H of big.chm does not have a line per context")
        peer.append(run(["chmls", "extractalias", "big.chm", "peer"], folder))
    return statistics.median(tool), statistics.median(extraction), statistics.median(peer)


def windows_rows(chm, peer):
    """The Windows tool under Wine, with the 7-Zip for Windows that the tests build, against
    that 7-Zip alone and against the peer's median, each run in turn in one Wine prefix."""
    windows_tool = ROOT / "build/windows/hlpmap.exe"
    windows_7z = os.environ.get("HLPMAP_WINDOWS_7Z")
    if not (windows_tool.exists() and windows_7z and shutil.which("wine")):
        return [("the Windows tool under Wine", "skipped: needs Wine, MinGW-w64 and the 7-Zip "
                 "for Windows (scripts/install-packages test)", "", "")]
    folder = WORK / "wine"
    shutil.rmtree(folder, ignore_errors=True)
    (folder / "7-Zip").mkdir(parents=True)
    shutil.copy(windows_7z, folder / "7-Zip/7z.exe")
    shutil.copy(chm, folder / "big.chm")
    environment = dict(os.environ, WINEPREFIX=str(folder / "prefix"), WINEDEBUG="-all")
    registration = folder / "7-Zip.reg"
    seven_zip_dir = "Z:" + str(folder / "7-Zip").replace("/", "\\") + "\\"
    registration.write_text("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\7-Zip]\r\n"
                            '"Path"="' + seven_zip_dir.replace("\\", "\\\\") + '"\r\n')
    subprocess.run(["wine", "regedit", "/S", str(registration)], env=environment, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Back to back, the runs find the Wine server that the one before left running.
    try:
        tool, extraction = [], []
        for _ in range(END_TO_END_RUNS):
            extraction.append(run(["wine", folder / "7-Zip/7z.exe", "e", "-y", "big.chm", "#IVB",
                                   "#STRINGS"], folder, environment=environment))
            for name in ("#IVB", "#STRINGS"):
                (folder / name).unlink()
            tool.append(run(["wine", windows_tool, "big.chm"], folder, environment=environment))
            if (folder / "MAP.H").read_bytes().count(b"\r\n") != CONTEXTS:
                sys.exit("MAP.H of big.chm under Wine does not have a line per context")
    finally:
        subprocess.run(["wineserver", "-k"], env=environment, check=False)
    tool, extraction = statistics.median(tool), statistics.median(extraction)
    return [
        (f"`wine hlpmap.exe big.chm`, median of {END_TO_END_RUNS}", f"{tool * 1000:.1f} ms", "",
         ""),
        (f"`wine 7z.exe e -y big.chm #IVB #STRINGS`, median of {END_TO_END_RUNS}",
         f"{extraction * 1000:.1f} ms", "", ""),
        ("Windows tool under Wine against its 7-Zip alone", f"{tool / extraction:.2f}",
         f"at most {EXTRACTION_RATIO_BOUND}", yes(tool / extraction <= EXTRACTION_RATIO_BOUND)),
        ("Windows tool under Wine against chmls", f"{tool / peer:.2f}",
         f"at most {PEER_RATIO_BOUND}", yes(tool / peer <= PEER_RATIO_BOUND)),
    ]


def machine():
    model = "unknown processor"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    return f"{model}, {os.cpu_count()} cores, {platform.system()} {platform.release()}"


def yes(holds):
    return "yes" if holds else "**no**"


def main():
    inputs = make_inputs()
    chm = make_big_help()
    conversion = Conversion(inputs, registry_for(shutil.which("true")))

    seconds = statistics.median(conversion.run(RECORDS) for _ in range(THROUGHPUT_RUNS))
    small_memory = conversion.peak_memory(SMALL_RECORDS)
    large_memory = conversion.peak_memory(RECORDS)
    calls, map_size = conversion.count_calls(RECORDS)
    ivb_size = len(HEADER) + 8 * RECORDS
    read_ahead_blocks = ivb_size // READ_AHEAD + 1
    strings_calls = sum(count for (call, name), count in calls.items() if name == "#STRINGS")
    ivb_calls = sum(count for (call, name), count in calls.items() if name == "#IVB")
    input_per_record = (strings_calls + ivb_calls - read_ahead_blocks) / RECORDS
    map_writes = calls.get(("write", "MAP.H"), 0)
    tool, extraction, peer = end_to_end(chm, registry_for(shutil.which("7z")))

    rows = [
        ("converter throughput, 1,000,000 records", f"{RECORDS / seconds:,.0f} records/s", "",
         ""),
        ("peak resident memory, 10 records", f"{small_memory / MIB:.2f} MiB", "", ""),
        ("peak resident memory, 1,000,000 records", f"{large_memory / MIB:.2f} MiB",
         "within 1 MiB of 10 records", yes(abs(large_memory - small_memory) <= MEMORY_BOUND)),
        ("input-side calls per record, 1,000,000 records",
         f"{strings_calls / RECORDS:.2f} on #STRINGS, {ivb_calls:,} on #IVB",
         f"at most 1.00, plus {read_ahead_blocks} read-ahead blocks of #IVB",
         yes(input_per_record <= 1.0)),
        ("MAP.H writes per 256 bytes", f"{map_writes / (map_size / 256):.2f}",
         "at most 1 (and one more)", yes(map_writes <= map_size // 256 + 1)),
        (f"`hlpmap big.chm`, {CONTEXTS:,} contexts, median of {END_TO_END_RUNS}",
         f"{tool * 1000:.1f} ms", "", ""),
        (f"`7z e -y big.chm #IVB #STRINGS`, median of {END_TO_END_RUNS}",
         f"{extraction * 1000:.1f} ms", "", ""),
        (f"`chmls extractalias big.chm`, median of {END_TO_END_RUNS}", f"{peer * 1000:.1f} ms",
         "", ""),
        ("end to end against 7-Zip alone", f"{tool / extraction:.2f}",
         f"at most {EXTRACTION_RATIO_BOUND}", yes(tool / extraction <= EXTRACTION_RATIO_BOUND)),
        ("end to end against chmls", f"{tool / peer:.2f}", f"at most {PEER_RATIO_BOUND}",
         yes(tool / peer <= PEER_RATIO_BOUND)),
        *windows_rows(chm, peer),
    ]
    print(f"hlpmap benchmark, {time.strftime('%Y-%m-%d')}, {machine()}")
    print()
    print("| measure | value | bound | holds |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
