#!/usr/bin/env python3
"""Runs the real zevr-mux on one input made for the case (by ffmpeg, or by
avi_fixture.py for structures ffmpeg never writes) and checks the result:
a recording that check_recording.py finds equal to its source, or a refusal
with its one-line message, exit status 1 and no file left behind.

    run_mux_case.py --mux PATH/TO/zevr-mux --work DIR CASE
"""

import argparse
import os
import pty
import shutil
import signal
import time
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import avi_fixture  # noqa: E402
import check_recording  # noqa: E402


class CaseFailed(Exception):
    pass


class Case:
    def __init__(self, mux, work):
        self.mux = mux
        self.work = work

    def path(self, name):
        return os.path.join(self.work, name)

    def ffmpeg(self, name, *arguments):
        out = self.path(name)
        subprocess.run(["ffmpeg", "-v", "error", "-y", *arguments, "-f", "avi", out], check=True)
        return out

    def fixture(self, kind):
        out = self.path(kind + ".avi")
        avi_fixture.KINDS[kind](out)
        return out

    def run(self, *arguments):
        return subprocess.run([self.mux, *arguments], capture_output=True, text=True)

    def converts(self, source, *options, stream=0, keys="index", version="1.0", preroll=0, name="out.zevr"):
        output = self.path(name)
        result = self.run(*options, source, output)
        if result.returncode != 0:
            raise CaseFailed(f"zevr-mux exited {result.returncode}: {result.stderr.strip()}")
        problems = check_recording.Problems()
        recording = check_recording.compare_with_source(output, source, stream, keys, problems)
        if recording is not None:
            problems.expect(recording["version"] == tuple(int(x) for x in version.split(".")),
                            f"format version {recording['version']}")
            problems.expect(recording["preroll"] == preroll, f"preroll {recording['preroll']}")
        if problems:
            raise CaseFailed("\n".join(problems))
        frames = recording["frames"]
        keys_written = sum(1 for f in frames if f["key"])
        expected_line = f"{output}: {len(frames)} frames, {keys_written} key frames"
        expect(result.stdout.startswith(expected_line), f"result line {result.stdout!r}, wanted {expected_line}")
        expect(result.stdout.endswith(f", {os.path.getsize(output)} bytes\n"), f"result line {result.stdout!r}")
        self.no_leftovers(keep={os.path.basename(source), os.path.basename(output)})
        return recording, result

    def refuses(self, arguments, message, output=None, keep=()):
        result = self.run(*arguments)
        expect(result.returncode == 1, f"exit status {result.returncode}, wanted 1 ({result.stderr.strip()})")
        lines = result.stderr.strip().splitlines()
        expect(len(lines) >= 1 and message in lines[-1], f"message {lines!r} does not say {message!r}")
        expect(result.stdout == "", f"output on stdout: {result.stdout!r}")
        if output is not None:
            expect(not os.path.exists(output) or os.path.basename(output) in keep, f"{output} was left behind")
        self.no_leftovers(keep=set(keep) | {os.path.basename(a) for a in arguments if os.path.exists(a)})
        return lines

    def no_leftovers(self, keep):
        extra = sorted(set(os.listdir(self.work)) - set(keep))
        expect(not extra, f"files left behind: {extra}")


def expect(condition, message):
    if not condition:
        raise CaseFailed(message)


# Conversions ---------------------------------------------------------------

def mpeg4_gop12(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-t", "3", "-c:v", "mpeg4",
                      "-g", "12")
    recording, _ = c.converts(source)
    keys = [k for k, f in enumerate(recording["frames"]) if f["key"]]
    expect(keys == list(range(0, 75, 12)), f"key frames {keys}")
    expect(recording["micro_sec_per_frame"] == 40000, "frame period")


def mjpeg(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "2", "-c:v", "mjpeg")
    recording, _ = c.converts(source)
    expect(all(f["key"] for f in recording["frames"]), "every MJPEG frame is a key frame")
    expect(any(f["length"] % 2 for f in recording["frames"]), "no odd frame in the sample")


