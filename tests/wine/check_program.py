"""Reads a built Windows program and checks what its users rely on: a 32-bit
console program that needs only Windows' own DLLs, with a version block that
names it.

    /usr/bin/python3 check_program.py PROGRAM.exe "FILE DESCRIPTION"
"""

import os
import sys

from pe_image import IMAGE_FILE_DLL, IMAGE_FILE_MACHINE_I386, SYSTEM_DLLS, pefile, text

IMAGE_SUBSYSTEM_WINDOWS_CUI = 3
VFT_APP = 0x1


def version_strings(pe):
    strings = {}
    for group in getattr(pe, "FileInfo", []):
        for info in group:
            for table in getattr(info, "StringTable", []):
                strings.update({text(k): text(v) for k, v in table.entries.items()})
    return strings


def main():
    path, description = sys.argv[1], sys.argv[2]
    pe = pefile.PE(path)
    name = os.path.basename(path)
    problems = []

    def expect(condition, message):
        if not condition:
            problems.append(message)

    expect(pe.FILE_HEADER.Machine == IMAGE_FILE_MACHINE_I386, f"machine {pe.FILE_HEADER.Machine:#x}, not i386")
    expect(not pe.FILE_HEADER.Characteristics & IMAGE_FILE_DLL, "built as a DLL")
    expect(pe.OPTIONAL_HEADER.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI, "not a console program")
    imports = {text(entry.dll).lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    expect(imports <= SYSTEM_DLLS, f"needs DLLs that Windows does not have: {sorted(imports - SYSTEM_DLLS)}")
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    expect(fixed is not None and fixed.FileType == VFT_APP, "no version block for a program")
    strings = version_strings(pe)
    for key, wanted in (("FileDescription", description), ("OriginalFilename", name), ("InternalName", name),
                        ("CompanyName", "Zevrolan Systems"), ("ProductName", "Zevrolan")):
        expect(strings.get(key) == wanted, f"version block {key} is {strings.get(key)!r}, wanted {wanted!r}")
    expect(strings.get("FileVersion", "").count(".") == 3, f"FileVersion {strings.get('FileVersion')!r}")
    for problem in problems:
        print(f"{name}: {problem}")
    if not problems:
        print(f"{name}: i386 console program, {sorted(imports)}, version {strings['FileVersion']}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
