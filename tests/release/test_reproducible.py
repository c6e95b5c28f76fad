"""The same commit gives the same packages and programs, whatever the clone's path and the build's
time: two clones of the last commit, at paths of different lengths, each built and packaged with
the README's commands, give the same bytes. The second clone is made and built after the first is
packaged, minutes later by the clock, and in another time zone; SOURCE_DATE_EPOCH is unset, so that
the packages' times are the commit's. Slow (four builds without ccache): scripts/test runs it in its
release stage."""

import hashlib
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# Each tree as the README builds it, the targets that its package needs, and what it makes.
TREES = [("build/native", [], ["hlpmap", "compressed_papers"], ["hlpmap"], ".deb"),
         ("build/windows", ["-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake"], ["hlpmap"],
          ["hlpmap.exe"], ".zip")]


def run(command, folder, env):
    done = subprocess.run(command, cwd=folder, env=env, capture_output=True, text=True,
                          check=False)
    assert done.returncode == 0, f"{command}:\n{done.stdout}{done.stderr}"


def build_and_package(clone, time_zone):
    """Clones the last commit into CLONE, builds and packages it; returns the SHA-256 of each
    program and package by name."""
    env = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
    env["TZ"] = time_zone
    commit = subprocess.run(["git", "rev-parse", "HEAD"], cwd=ROOT, capture_output=True,
                            text=True, check=True).stdout.strip()
    run(["git", "clone", "--quiet", "--no-checkout", str(ROOT), str(clone)], clone.parent, env)
    run(["git", "checkout", "--quiet", commit], clone, env)
    digests = {}
    for tree, options, targets, programs, package_type in TREES:
        run(["cmake", "-S", ".", "-B", tree, "-DCMAKE_BUILD_TYPE=Release", *options], clone, env)
        run(["cmake", "--build", tree, "--parallel", str(os.cpu_count()), "--target", *targets],
            clone, env)
        run(["cpack", "--config", f"{tree}/CPackConfig.cmake", "-B", "packages"], clone, env)
        made = [clone / tree / program for program in programs]
        made += [p for p in (clone / "packages").iterdir() if p.suffix == package_type]
        for path in made:
            digests[path.name] = hashlib.sha256(path.read_bytes()).hexdigest()
    return digests


class ReproduciblePackages(unittest.TestCase):
    def test_two_clones_built_apart_give_the_same_bytes(self):
        with tempfile.TemporaryDirectory(prefix="hlpmap-reproducible-") as folder:
            first = build_and_package(Path(folder) / "a", "UTC0")
            second_clone = Path(folder) / "second-clone-at-a-longer-path" / "hlpmap"
            second_clone.parent.mkdir()
            second = build_and_package(second_clone, "JST-9")
        self.assertEqual(len(first), 4, first)  # the two programs and the two packages
        self.assertEqual(first, second)


if __name__ == "__main__":
    unittest.main()
