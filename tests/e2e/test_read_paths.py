"""How the native tool reads the names of "#STRINGS": where the system gives it an io_uring, the
reads of up to 64 records go to the kernel with one system call; where io_uring is refused
(tests/tools/no_io_uring refuses it, as a container's seccomp profile may), or the ring takes
nothing, each name is one pread. Every way gives the same MAP.H, byte for byte."""

import math
import re
import shutil
import subprocess
import unittest

from harness import HEADER, TOOL, TOOLS, WINDOWS, ToolTest, record

RECORDS = 1000
RING_READS = 64
STRACE = shutil.which("strace")


def inputs():
    """RECORDS records, pointing at names, into names, at zero bytes and past the pool's end; and
    the MAP.H they give."""
    pool = b"\0"
    starts = []
    for number in range(300):
        starts.append(len(pool))
        pool += b"IDH_%d_" % number + b"x" * (number % 9) + b"\0"
    ivb, expected = HEADER, b""
    for k in range(RECORDS):
        offset = starts[k * 37 % len(starts)] + k % 5
        if k % 11 == 4:
            offset = len(pool) + k
        ivb += record(k * 7919, offset)
        name = pool[offset:].split(b"\0")[0]
        expected += b"#define " + name + b"\t%d\r\n" % (k * 7919)
    return ivb, pool, expected


@unittest.skipIf(WINDOWS or not STRACE, "the native tool, traced with strace")
class ReadPaths(ToolTest):
    def traced(self, *launcher):
        """Runs the tool under strace; returns the MAP.H it wrote, whether it got a ring, how many
        times it entered it and how many preads it made of "#STRINGS"."""
        ivb, pool, expected = inputs()
        self.give_inputs(ivb, pool)
        trace = self.folder.path.parent / (self.folder.path.name + ".trace")
        self.addCleanup(trace.unlink, missing_ok=True)
        # The leak checks of a sanitized build cannot run under strace, and would fail the
        # stand-in 7-Zip that it follows as it ends, and with it the run.
        env = dict(self.session.env, ASAN_OPTIONS="detect_leaks=0")
        result = subprocess.run([*launcher, STRACE, "-f", "-y", "-o", trace, "-e",
                                 "trace=io_uring_setup,io_uring_enter,pread64", TOOL, "app.chm"],
                                cwd=self.folder.path, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(self.folder.get("MAP.H"), expected)
        calls = trace.read_text(errors="replace").splitlines()
        setups = [line for line in calls if "io_uring_setup(" in line]
        self.assertEqual(len(setups), 1, calls[:5])
        ring = re.search(r"= \d+(<[^>]*>)?$", setups[0]) is not None
        enters = sum("io_uring_enter(" in line for line in calls)
        preads = sum(re.search(r"pread64\(\d+<[^>]*/#STRINGS>", line) is not None
                     for line in calls)
        return ring, enters, preads

    def test_names_go_to_the_kernel_together_where_the_system_gives_a_ring(self):
        ring, enters, preads = self.traced()
        if not ring:
            self.skipTest("this system refuses io_uring")
        self.assertEqual(preads, 0)
        self.assertGreaterEqual(enters, 1)
        self.assertLessEqual(enters, math.ceil(RECORDS / RING_READS))

    def test_each_name_is_one_pread_where_io_uring_is_refused(self):
        ring, enters, preads = self.traced(TOOLS / "no_io_uring")
        self.assertFalse(ring)
        self.assertEqual((enters, preads), (0, RECORDS))

    def test_a_ring_that_takes_nothing_is_given_up_after_one_try(self):
        ring, enters, preads = self.traced(TOOLS / "no_io_uring", "--enter")
        if not ring:
            self.skipTest("this system refuses io_uring")
        self.assertEqual((enters, preads), (1, RECORDS))


if __name__ == "__main__":
    unittest.main()
