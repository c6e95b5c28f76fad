"""Measures build/native/hlpmap and prints the results as one Markdown table.

- Throughput and memory: the tool converts a made "#IVB" of 1,000,000 records with a 16 MiB
  "#STRINGS"; 7-Zip is replaced by a script that links in the two files put aside for the run.
  The throughput is measured against the same tool with io_uring refused
  (build/native/tests/tools/no_io_uring), which reads each name with a pread of its own, the two
  taking turns.
- System calls: strace counts the calls on "#IVB", "#STRINGS" and "MAP.H" and the io_uring_enter
  calls for 1,000,000 records, with the reads that these hand over, and once more with io_uring
  refused (build/native/tests/tools/no_io_uring).
- End to end: `hlpmap big.chm`, with 7-Zip registered as scripts/run registers it (7zz, or 7z
  where there is none), against that 7-Zip's extraction alone and against a peer that reads the
  help file in-process (`chmls extractalias`), and the tool once more with io_uring refused, run
  in turn, on a help file of 20,000 contexts compiled by chmcmd and kept for every
  clone (big_help.py); and, where Wine and the 7-Zip for Windows that the tests build are at hand
  (HLPMAP_WINDOWS_7Z), the Windows tool under Wine against that 7-Zip alone and against the same
  peer."""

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
NO_IO_URING = ROOT / "build/native/tests/tools/no_io_uring"
WORK = ROOT / "build/bench"

RECORDS = 1_000_000
SMALL_RECORDS = 10
POOL_SIZE = 16 * 1024 * 1024
THROUGHPUT_RUNS = 5
END_TO_END_RUNS = 9
MIB = 1024 * 1024
MEMORY_BOUND = 1 * MIB
# The names of 64 records go to the kernel with one system call, and "#IVB" is read in 64 KiB
# blocks: what the conversion may cost in input-side calls.
CALLS_PER_RECORD_BOUND = 0.05
# What the whole run may cost against the registered 7-Zip's extraction alone, and against the
# peer that reads the help file in-process; with io_uring refused each name is a pread again.
EXTRACTION_RATIO_BOUND = 2.1
PEER_RATIO_BOUND = 0.95
FALLBACK_PEER_RATIO_BOUND = 1.45
# The Windows tool makes a SetFilePointer and a ReadFile per name, and starts 7-Zip under Wine.
WINDOWS_EXTRACTION_RATIO_BOUND = 3.0
WINDOWS_PEER_RATIO_BOUND = 1.9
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
    """A folder where the tool converts a given number of records. 7-Zip is replaced by a script
    that links in the pair put aside for the run (the tool removes any pair before 7-Zip starts).
    GNU time's peak memory counts the processes that the tool waited for, this script among them
    (some 1.6 MiB), so its figures bound the tool's own from above."""

    def __init__(self, inputs):
        self.inputs = inputs
        self.folder = WORK / "conversion"
        self.pair = WORK / "conversion-pair"
        for folder in (self.folder, self.pair):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir()
        (self.folder / "table.chm").write_bytes(b"")
        deliver = WORK / "deliver-pair"
        deliver.write_text(f'#!/bin/sh\nexec ln -f "{self.pair}/#IVB" "{self.pair}/#STRINGS" .\n')
        deliver.chmod(0o755)
        self.registry = registry_for(deliver)

    def prepare(self, records):
        (self.folder / "MAP.H").unlink(missing_ok=True)
        (self.pair / "#STRINGS").unlink(missing_ok=True)
        os.link(self.inputs / "#STRINGS", self.pair / "#STRINGS")
        with open(self.inputs / "#IVB", "rb") as table:
            (self.pair / "#IVB").write_bytes(table.read(len(HEADER) + 8 * records))

    def run(self, records, prefix=()):
        self.prepare(records)
        elapsed = run([*prefix, TOOL, "table.chm"], self.folder, self.registry)
        lines = (self.folder / "MAP.H").read_bytes().count(b"\r\n")
        if lines != records:
            sys.exit(f"MAP.H has {lines} lines for {records} records")
        return elapsed

    def throughputs(self, records):
        """Records per second of the tool, and of the tool with io_uring refused, taking turns."""
        ring, refused = [], []
        for _ in range(THROUGHPUT_RUNS):
            ring.append(self.run(records))
            refused.append(self.run(records, [NO_IO_URING]))
        return records / statistics.median(ring), records / statistics.median(refused)

    def map_bytes(self):
        return (self.folder / "MAP.H").read_bytes()

    def peak_memory(self, records):
        """The tool's peak resident memory in bytes, as GNU time reports it: measured from a
        small parent, so that nothing of this script's own memory counts."""
        report = WORK / "time.txt"
        self.run(records, ["/usr/bin/time", "-f", "%M", "-o", report])
        kib = int(report.read_text().split()[-1])
        report.unlink()
        return kib * 1024

    def count_calls(self, records, prefix=()):
        """System calls on each of the three files, the io_uring_enter calls as ("enter", "ring")
        and the reads that they handed over as ("handed", "ring"), from a trace of the whole
        run."""
        trace = WORK / "trace.txt"
        self.run(records, [*prefix, "strace", "-f", "-y", "-s", "0", "-e",
                           "trace=read,pread64,lseek,write,io_uring_enter", "-o", trace])
        calls = {}
        pattern = re.compile(r"(read|pread64|lseek|write)\(\d+<[^>]*/(#IVB|#STRINGS|MAP\.H)>")
        enter = re.compile(r"io_uring_enter\(.*\) = (-?\d+)")
        with open(trace, errors="replace") as lines:
            for line in lines:
                found = pattern.search(line)
                if found:
                    calls[found.groups()] = calls.get(found.groups(), 0) + 1
                found = enter.search(line)
                if found:
                    calls["enter", "ring"] = calls.get(("enter", "ring"), 0) + 1
                    calls["handed", "ring"] = (calls.get(("handed", "ring"), 0) +
                                               max(int(found[1]), 0))
        trace.unlink()
        return calls, (self.folder / "MAP.H").stat().st_size