def rename_frame_chunks(path, old, new):
    """ffmpeg writes raw video as "00dc"; uncompressed-frame chunks are "00db"."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    movi = data.find(b"movi")
    position = movi + 4
    while data[position:position + 4] == old:
        data[position:position + 4] = new
        size = int.from_bytes(data[position + 4:position + 8], "little")
        position += 8 + size + (size & 1)
    index = data.find(b"idx1", position)
    for entry in range(index + 8, len(data), 16):
        if data[entry:entry + 4] == old:
            data[entry:entry + 4] = new
    with open(path, "wb") as f:
        f.write(data)


def rawvideo_db(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=10", "-t", "1", "-c:v", "rawvideo",
                      "-pix_fmt", "bgr24")
    rename_frame_chunks(source, b"00dc", b"00db")
    recording, _ = c.converts(source)
    expect(all(f["id"] == b"00db" for f in recording["frames"]), "raw frames are not 00db")


def odd_frame_sizes(c):
    # 5x3 grey pictures: every frame is 15 bytes, so every chunk carries a pad byte.
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=5x3:rate=10", "-t", "1", "-c:v", "rawvideo",
                      "-pix_fmt", "gray")
    recording, _ = c.converts(source)
    expect(all(f["length"] == 15 for f in recording["frames"]), "frames are not 15 bytes")


def audio_beside_video(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=15", "-f", "lavfi", "-i",
                      "sine=frequency=440:sample_rate=8000", "-t", "2", "-c:v", "mpeg4", "-g", "10", "-c:a",
                      "pcm_s16le")
    _, result = c.converts(source)
    expect("dropping stream 1 (audio)" in result.stderr, f"no word of the dropped stream: {result.stderr!r}")


def second_video_stream(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=15", "-f", "lavfi", "-i",
                      "testsrc2=size=96x64:rate=15", "-t", "1", "-map", "0", "-map", "1", "-c:v", "mpeg4",
                      "-g", "5")
    recording, result = c.converts(source, "--stream", "1", stream=1)
    expect("dropping stream 0 (video)" in result.stderr, result.stderr)


def options_version_preroll(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=15", "-t", "1", "-c:v", "mpeg4")
    c.converts(source, "--format-version", "0.9", "--preroll", "1500", version="0.9", preroll=1500)


def overwrite_with_y(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=15", "-t", "1", "-c:v", "mpeg4")
    with open(c.path("out.zevr"), "wb") as f:
        f.write(b"an older file")
    c.refuses([source, c.path("out.zevr")], "already exists", keep={"out.zevr"})
    with open(c.path("out.zevr"), "rb") as f:
        expect(f.read() == b"an older file", "the existing output was changed without -y")
    c.converts(source, "-y")


def crafted(kind, keys="index", stream=0, note=None):
    def case(c):
        source = c.fixture(kind)
        _, result = c.converts(source, keys=keys, stream=stream)
        if note:
            expect(note in result.stderr, f"stderr does not say {note!r}: {result.stderr!r}")
    return case


def progress_on_terminal(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=15", "-t", "2", "-c:v", "mpeg4")
    terminal, other_end = pty.openpty()
    process = subprocess.Popen([c.mux, source, c.path("tty.zevr")], stdout=subprocess.PIPE, stderr=other_end)
    os.close(other_end)
    shown = b""
    while True:
        try:
            piece = os.read(terminal, 4096)
        except OSError:
            break
        if not piece:
            break
        shown += piece
    os.close(terminal)
    process.wait()
    expect(process.returncode == 0, f"exit status {process.returncode}")
    expect(b"100%" in shown and b"30/30 frames" in shown, f"no progress bar on the terminal: {shown!r}")
    piped = c.run("-y", source, c.path("pipe.zevr"))
    expect(piped.returncode == 0 and "%" not in piped.stderr, f"progress bar on a pipe: {piped.stderr!r}")


def help_and_version(c):
    shown = c.run("--help")
    expect(shown.returncode == 0 and "INPUT" in shown.stdout and "--format-version" in shown.stdout, shown.stdout)
    version = c.run("--version")
    expect(version.returncode == 0 and version.stdout.startswith("zevr-mux "), version.stdout)


def opendml_large(c):
    # Over 1 GiB, so that ffmpeg continues in AVIX RIFF chunks with OpenDML indexes.
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25", "-frames:v", "1300",
                      "-c:v", "rawvideo", "-pix_fmt", "bgr24")
    with open(source, "rb") as f:
        f.seek(4)
        first_end = 8 + int.from_bytes(f.read(4), "little")
        f.seek(first_end)
        continuation = f.read(12)
    expect(continuation[:4] == b"RIFF" and continuation[8:] == b"AVIX", "no AVIX chunk behind the first RIFF")
    recording, result = c.converts(source)
    expect(len(recording["frames"]) == 1300, f"{len(recording['frames'])} frames")
    expect("ignoring" not in result.stderr, f"an index was passed over: {result.stderr!r}")


def interrupted_run_leaves_nothing(c):
    source = c.fixture("opendml_sparse")
    output = c.path("out.zevr")
    process = subprocess.Popen([c.mux, source, output], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # Interrupt once the temporary file beside the output exists, while frames are being copied.
    while process.poll() is None and not any(n.startswith(".out.zevr.") for n in os.listdir(c.work)):
        time.sleep(0.001)
    expect(process.poll() is None, "the run ended before it could be interrupted")
    process.send_signal(signal.SIGINT)
    process.communicate()
    expect(process.returncode == -signal.SIGINT, f"exit status {process.returncode}")
    c.no_leftovers(keep={"opendml_sparse.avi"})


# Refusals ------------------------------------------------------------------

def refuse_not_riff(c):
    source = c.path("in.avi")
    with open(source, "wb") as f:
        f.write(b"OggS" + bytes(200))
    c.refuses([source, c.path("out.zevr")], "not a RIFF AVI file", c.path("out.zevr"))


def refuse_cut_short(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=15", "-t", "2", "-c:v", "mpeg4")
    size = os.path.getsize(source)
    with open(source, "r+b") as f:
        f.truncate(size - 1000)
    c.refuses([source, c.path("out.zevr")], f"input is cut short at byte {size - 1000}", c.path("out.zevr"))


def refuse_index_past_end(c):
    # Found only while copying: the half-written recording must go too.
    source = c.fixture("index_past_end")
    lines = c.refuses([source, c.path("out.zevr")], "frame 9 at byte", c.path("out.zevr"))
    expect("cut short" in lines[-1], lines[-1])


def refuse_no_video(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "sine=sample_rate=8000", "-t", "1", "-c:a", "pcm_s16le")
    c.refuses([source, c.path("out.zevr")], "the input has no video stream", c.path("out.zevr"))


def refuse_stream_not_video(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=15", "-f", "lavfi", "-i",
                      "sine=sample_rate=8000", "-t", "1", "-c:v", "mpeg4", "-c:a", "pcm_s16le")
    c.refuses(["--stream", "1", source, c.path("out.zevr")], "stream 1 is not a video stream", c.path("out.zevr"))


def refuse_short_period(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=32x32:rate=2000", "-frames:v", "20", "-c:v",
                      "mjpeg")
    c.refuses([source, c.path("out.zevr")], "frame period of 500 microseconds is under 1000", c.path("out.zevr"))


def refuse_header_too_large(c):
    source = c.fixture("header_too_large")
    c.refuses([source, c.path("out.zevr")], "header region ends at 2036", c.path("out.zevr"))


def refuse_frame_too_large(c):
    source = c.fixture("frame_too_large")
    c.refuses([source, c.path("out.zevr")], "frame 1 is 32112151 bytes, above the limit of 32112150",
              c.path("out.zevr"))


def refuse_output_over_4gib(c):
    source = c.fixture("opendml_over_4gib")
    c.refuses([source, c.path("out.zevr")], "4 GiB or more", c.path("out.zevr"))


def refuse_output_is_input(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=15", "-t", "1", "-c:v", "mpeg4")
    before = os.path.getsize(source)
    c.refuses(["-y", source, source], "is the input")
    c.refuses(["-y", source, os.path.join(c.work, ".", "in.avi")], "is the input")
    expect(os.path.getsize(source) == before, "the input was changed")


def refuse_bad_version(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=15", "-t", "1", "-c:v", "mpeg4")
    c.refuses(["--format-version", "1.300", source, c.path("out.zevr")], "--format-version wants MAJOR.MINOR",
              c.path("out.zevr"))


CASES = {
    "mpeg4_gop12": mpeg4_gop12,
    "mjpeg": mjpeg,
    "rawvideo_db": rawvideo_db,
    "odd_frame_sizes": odd_frame_sizes,
    "audio_beside_video": audio_beside_video,
    "second_video_stream": second_video_stream,
    "options_version_preroll": options_version_preroll,
    "overwrite_with_y": overwrite_with_y,
    "rec_lists": crafted("rec_lists", note="dropping stream 1 (audio)"),
    "junk_and_palette": crafted("junk_and_palette"),
    "absolute_idx1": crafted("absolute_idx1"),
    "no_index_walks_movi": crafted("no_index", keys="first", stream=1, note="no index"),
    "video_second_db": crafted("video_second_db", stream=1),
    "opendml_small": crafted("opendml_small"),
    "progress_on_terminal": progress_on_terminal,
    "help_and_version": help_and_version,
    "opendml_large": opendml_large,
    "interrupted_run_leaves_nothing": interrupted_run_leaves_nothing,
    "refuse_not_riff": refuse_not_riff,
    "refuse_cut_short": refuse_cut_short,
    "refuse_index_past_end": refuse_index_past_end,
    "refuse_no_video": refuse_no_video,
    "refuse_stream_not_video": refuse_stream_not_video,
    "refuse_short_period": refuse_short_period,
    "refuse_header_too_large": refuse_header_too_large,
    "refuse_frame_too_large": refuse_frame_too_large,
    "refuse_output_over_4gib": refuse_output_over_4gib,
    "refuse_output_is_input": refuse_output_is_input,
    "refuse_bad_version": refuse_bad_version,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--mux", required=True)
    parser.add_argument("--work", required=True, help="an empty folder for the case (emptied first)")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    try:
        CASES[args.case](Case(os.path.abspath(args.mux), args.work))
    except CaseFailed as failure:
        print(f"{args.case}: {failure}", file=sys.stderr)
        return 1
    shutil.rmtree(args.work, ignore_errors=True)
    print(f"{args.case}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
