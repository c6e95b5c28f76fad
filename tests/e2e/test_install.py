"""The tool as it is installed: `cmake --install` into a temporary root, the .deb with its
registration of 7-Zip, and the Windows .zip."""

import gzip
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

from harness import (BUILD, CHMCMD, CONTEXTS, EXAMPLE, ROOT, SYSTEM_7Z, USAGE, USAGE_LOG, WINDOWS,
                     command, compile_help, lines, project_version, session, text_value,
                     topic_numbers)
from pe_resources import RT_VERSION, resources, version_info

MAN_PAGE = "share/man/man1/hlpmap.1.gz"
DOCS = ["share/doc/hlpmap/README.md.gz", "share/doc/hlpmap/changelog.gz",
        "share/doc/hlpmap/copyright"]
LINTIAN_OVERRIDES = "usr/share/lintian/overrides/hlpmap"


def make_package(into, umask=-1):
    """Runs CPack on the build tree, as the README does, under UMASK where one is given (CPack
    puts the package's files in place under INTO); returns the one package it made."""
    made = subprocess.run(["cpack", "--config", BUILD / "CPackConfig.cmake", "-B", into],
                          capture_output=True, umask=umask, check=False)
    assert made.returncode == 0, made.stdout + made.stderr
    made = [p for p in Path(into).iterdir() if p.suffix in (".deb", ".zip")]
    assert len(made) == 1, made
    return made[0]


def file_system(folder):
    return subprocess.run(["stat", "-f", "-c", "%T", folder], capture_output=True, text=True,
                          check=True).stdout.strip()


