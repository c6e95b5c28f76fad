"""scripts/count-tests: the test cases that scripts/test's table counts from a CTest JUnit file."""

import subprocess
import tempfile
import unittest
from pathlib import Path
from xml.sax.saxutils import escape

ROOT = Path(__file__).resolve().parents[2]

GTEST_PASSED = """[==========] 3 tests from 1 test suite ran. (0 ms total)
[  PASSED  ] 3 tests.
"""
GTEST_SKIPPED_AND_FAILED = """[==========] 4 tests from 2 test suites ran. (5 ms total)
[  PASSED  ] 1 test.
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Registry.NeedsRoot
[  FAILED  ] 2 tests, listed below:
[  FAILED  ] Converter.A
[  FAILED  ] Converter.B

 2 FAILED TESTS
"""
UNITTEST_OK = """test_a (m.T.test_a) ... ok
----------------------------------------------------------------------
Ran 7 tests in 1.250s

OK (skipped=2)
"""
UNITTEST_FAILED = """----------------------------------------------------------------------
Ran 9 tests in 3.001s

FAILED (failures=2, errors=1, skipped=3)
"""
UNITTEST_FAILED_PLAIN = """Ran 5 tests in 0.100s

FAILED (errors=1)
"""

# (CTest status, the entry's output) of each entry, and the counts expected.
CASES = [
    ([("run", GTEST_PASSED)], "3 0 0"),
    ([("fail", GTEST_SKIPPED_AND_FAILED)], "1 2 1"),
    ([("run", UNITTEST_OK)], "5 0 2"),
    ([("fail", UNITTEST_FAILED)], "3 3 3"),
    ([("fail", UNITTEST_FAILED_PLAIN)], "4 1 0"),
    ([("fail", "Segmentation fault\n")], "0 1 0"),
    ([("fail", "Ran 2 tests in 0.1s\n\nOK\nthen a crash\n")], "2 1 0"),
    ([("notrun", "")], "0 0 1"),
    ([("run", GTEST_PASSED), ("run", UNITTEST_OK), ("fail", "")], "8 1 2"),
]


def junit(entries):
    cases = "".join(f'<testcase name="e{i}" status="{status}">'
                    f"<system-out>{escape(output)}</system-out></testcase>"
                    for i, (status, output) in enumerate(entries))
    return f'<?xml version="1.0" encoding="UTF-8"?><testsuite>{cases}</testsuite>'


class CountTests(unittest.TestCase):
    def test_counts_the_cases_of_each_summary_and_an_entry_without_one_as_one(self):
        with tempfile.TemporaryDirectory() as folder:
            for entries, expected in CASES:
                with self.subTest(entries=entries):
                    path = Path(folder) / "junit.xml"
                    path.write_text(junit(entries))
                    counted = subprocess.run([ROOT / "scripts/count-tests", path],
                                             capture_output=True, text=True, check=True)
                    self.assertEqual(counted.stdout, expected + "\n")


if __name__ == "__main__":
    unittest.main()
