#!/usr/bin/python3
"""Checks a built plug-in DLL without running it: what any host needs of it.

- a 32-bit (PE32, i386) DLL;
- exactly one export, winampVisGetHeader, by name;
- imports from the system's own DLLs only (the C and C++ runtimes are
  linked in), delay-loaded ones included;
- bitmap resource 102, the splash picture: a 290 x 98, 4-bit, uncompressed
  DIB with the standard 16-colour palette.

    check-dll.py FILE.dll

Prints one line per finding and exits 1 when any check fails, 0 otherwise.
"""
import struct
import sys

import pefile

EXPORT = "winampVisGetHeader"
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "opengl32.dll", "glu32.dll",
               "winmm.dll", "msvcrt.dll"}
SPLASH_ID = 102
SPLASH_SIZE = (290, 98)
STANDARD_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def resource_data(pe, type_id, resource_id):
    """The bytes of the first language of a resource, or None."""
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return None
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != type_id:
            continue
        for entry in kind.directory.entries:
            if entry.id != resource_id:
                continue
            for language in entry.directory.entries:
                data = language.data.struct
                return pe.get_data(data.OffsetToData, data.Size)
    return None


def check_splash(dib):
    """Problems with the splash bitmap's bytes (a DIB without file header)."""
    if dib is None:
        return [f"no bitmap resource {SPLASH_ID} (the splash picture)"]
    if len(dib) < 40:
        return [f"bitmap {SPLASH_ID} is {len(dib)} bytes, shorter than its header"]
    size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", dib)
    problems = []
    if size != 40:
        problems.append(f"bitmap {SPLASH_ID} header is {size} bytes, not 40")
    if (width, height) != SPLASH_SIZE:
        problems.append(f"bitmap {SPLASH_ID} is {width} x {height}, not "
                        f"{SPLASH_SIZE[0]} x {SPLASH_SIZE[1]} bottom-up")
    if planes != 1 or bits != 4 or compression != 0:
        problems.append(f"bitmap {SPLASH_ID} has {planes} plane(s), {bits} bits per pixel, "
                        f"compression {compression}; the splash is 1, 4, 0")
    if problems:
        return problems
    row = ((width * bits + 31) // 32) * 4
    needed = size + 16 * 4 + row * height
    if len(dib) < needed:
        return [f"bitmap {SPLASH_ID} holds {len(dib)} bytes, {needed} needed"]
    palette = [struct.unpack_from("<BBB", dib, size + 4 * i)[::-1] for i in range(16)]
    if palette != STANDARD_PALETTE:
        problems.append(f"bitmap {SPLASH_ID} does not have the standard 16-colour palette")
    return problems


def check(path):
    """Returns (findings, problems) for the DLL at path."""
    try:
        pe = pefile.PE(path)
    except (OSError, pefile.PEFormatError) as error:
        return [], [f"not a readable PE file: {error}"]
    problems = []
    machine = pe.FILE_HEADER.Machine
    magic = pe.OPTIONAL_HEADER.Magic
    if machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"] or magic != 0x10B:
        problems.append(f"not PE32 i386 (machine 0x{machine:x}, optional header 0x{magic:x})")
    if not pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"]:
        problems.append("not a DLL")

    exports = []
    if hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        exports = [s.name.decode() if s.name else f"#{s.ordinal}"
                   for s in pe.DIRECTORY_ENTRY_EXPORT.symbols]
    if exports != [EXPORT]:
        problems.append(f"exports {exports or 'nothing'}; a plug-in exports {EXPORT} only")

    imports = []
    for attribute in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
        imports += [entry.dll.decode() for entry in getattr(pe, attribute, [])]
    foreign = sorted(name for name in imports if name.lower() not in SYSTEM_DLLS)
    if foreign:
        problems.append(f"imports from non-system DLLs: {', '.join(foreign)}")

    problems += check_splash(resource_data(pe, pefile.RESOURCE_TYPE["RT_BITMAP"], SPLASH_ID))
    findings = [
        f"PE32 i386 DLL, exports {', '.join(exports) or 'nothing'}",
        f"imports {', '.join(sorted(imports, key=str.lower)) or 'nothing'}",
    ]
    return findings, problems


def main():
    if len(sys.argv) != 2:
        print("usage: check-dll.py FILE.dll", file=sys.stderr)
        return 2
    findings, problems = check(sys.argv[1])
    for line in findings:
        print(f"{sys.argv[1]}: {line}")
    for line in problems:
        print(f"{sys.argv[1]}: FAIL: {line}")
    if not problems:
        print(f"{sys.argv[1]}: OK")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
