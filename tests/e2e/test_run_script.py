"""scripts/run as a new user runs it: it registers the system's 7-Zip and maps the sample."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import WINDOWS

ROOT = Path(__file__).resolve().parents[2]


@unittest.skipIf(WINDOWS or not shutil.which("7z") or not shutil.which("chmcmd"),
                 "needs the native tool, 7z and chmcmd")
class RunScript(unittest.TestCase):
    def test_maps_the_sample_for_a_user_without_a_registered_7zip(self):
        home = tempfile.mkdtemp(prefix="hlpmap-home-")
        self.addCleanup(shutil.rmtree, home)
        env = {k: v for k, v in os.environ.items() if k not in ("HLPMAP_REGISTRY", "XDG_CONFIG_HOME")}
        env["HOME"] = home
        for _ in range(2):  # registers once, then finds the registration
            result = subprocess.run([ROOT / "scripts/run"], env=env, capture_output=True,
                                    check=False)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            out = result.stdout.decode()
            map_lines = out[out.index("---- "):].splitlines()[1:]
            self.assertEqual([line.rsplit("\t", 1)[1] for line in map_lines],
                             ["1001", "2", "131172"])
            self.assertEqual([os.path.basename(line.split("\t")[0]) for line in map_lines],
                             ["main.htm", "print.htm", "settings.htm"])
        registration = Path(home, ".config/hlpmap/HKEY_CURRENT_USER.reg").read_text()
        self.assertIn(f'"Path"="{home}/.local/lib/hlpmap/7-Zip"', registration)
        self.assertTrue(Path(home, ".local/lib/hlpmap/7-Zip/7z.exe").is_symlink())


if __name__ == "__main__":
    unittest.main()