def installed_size(root):
    """Installed-Size as Debian's dpkg-gencontrol counts it over an unpacked package: each file or
    link its size in whole KiB, rounded up, and each folder, ROOT too, 1."""
    size = 0
    for path in [Path(root), *Path(root).rglob("*")]:
        if path.is_symlink() or path.is_file():
            size += -(-path.lstat().st_size // 1024)
        else:
            size += 1
    return size


def files_under(root):
    return sorted(str(p.relative_to(root)) for p in Path(root).rglob("*") if not p.is_dir())


class Installing(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="hlpmap-install-"))
        self.addCleanup(shutil.rmtree, self.root)

    def map_sample(self, tool, registry):
        """Runs an installed tool on the compiled sample with the registry files in the folder;
        returns the number of each topic in MAP.H."""
        work = self.root / "work"
        shutil.copytree(EXAMPLE, work)
        compile_help(work, "sample.hhp")
        result = subprocess.run([tool, "sample.chm"], cwd=work, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL,
                                env=dict(os.environ, HLPMAP_REGISTRY=str(registry)), check=False)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertTrue(result.stdout.endswith(lines("Exiting program.")))
        return topic_numbers((work / "MAP.H").read_bytes())

    @unittest.skipIf(WINDOWS or not SYSTEM_7Z or not CHMCMD, "needs the native tool, 7z, chmcmd")
    def test_install_puts_the_tool_and_its_manual_page_in_place(self):
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.root], check=True,
                       stdout=subprocess.DEVNULL)
        self.assertEqual(files_under(self.root), ["bin/hlpmap"] + DOCS + [MAN_PAGE])
        self.assertTrue(os.access(self.root / "bin/hlpmap", os.X_OK))

        page = subprocess.run(["man", "--warnings", "-l", self.root / MAN_PAGE],
                              env=dict(os.environ, MANWIDTH="80"), capture_output=True,
                              check=True)
        self.assertEqual(page.stderr, b"")
        for heading in (b"SYNOPSIS", b"EXIT STATUS", b"FILES", b"EXAMPLES", b"SEE ALSO"):
            self.assertIn(heading, page.stdout)

        # Registered by hand for the user, as the README shows.
        seven_zip = self.root / "7-Zip"
        seven_zip.mkdir()
        (seven_zip / "7z.exe").symlink_to(SYSTEM_7Z)
        registry = session().registry
        registry.set(hkcu=[text_value("Path", str(seven_zip))])
        self.assertEqual(self.map_sample(self.root / "bin/hlpmap", registry.folder), CONTEXTS)

    @unittest.skipIf(WINDOWS or not SYSTEM_7Z or not CHMCMD, "needs the native tool, 7z, chmcmd")
    def test_the_deb_registers_7zip_for_everyone(self):
        deb = make_package(self.root / "package")
        self.assertEqual(deb.name, f"hlpmap_{project_version()}_amd64.deb")
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True,
                                 check=True).stdout.decode()
        self.assertIn("7zip", depends.split(", "))

        unpacked = self.root / "unpacked"
        subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
        self.assertEqual(files_under(unpacked),
                         ["etc/hlpmap/HKEY_LOCAL_MACHINE.reg", "usr/bin/hlpmap",
                          "usr/lib/hlpmap/7-Zip/7z.exe"] + [f"usr/{doc}" for doc in DOCS] +
                         [LINTIAN_OVERRIDES, f"usr/{MAN_PAGE}"])
        self.assertEqual(os.readlink(unpacked / "usr/lib/hlpmap/7-Zip/7z.exe"), "../../../bin/7zz")
        registration = (unpacked / "etc/hlpmap/HKEY_LOCAL_MACHINE.reg").read_text()
        self.assertTrue(registration.startswith("REGEDIT4\n"))
        self.assertIn('[HKEY_LOCAL_MACHINE\\Software\\7-Zip]\n"Path"="/usr/lib/hlpmap/7-Zip/"\n',
                      registration)

        # The package's registration, moved onto the unpacked root, with 7zz where the package
        # that the .deb depends on puts it.
        (unpacked / "usr/bin/7zz").symlink_to(SYSTEM_7Z)
        registry = self.root / "registry"
        registry.mkdir()
        (registry / "HKEY_LOCAL_MACHINE.reg").write_text(
            registration.replace('"/usr/lib/', f'"{unpacked}/usr/lib/'))
        self.assertEqual(self.map_sample(unpacked / "usr/bin/hlpmap", registry), CONTEXTS)

    @unittest.skipIf(WINDOWS, "the native package")
    def test_the_deb_passes_lintian_and_says_what_it_holds(self):
        deb = make_package(self.root / "package")
        lintian = shutil.which("lintian")
        self.assertIsNotNone(lintian, "no lintian: scripts/install-packages test installs it")
        # lintian wants a flag to run as root, as the tests do on a fresh machine.
        checked = subprocess.run([lintian, "--fail-on", "error,warning"] +
                                 (["--allow-root"] if os.geteuid() == 0 else []) + [deb],
                                 capture_output=True, text=True, check=False)
        complaints = [line for line in checked.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(complaints, [], checked.stdout + checked.stderr)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

        description = subprocess.run(["dpkg-deb", "-f", deb, "Description"], capture_output=True,
                                     text=True, check=True).stdout
        for mention in ("MAP.H", "7-Zip", "/etc/hlpmap/HKEY_LOCAL_MACHINE.reg"):
            self.assertIn(mention, description)

        unpacked = self.root / "unpacked"
        subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
        docs = unpacked / "usr/share/doc/hlpmap"
        for paper, source in (("changelog.gz", "packaging/changelog"),
                              ("README.md.gz", "README.md")):
            self.assertEqual(gzip.decompress((docs / paper).read_bytes()),
                             (ROOT / source).read_bytes(), paper)
        self.assertEqual(gzip.decompress((unpacked / "usr" / MAN_PAGE).read_bytes()),
                         (ROOT / "doc/hlpmap.1").read_bytes())
        copyright_file = (docs / "copyright").read_text()
        self.assertTrue(copyright_file.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        licence = (ROOT / "LICENSE").read_text()
        holder = re.search(r"^Copyright \(c\) (.*)$", licence, re.MULTILINE).group(1)
        self.assertIn(f"\nFiles: *\nCopyright: {holder}\nLicense: Expat\n", copyright_file)
        terms = licence[licence.index("Permission "):].strip().split("\n")
        self.assertTrue(copyright_file.endswith(
            "\nLicense: Expat\n" + "".join(f" {line or '.'}\n" for line in terms)))

    @unittest.skipIf(WINDOWS, "the native package")
    def test_scripts_package_builds_the_deb_as_debian_builds_its_packages(self):
        made = subprocess.run([ROOT / "scripts/package"], capture_output=True, check=False)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        deb = ROOT / f"build/package/hlpmap_{project_version()}_amd64.deb"
        # Nothing at any level, the overridden tags aside.
        checked = subprocess.run(["lintian", "--pedantic", "-I"] +
                                 (["--allow-root"] if os.geteuid() == 0 else []) + [deb],
                                 capture_output=True, text=True, check=False)
        self.assertEqual((checked.returncode, checked.stdout), (0, ""), checked.stderr)

        # Debian's flags with every hardening feature, and no warning made an error by us.
        def flags(kind):
            return subprocess.run(["dpkg-buildflags", "--get", kind], cwd=ROOT,
                                  env=dict(os.environ, DEB_BUILD_MAINT_OPTIONS="hardening=+all"),
                                  capture_output=True, text=True, check=True).stdout.strip()
        cache = (ROOT / "build/package/native/CMakeCache.txt").read_text()
        self.assertIn(f"\nCMAKE_CXX_FLAGS:STRING={flags('CPPFLAGS')} {flags('CXXFLAGS')}\n", cache)
        self.assertIn("-D_FORTIFY_SOURCE=2", flags("CPPFLAGS"))
        self.assertIn(f"\nCMAKE_EXE_LINKER_FLAGS:STRING={flags('LDFLAGS')}\n", cache)
        self.assertNotIn("CMAKE_COMPILE_WARNING_AS_ERROR:BOOL=ON", cache)
        unpacked = self.root / "unpacked"
        subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
        program = unpacked / "usr/bin/hlpmap"
        dynamic = subprocess.run(["readelf", "--wide", "--dynamic", "--program-headers",
                                  "--dyn-syms", program],
                                 capture_output=True, text=True, check=True).stdout
        self.assertRegex(dynamic, r"\(FLAGS_1\) +Flags: NOW")
        self.assertIn("GNU_RELRO", dynamic)
        self.assertIn("__stack_chk_fail", dynamic)
        overrides = (unpacked / LINTIAN_OVERRIDES).read_text()
        self.assertIn("hlpmap: spelling-error-in-binary wiil will [usr/bin/hlpmap]\n", overrides)

    @unittest.skipIf(WINDOWS, "the native package")
    def test_the_deb_is_the_same_bytes_whatever_the_umask_and_file_system(self):
        # CPack puts the files in place under the folder it writes to: on tmpfs, on the build
        # tree's disk, and in the temporary folder.
        places = [(0o022, BUILD), (0o002, Path("/dev/shm")), (0o077, self.root)]
        made = {}
        for umask, parent in places:
            folder = Path(tempfile.mkdtemp(prefix="hlpmap-package-", dir=parent))
            self.addCleanup(shutil.rmtree, folder)
            made[(oct(umask), file_system(folder))] = make_package(folder, umask)
        self.assertIn("tmpfs", [kind for _, kind in made])
        self.assertGreater(len({kind for _, kind in made}), 1, made.keys())
        digests = {place: hashlib.sha256(deb.read_bytes()).hexdigest()
                   for place, deb in made.items()}
        self.assertEqual(len(set(digests.values())), 1, digests)

        deb = next(iter(made.values()))
        unpacked = self.root / "unpacked"
        subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
        counted = subprocess.run(["dpkg-deb", "-f", deb, "Installed-Size"], capture_output=True,
                                 text=True, check=True).stdout.strip()
        self.assertEqual(int(counted), installed_size(unpacked))

    @unittest.skipUnless(WINDOWS, "the Windows package")
    def test_the_zip_holds_a_tool_that_runs_and_papers_for_windows(self):
        version = project_version()
        package = make_package(self.root / "package")
        self.assertEqual(package.name, f"hlpmap-{version}-windows-x64.zip")
        top = f"hlpmap-{version}"
        with zipfile.ZipFile(package) as archive:
            members = archive.namelist()
            self.assertEqual(members, [f"{top}/", f"{top}/LICENSE.txt", f"{top}/MANUAL.txt",
                                       f"{top}/README.txt", f"{top}/hlpmap.exe"])
            archive.extractall(self.root)
        # The README with the version in the folder names it shows.
        readme = (ROOT / "packaging/README.txt").read_text().replace("@PROJECT_VERSION@", version)
        licence = (ROOT / "LICENSE").read_text()
        for paper, text in (("README.txt", readme), ("LICENSE.txt", licence)):
            self.assertEqual((self.root / top / paper).read_bytes(),
                             text.encode().replace(b"\n", b"\r\n"), paper)
        # The README for Windows users says nothing of building on Linux.
        readme = (self.root / top / "README.txt").read_text()
        for mention in ("apt", "scripts/", "Linux", "Debian", "POSIX", "@"):
            self.assertNotIn(mention, readme)
        for mention in ("7-Zip", "hlpmap.exe", "Exit status", "Troubleshooting", '"\\7z.exe"e -y',
                        f"hlpmap-{version}"):
            self.assertIn(mention, readme)
        # Nothing in it points outside the .zip, but to 7-Zip.
        for name in re.findall(r"[\w.-]+\.(?:txt|exe|1)\b", readme):
            self.assertIn(name, [Path(member).name for member in members] + ["7z.exe"])
        self.assertEqual(re.findall(r"\w+://[^\s)]+", readme), ["https://www.7-zip.org/"])

        # The reference: the manual page as text, as a Windows editor reads it.
        manual = (self.root / top / "MANUAL.txt").read_bytes()
        self.assertTrue(manual.startswith(b"\xef\xbb\xbfHLPMAP(1)"), manual[:80])
        self.assertEqual(manual.count(b"\n"), manual.count(b"\r\n"))
        manual = manual.decode("utf-8-sig")
        self.assertNotRegex(manual, "[\b\x1b]")
        for heading in ("SYNOPSIS", "EXIT STATUS", "FILES", "NOTES", "EXAMPLES", "BUGS"):
            self.assertRegex(manual, f"\r\n{heading}\r\n")
        self.assertIn(f"hlpmap {version}", manual)
        self.assertIn("\u03a9", manual)  # in the text of names on Windows

        tool = self.root / top / "hlpmap.exe"
        info = version_info(resources(tool.read_bytes())[(RT_VERSION, 1, 0x0409)])
        self.assertEqual(info["strings"]["040904B0"]["ProductVersion"], version)
        result = subprocess.run(command(tool, []), cwd=self.root,
                                env=session().env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL,
                                check=False)
        self.assertEqual(result.returncode, USAGE)
        self.assertTrue(result.stdout.endswith(USAGE_LOG))


if __name__ == "__main__":
    unittest.main()
