"""What the checks of the built Windows images share: pefile, which they
need (the check is skipped without it), the header values they test, and
the DLLs that every Windows has."""

import sys

SKIP = 77
try:
    import pefile  # noqa: F401 (re-exported for the checks)
except ImportError:
    print("pefile is not installed (Debian: python3-pefile)")
    sys.exit(SKIP)

IMAGE_FILE_MACHINE_I386 = 0x014C
IMAGE_FILE_DLL = 0x2000
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}


def text(value):
    """pefile gives names as bytes or as str, by version and field."""
    return value.decode("utf-8") if isinstance(value, bytes) else value
