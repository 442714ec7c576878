"""Converts AVI files that ffmpeg makes with the Linux zevr-mux and with
zevr-mux.exe under Wine, and compares what they write: the recordings byte
for byte, the result lines and messages line for line, the exit codes. The
refusals and the handling of an existing output (-y, a folder, the null
device) must agree as well.

    compare_mux.py --linux-mux PATH --windows-mux PATH --wine-run PATH
                   --prefix DIR --case NAME --work-dir DIR
"""

import argparse
import os
import shutil
import subprocess
import sys

SKIP = 77
TEST_PICTURE = ["-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-t", "2", "-fflags", "+bitexact",
                "-flags:v", "+bitexact"]


def ffmpeg(work_dir, name, *arguments, pipe=False):
    out = os.path.join(work_dir, name)
    command = ["ffmpeg", "-v", "error", "-y", *arguments, "-f", "avi"]
    if pipe:
        # Written into a pipe: no index, no sizes, as a recorder still writing leaves it.
        with open(out, "wb") as f:
            subprocess.run(command + ["pipe:1"], check=True, stdout=f)
    else:
        subprocess.run(command + [out], check=True)
    return name


def mpeg4_with_index(work_dir):
    return ffmpeg(work_dir, "in.avi", *TEST_PICTURE, "-c:v", "mpeg4", "-g", "7", "-bf", "1")


def mjpeg_in_a_pipe(work_dir):
    return ffmpeg(work_dir, "in.avi", *TEST_PICTURE, "-c:v", "mjpeg", pipe=True)


def two_streams_at_ntsc_rate(work_dir):
    return ffmpeg(work_dir, "in.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-f", "lavfi", "-i",
                  "testsrc2=size=80x60:rate=30000/1001", "-t", "1", "-map", "0", "-map", "1", "-c:v", "mjpeg")


def odd_raw_frames(work_dir):
    return ffmpeg(work_dir, "in.avi", "-f", "lavfi", "-i", "testsrc=size=5x3:rate=10", "-t", "1", "-c:v",
                  "rawvideo", "-pix_fmt", "gray")


# A name in Latin, Cyrillic and CJK scripts, none of which one ANSI code page holds.
ANY_SCRIPT = "vidéo Видео 日本"


def named_in_any_script(work_dir):
    name = ffmpeg(work_dir, "in.avi", *TEST_PICTURE, "-c:v", "mjpeg")
    os.rename(os.path.join(work_dir, name), os.path.join(work_dir, ANY_SCRIPT + ".avi"))
    return ANY_SCRIPT + ".avi"


def existing(work_dir, name="out.zevr", content=b"an older file"):
    with open(os.path.join(work_dir, name), "wb") as f:
        f.write(content)


# Each case: the source, the runs made in turn (arguments; OUT stands for the
# output, NULL for the null device), and what each run must end with.
CASES = {
    "mpeg4_with_index": (mpeg4_with_index, [(["IN", "OUT"], 0)]),
    "mjpeg_in_a_pipe": (mjpeg_in_a_pipe, [(["IN", "OUT"], 0), (["--strict", "IN", "strict.zevr"], 1)]),
    "second_stream_drifts": (two_streams_at_ntsc_rate, [(["--stream", "1", "IN", "OUT"], 0)]),
    "odd_raw_frames": (odd_raw_frames, [(["--format-version", "0.9", "--preroll", "1200", "IN", "OUT"], 0)]),
    "existing_output": (mpeg4_with_index, [(["IN", "OUT"], 1), (["-y", "IN", "OUT"], 0)]),
    "read_only_output": (mpeg4_with_index, [(["-y", "IN", "OUT"], 0)]),
    "refusals": (mpeg4_with_index, [(["-y", "IN", "folder"], 1), (["missing.avi", "OUT"], 1),
                                    (["--format-version", "1.1", "IN", "OUT"], 1), (["IN", "IN"], 1),
                                    (["--no-such-option", "IN", "OUT"], 2)]),
    "null_device": (mpeg4_with_index, [(["IN", "NULL"], 0)]),
    # Names outside the ANSI code page open, are made and are printed whole (UTF-8 into a pipe).
    "names_in_any_script": (named_in_any_script, [(["IN", "выход 日本.zevr"], 0), (["IN", "выход 日本.zevr"], 1),
                                                  (["-y", "IN", "выход 日本.zevr"], 0),
                                                  (["IN", "нет/日本.zevr"], 1)]),
    # "-" is standard output: the recording down the pipe, the result line on standard error.
    "standard_output": (mpeg4_with_index, [(["IN", "-"], 0)]),
}
PREPARE = {
    "existing_output": lambda work_dir: existing(work_dir),
    "read_only_output": lambda work_dir: (existing(work_dir), os.chmod(os.path.join(work_dir, "out.zevr"), 0o444)),
    "refusals": lambda work_dir: os.makedirs(os.path.join(work_dir, "folder")),
}


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # Windows ends its text lines with CR LF.
    return result.returncode, result.stdout.replace(b"\r\n", b"\n"), result.stderr.replace(b"\r\n", b"\n")


