"""Reads a built zevrff.dll and checks what a 32-bit Windows host relies on:
machine and DLL flag, the one undecorated export, imports from Windows' own
DLLs only, and the version block.

    /usr/bin/python3 check_dll.py path/to/zevrff.dll
"""

import sys
import unittest

from pe_image import IMAGE_FILE_DLL, IMAGE_FILE_MACHINE_I386, SYSTEM_DLLS, pefile, text

VFT_DLL = 0x2
VOS__WINDOWS32 = 0x4
VOS_NT_WINDOWS32 = 0x40004
VERSION_1_0_0_0 = (0x00010000, 0x00000000)


STRINGS = {
    "Comments": "",
    "CompanyName": "Zevrolan Systems",
    "FileDescription": "Zevrolan RealSystem File Format Plugin",
    "FileVersion": "1.0.0.0",
    "InternalName": "zevrff.dll",
    "LegalCopyright": "Copyright (c) 2026 Zevrolan Systems. All rights reserved.",
    "LegalTrademarks": "Zevrolan is a trademark of Zevrolan Systems.",
    "OriginalFilename": "zevrff.dll",
    "PrivateBuild": "",
    "ProductName": "Zevrolan",
    "ProductVersion": "1.0.0.0",
    "SpecialBuild": "",
}

DLL_PATH = None


class ModuleImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(DLL_PATH)

    def file_info(self, key):
        for group in getattr(self.pe, "FileInfo", []):
            for info in group:
                if text(info.Key) == key:
                    return info
        self.fail(f"the version block has no {key}")

    def test_is_a_32_bit_x86_dll(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, IMAGE_FILE_MACHINE_I386)
        self.assertTrue(self.pe.FILE_HEADER.Characteristics & IMAGE_FILE_DLL)
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, pefile.OPTIONAL_HEADER_MAGIC_PE)

    def test_exports_only_the_plain_entry_name(self):
        names = [text(symbol.name) for symbol in self.pe.DIRECTORY_ENTRY_EXPORT.symbols]
        self.assertEqual(names, ["RMACreateInstance"])

    def test_imports_only_system_dlls(self):
        imported = {text(entry.dll).lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertTrue(imported, "the DLL imports nothing at all")
        self.assertLessEqual(imported, SYSTEM_DLLS)

    def test_fixed_versions_and_file_type(self):
        self.assertEqual(len(self.pe.VS_FIXEDFILEINFO), 1)
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), VERSION_1_0_0_0)
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), VERSION_1_0_0_0)
        self.assertEqual(fixed.FileType, VFT_DLL)
        self.assertIn(fixed.FileOS, (VOS__WINDOWS32, VOS_NT_WINDOWS32))

    def test_string_table_holds_every_item(self):
        tables = self.file_info("StringFileInfo").StringTable
        self.assertEqual([text(table.LangID).lower() for table in tables], ["040904b0"])
        found = {text(name): text(value) for name, value in tables[0].entries.items()}
        for name, expected in STRINGS.items():
            with self.subTest(item=name):
                self.assertIn(name, found)
                self.assertEqual(found[name], expected)
        self.assertEqual(set(found), set(STRINGS))

    def test_translation_is_us_english_unicode(self):
        variables = self.file_info("VarFileInfo").Var
        translations = [text(v.entry.get(b"Translation", v.entry.get("Translation"))) for v in variables]
        self.assertEqual(translations, ["0x0409 0x04b0"])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    DLL_PATH = sys.argv.pop(1)
    unittest.main(verbosity=2)
