"""What the Windows program says it is: the version resource that Explorer's Details tab shows,
the application manifest that the loader reads, and the libraries that the loader loads for it."""

import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from harness import TOOL, WINDOWS, project_version
from pe_resources import RT_MANIFEST, RT_VERSION, imported_libraries, resources, version_info

ROOT = Path(__file__).resolve().parents[2]
US_ENGLISH = 0x0409
UTF_16 = 1200
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"


def expected_strings(version):
    copyright_line = next(line for line in (ROOT / "LICENSE").read_text().splitlines()
                          if line.startswith("Copyright "))
    return {"CompanyName": "The hlpmap authors",
            "FileDescription": "Writes the context map of a compiled HTML Help file as a C header",
            "FileVersion": version, "InternalName": "hlpmap", "LegalCopyright": copyright_line,
            "OriginalFilename": "hlpmap.exe", "ProductName": "hlpmap", "ProductVersion": version}


def version_numbers(version):
    """A version as the fixed file information of a version resource holds it: four numbers."""
    numbers = tuple(int(n) for n in version.split("."))
    return numbers + (0,) * (4 - len(numbers))


@unittest.skipUnless(WINDOWS, "the Windows tool")
class WhatTheProgramSaysItIs(unittest.TestCase):
    def setUp(self):
        self.resources = resources(TOOL.read_bytes())
        self.assertEqual(sorted(self.resources),
                         [(RT_VERSION, 1, US_ENGLISH), (RT_MANIFEST, 1, US_ENGLISH)])

    def test_the_version_resource_names_the_tool_its_authors_and_the_project_version(self):
        version = project_version()
        info = version_info(self.resources[(RT_VERSION, 1, US_ENGLISH)])
        self.assertEqual(info["file_version"], version_numbers(version))
        self.assertEqual(info["product_version"], version_numbers(version))
        self.assertEqual(info["strings"], {"040904B0": expected_strings(version)})
        self.assertEqual(info["translations"], [(US_ENGLISH, UTF_16)])

    def test_the_manifest_runs_the_tool_as_its_caller_on_windows_7_to_11(self):
        manifest = ElementTree.fromstring(self.resources[(RT_MANIFEST, 1, US_ENGLISH)])
        self.assertEqual(manifest.tag, f"{ASM_V1}assembly")
        self.assertEqual(manifest.find(f"{ASM_V1}assemblyIdentity").get("version"),
                         ".".join(map(str, version_numbers(project_version()))))
        levels = manifest.findall(f"{ASM_V3}trustInfo/{ASM_V3}security/"
                                  f"{ASM_V3}requestedPrivileges/{ASM_V3}requestedExecutionLevel")
        self.assertEqual([(level.get("level"), level.get("uiAccess")) for level in levels],
                         [("asInvoker", "false")])
        systems = manifest.findall(f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/"
                                   f"{COMPATIBILITY}supportedOS")
        self.assertEqual(sorted(system.get("Id") for system in systems), sorted(SUPPORTED_OS))
        # Names pass through in the system's ANSI code page: no UTF-8 code page of its own.
        self.assertEqual([element.tag for element in manifest.iter()
                          if element.tag.endswith("}activeCodePage")], [])

    def test_the_program_starts_without_the_window_library(self):
        # USER32 costs every start its loading, and the tool shows no window.
        libraries = [name.upper() for name in imported_libraries(TOOL.read_bytes())]
        self.assertIn("KERNEL32.DLL", libraries)
        self.assertNotIn("USER32.DLL", libraries)


if __name__ == "__main__":
    unittest.main()