def tree(work_dir):
    """Every file of the folder with its permission bits and its bytes."""
    files = {}
    for folder, _, names in os.walk(work_dir):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, work_dir)] = (oct(os.stat(path).st_mode & 0o777), f.read())
    return files


def side(work_dir, make, prepare, command, runs, null_device):
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    source = make(work_dir)
    if prepare:
        prepare(work_dir)
    results = []
    for arguments, _ in runs:
        replaced = [source if a == "IN" else "out.zevr" if a == "OUT" else null_device if a == "NULL" else a
                    for a in arguments]
        code, out, err = run(command + replaced, work_dir)
        if code == SKIP:
            return None
        out = out.replace(null_device.encode(), b"NULL")
        results.append((code, out, err))
    return results, tree(work_dir)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("--linux-mux", "--windows-mux", "--wine-run", "--prefix", "--work-dir"):
        parser.add_argument(name, required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()
    if not os.access(args.linux_mux, os.X_OK):
        print(f"no Linux zevr-mux at {args.linux_mux}: build the Linux tree first")
        return SKIP
    if shutil.which("ffmpeg") is None:
        print("no ffmpeg to make the AVI files with")
        return SKIP

    make, runs = CASES[args.case]
    prepare = PREPARE.get(args.case)
    base = os.path.join(args.work_dir, args.case)
    linux = side(os.path.join(base, "linux"), make, prepare, [args.linux_mux], runs, "/dev/null")
    windows = side(os.path.join(base, "wine"), make, prepare, [args.wine_run, args.prefix, args.windows_mux], runs,
                   "NUL")
    if windows is None:
        print("Wine is not available")
        return SKIP

    problems = []
    (linux_results, linux_files), (windows_results, windows_files) = linux, windows
    for k, ((arguments, wanted), ours, theirs) in enumerate(zip(runs, linux_results, windows_results)):
        if ours[0] != wanted or theirs[0] != wanted:
            problems.append(f"run {k} {arguments}: exit codes {ours[0]} (Linux) and {theirs[0]} (Wine), wanted {wanted}")
        for stream, a, b in (("standard output", ours[1], theirs[1]), ("standard error", ours[2], theirs[2])):
            if a != b:
                problems.append(f"run {k} {arguments}: {stream} differs:\n  Linux: {a!r}\n  Wine:  {b!r}")
    if sorted(linux_files) != sorted(windows_files):
        problems.append(f"files left: {sorted(linux_files)} (Linux), {sorted(windows_files)} (Wine)")
    for name in sorted(set(linux_files) & set(windows_files)):
        (linux_mode, linux_data), (windows_mode, windows_data) = linux_files[name], windows_files[name]
        if linux_data != windows_data:
            problems.append(f"{name} differs: {len(linux_data)} bytes (Linux), {len(windows_data)} (Wine)")
        if linux_mode != windows_mode:
            problems.append(f"{name} has mode {linux_mode} (Linux), {windows_mode} (Wine)")
    if args.case == "read_only_output" and linux_files.get("out.zevr", ("",))[0] != oct(0o444):
        problems.append(f"the read-only output's mode became {linux_files.get('out.zevr', ('none',))[0]}")
    if not any(name.endswith(".zevr") and len(data) > 2048 for name, (_, data) in linux_files.items()) and \
            any(code == 0 for code, _, _ in linux_results) and not any("NULL" in a or "-" in a for a, _ in runs):
        problems.append("no recording was written")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{len(runs)} runs agree; files {sorted(linux_files)} equal byte for byte")
    return 0


if __name__ == "__main__":
    sys.exit(main())
