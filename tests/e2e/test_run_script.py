"""scripts/run as a new user runs it: it registers the system's 7-Zip and maps the sample."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import SYSTEM_7Z, WINDOWS

ROOT = Path(__file__).resolve().parents[2]
SAMPLE_NOTE = ("The names are the strings the help file stores for its contexts; chmcmd stores"
               " topic paths\nthere, not the IDH_ names in examples/help/sample.hhp. The numbers"
               " are its [MAP] values.\n")


@unittest.skipIf(WINDOWS or not SYSTEM_7Z or not shutil.which("chmcmd"),
                 "needs the native tool, 7-Zip and chmcmd")
class RunScript(unittest.TestCase):
    def setUp(self):
        self.home = Path(tempfile.mkdtemp(prefix="hlpmap-home-"))
        self.addCleanup(shutil.rmtree, self.home)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("HLPMAP_REGISTRY", "XDG_CONFIG_HOME")}
        self.env["HOME"] = str(self.home)
        self.user_file = self.home / ".config/hlpmap/HKEY_CURRENT_USER.reg"
        if Path("/etc/hlpmap/HKEY_LOCAL_MACHINE.reg").exists():
            # The system-wide registration that the .deb installs comes first, and would spare
            # scripts/run registering 7-Zip: a registry folder of the test's own stands in.
            self.env["HLPMAP_REGISTRY"] = str(self.home / "registry")
            self.user_file = self.home / "registry/HKEY_CURRENT_USER.reg"

    def run_script(self, *arguments):
        return subprocess.run([ROOT / "scripts/run", *arguments], env=self.env,
                              capture_output=True, check=False)

    def maps_the_sample(self):
        """Runs scripts/run on the sample; returns what it printed."""
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        out = result.stdout.decode()
        shown = out[out.index("---- "):]
        self.assertTrue(shown.endswith(SAMPLE_NOTE), shown)
        map_lines = shown[:-len(SAMPLE_NOTE)].splitlines()[1:]
        self.assertEqual([line.rsplit("\t", 1)[1] for line in map_lines],
                         ["1001", "2", "131172"])
        self.assertEqual([os.path.basename(line.split("\t")[0]) for line in map_lines],
                         ["main.htm", "print.htm", "settings.htm"])
        self.assertIn(f'"Path"="{self.home}/.local/lib/hlpmap/7-Zip"', self.user_file.read_text())
        link = self.home / ".local/lib/hlpmap/7-Zip/7z.exe"
        self.assertTrue(link.is_symlink())
        self.assertEqual(os.readlink(link), SYSTEM_7Z)
        return out

    def test_registers_7zip_once_for_a_user_without_it(self):
        self.assertIn("Registered ", self.maps_the_sample())
        self.assertNotIn("Registered ", self.maps_the_sample())

    def test_replaces_a_registration_of_a_folder_without_7z_exe(self):
        self.user_file.parent.mkdir(parents=True)
        stale = ('REGEDIT4\n[HKEY_CURRENT_USER\\Software\\7-Zip]\n'
                 f'"Path"="{self.home}/deleted"\n')
        self.user_file.write_text(stale)
        out = self.maps_the_sample()
        self.assertIn("Registered ", out)
        self.assertIn(f"kept it as {self.user_file}.old", out)
        self.assertEqual(Path(f"{self.user_file}.old").read_text(), stale)

    def test_a_help_file_named_shows_its_map_last_without_the_sample_note(self):
        self.maps_the_sample()
        chm = self.home / "app.chm"
        shutil.copy(ROOT / "build/sample/sample.chm", chm)
        result = self.run_script(chm)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        written = (self.home / "MAP.H").read_bytes()
        self.assertEqual(written.count(b"#define "), 3)
        self.assertTrue(result.stdout.endswith(f"---- {self.home}/MAP.H\n".encode() + written),
                        result.stdout)

    def test_a_failed_compile_of_the_sample_is_an_error_that_shows_why(self):
        sample = ROOT / "build/sample"
        if sample.exists():
            aside = Path(tempfile.mkdtemp(prefix="hlpmap-sample-")) / "sample"
            sample.rename(aside)
            self.addCleanup(shutil.rmtree, aside.parent)
            self.addCleanup(lambda: shutil.rmtree(sample, True) or aside.rename(sample))
        else:
            self.addCleanup(shutil.rmtree, sample, True)
        tools = self.home / "bin"
        tools.mkdir()
        (tools / "chmcmd").write_text("#!/bin/sh\necho 'sample.hhp: no such topic'\n")
        (tools / "chmcmd").chmod(0o755)
        self.env["PATH"] = f"{tools}:{self.env['PATH']}"
        result = self.run_script()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"sample.hhp: no such topic", result.stderr)
        self.assertNotIn(b"---- ", result.stdout)


if __name__ == "__main__":
    unittest.main()
