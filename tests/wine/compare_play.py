"""Plays one recording with the Linux zevr-play and with zevr-play.exe under
Wine and compares their event output byte for byte. The Windows side loads
zevrff.dll through its plain RMACreateInstance export and drives it through
the __stdcall interfaces, so equal output shows that the DLL keeps the
binary interface.

    compare_play.py --linux-play PATH --windows-play PATH --wine-run PATH
                    --prefix DIR --recording FILE --case NAME --work-dir DIR

The case names the recording played, the recording itself or a copy of it
damaged in one place, and the options given to both players.
"""

import argparse
import difflib
import os
import shutil
import struct
import subprocess
import sys

SKIP = 77
MOVI_SIZE_OFFSET = 2040
MOVI_ORIGIN = 2044
SIGNATURE_OFFSET = 72
INDEX_ENTRY_SIZE = 16


def index_offset(data):
    (movi_size,) = struct.unpack_from("<I", data, MOVI_SIZE_OFFSET)
    return MOVI_ORIGIN + movi_size


def frame_chunk_offset(data, frame):
    entry = index_offset(data) + 8 + INDEX_ENTRY_SIZE * frame
    (chunk_offset,) = struct.unpack_from("<I", data, entry + 8)
    return MOVI_ORIGIN + chunk_offset


def overwrite(data, offset, replacement):
    data[offset : offset + len(replacement)] = replacement


def intact(data):
    pass


def cut_inside_index(data):
    """Ten whole index entries and part of the next are left."""
    del data[index_offset(data) + 8 + INDEX_ENTRY_SIZE * 10 + 5 :]


# Each case: the damage done to a copy of the recording (each changes four
# bytes and keeps the length, or cuts the file), the options that zevr-play
# is given and the exit status both players must end with: 1 for a report,
# and for a stream that ends short of its duration.
CASES = {
    "intact": (intact, [], 0),
    "intact_sync_io": (intact, ["--sync-io"], 0),
    "seeks": (intact, ["--seek", "1000", "--seek", "2.5s"], 0),
    "bad_signature": (lambda data: overwrite(data, SIGNATURE_OFFSET, b"XVR "), [], 1),
    "no_index": (lambda data: overwrite(data, index_offset(data), b"junk"), [], 1),
    "bad_frame_chunk": (lambda data: overwrite(data, frame_chunk_offset(data, 1), b"01wb"), [], 1),
    "cut_inside_index": (cut_inside_index, [], 1),
}


def play(command, cwd):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return result.returncode, result.stdout, result.stderr


def show(label, code, out, err):
    print(f"--- {label}: exit code {code}")
    sys.stdout.write(out.decode("utf-8", "replace"))
    if err:
        print(f"--- {label}, standard error:")
        sys.stdout.write(err.decode("utf-8", "replace"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("--linux-play", "--windows-play", "--wine-run", "--prefix", "--recording", "--work-dir"):
        parser.add_argument(name, required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()

    if not os.access(args.linux_play, os.X_OK):
        print(f"no Linux zevr-play at {args.linux_play}: build the Linux tree first")
        return SKIP
    if not os.path.isfile(args.recording):
        print(f"no recording at {args.recording}")
        return 1

    data = bytearray(open(args.recording, "rb").read())
    original = bytes(data)
    damage, options, wanted_exit = CASES[args.case]
    damage(data)
    if damage is not intact and bytes(data) == original:
        print(f"the case {args.case} left the recording unchanged")
        return 1

    # Both players are given the same plain file name, so that nothing in the
    # output depends on how each system spells paths.
    work_dir = os.path.join(args.work_dir, args.case)
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    name = args.case + ".zevr"
    with open(os.path.join(work_dir, name), "wb") as out:
        out.write(data)

    arguments = ["--events", *options, "--", name]
    linux = play([args.linux_play, *arguments], work_dir)
    windows = play([args.wine_run, args.prefix, args.windows_play, *arguments], work_dir)
    if windows[0] == SKIP:
        show("zevr-play.exe", *windows)
        return SKIP

    same_exit, same_output = linux[0] == windows[0] == wanted_exit, linux[1] == windows[1]
    if same_exit and same_output and linux[1]:
        print(f"equal output, {len(linux[1])} bytes, exit code {linux[0]}")
        return 0
    if not same_exit:
        print(f"--- exit codes {linux[0]} (Linux) and {windows[0]} (Wine), wanted {wanted_exit}")
    show("zevr-play (Linux)", *linux)
    show("zevr-play.exe (Wine)", *windows)
    if not linux[1]:
        print("--- the Linux zevr-play wrote no events")
    if not same_output:
        print("--- difference, Linux to Wine:")
        diff = difflib.unified_diff(
            linux[1].decode("utf-8", "replace").splitlines(True),
            windows[1].decode("utf-8", "replace").splitlines(True),
            "linux",
            "wine",
        )
        sys.stdout.writelines(diff)
    return 1


if __name__ == "__main__":
    sys.exit(main())