def input_calls(calls, records):
    """The input-side calls per record (read, pread64 and lseek of "#IVB" and "#STRINGS", and
    io_uring_enter), and the row's text: those calls, and the reads of names handed over."""
    on = {name: sum(count for (call, file), count in calls.items() if file == name)
          for name in ("#IVB", "#STRINGS")}
    enters = calls.get(("enter", "ring"), 0)
    handed = calls.get(("handed", "ring"), 0) + calls.get(("pread64", "#STRINGS"), 0)
    per_record = (on["#IVB"] + on["#STRINGS"] + enters) / records
    return per_record, (f"{per_record:.3f}: {enters:,} io_uring_enter, {on['#STRINGS']:,} on "
                        f"#STRINGS, {on['#IVB']:,} on #IVB; {handed / records:.2f} name reads "
                        f"per record")


def end_to_end(chm, registry, seven_zip):
    """Median wall times of the tool on the help file, of the registered 7-Zip's extraction
    alone, of the peer and of the tool with io_uring refused, each run in turn; and whether the
    two runs of the tool wrote the same MAP.H each time."""
    folder = WORK / "end-to-end"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    shutil.copy(chm, folder / "big.chm")
    tool, extraction, peer, fallback = [], [], [], []
    same = True
    for _ in range(END_TO_END_RUNS):
        extraction.append(run([seven_zip, "e", "-y", "-spd", "big.chm", "#IVB", "#STRINGS"],
                              folder))
        for name in ("#IVB", "#STRINGS"):
            (folder / name).unlink()
        tool.append(run([TOOL, "big.chm"], folder, registry))
        written = (folder / "MAP.H").read_bytes()
        if written.count(b"\r\n") != CONTEXTS:
            sys.exit("MAP.H of big.chm does not have a line per context")
        peer.append(run(["chmls", "extractalias", "big.chm", "peer"], folder))
        fallback.append(run([NO_IO_URING, TOOL, "big.chm"], folder, registry))
        same = same and (folder / "MAP.H").read_bytes() == written
    return (statistics.median(tool), statistics.median(extraction), statistics.median(peer),
            statistics.median(fallback), same)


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
         f"at most {WINDOWS_EXTRACTION_RATIO_BOUND}",
         yes(tool / extraction <= WINDOWS_EXTRACTION_RATIO_BOUND)),
        ("Windows tool under Wine against chmls", f"{tool / peer:.2f}",
         f"at most {WINDOWS_PEER_RATIO_BOUND}", yes(tool / peer <= WINDOWS_PEER_RATIO_BOUND)),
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
    conversion = Conversion(inputs)

    throughput, refused = conversion.throughputs(RECORDS)
    small_memory = conversion.peak_memory(SMALL_RECORDS)
    large_memory = conversion.peak_memory(RECORDS)
    calls, map_size = conversion.count_calls(RECORDS)
    written = conversion.map_bytes()
    per_record, calls_text = input_calls(calls, RECORDS)
    refused_calls, _ = conversion.count_calls(RECORDS, [NO_IO_URING])
    same_map = conversion.map_bytes() == written
    _, refused_text = input_calls(refused_calls, RECORDS)
    map_writes = calls.get(("write", "MAP.H"), 0)
    seven_zip = shutil.which("7zz") or shutil.which("7z")
    tool, extraction, peer, fallback, same_big_map = end_to_end(chm, registry_for(seven_zip),
                                                                seven_zip)
    seven_zip_name = Path(seven_zip).name

    rows = [
        ("converter throughput, 1,000,000 records", f"{throughput:,.0f} records/s", "", ""),
        ("the same with io_uring refused, in turn with the row above",
         f"{refused:,.0f} records/s", "", ""),
        ("throughput against io_uring refused", f"{throughput / refused:.2f}", "", ""),
        ("peak resident memory, 10 records", f"{small_memory / MIB:.2f} MiB", "", ""),
        ("peak resident memory, 1,000,000 records", f"{large_memory / MIB:.2f} MiB",
         "within 1 MiB of 10 records", yes(abs(large_memory - small_memory) <= MEMORY_BOUND)),
        ("input-side calls per record, 1,000,000 records", calls_text,
         f"at most {CALLS_PER_RECORD_BOUND}", yes(per_record <= CALLS_PER_RECORD_BOUND)),
        ("the same, with io_uring refused", refused_text, "", ""),
        ("MAP.H writes per 256 bytes", f"{map_writes / (map_size / 256):.2f}",
         "at most 1 (and one more)", yes(map_writes <= map_size // 256 + 1)),
        ("MAP.H with io_uring refused, 1,000,000 records and big.chm",
         "the same bytes" if same_map and same_big_map else "**different**", "the same bytes",
         yes(same_map and same_big_map)),
        (f"`hlpmap big.chm`, {CONTEXTS:,} contexts, median of {END_TO_END_RUNS}",
         f"{tool * 1000:.1f} ms", "", ""),
        (f"`{seven_zip_name} e -y -spd big.chm #IVB #STRINGS`, median of {END_TO_END_RUNS}",
         f"{extraction * 1000:.1f} ms", "", ""),
        (f"`chmls extractalias big.chm`, median of {END_TO_END_RUNS}", f"{peer * 1000:.1f} ms",
         "", ""),
        (f"`hlpmap big.chm` with io_uring refused, median of {END_TO_END_RUNS}",
         f"{fallback * 1000:.1f} ms", "", ""),
        (f"end to end against {seven_zip_name} alone", f"{tool / extraction:.2f}",
         f"at most {EXTRACTION_RATIO_BOUND}", yes(tool / extraction <= EXTRACTION_RATIO_BOUND)),
        ("end to end against chmls", f"{tool / peer:.2f}", f"at most {PEER_RATIO_BOUND}",
         yes(tool / peer <= PEER_RATIO_BOUND)),
        ("end to end with io_uring refused against chmls", f"{fallback / peer:.2f}",
         f"at most {FALLBACK_PEER_RATIO_BOUND}", yes(fallback / peer <= FALLBACK_PEER_RATIO_BOUND)),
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
