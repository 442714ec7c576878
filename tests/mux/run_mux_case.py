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
import resource
import shutil
import signal
import socket
import stat
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import avi_fixture  # noqa: E402
import check_recording  # noqa: E402


class CaseFailed(Exception):
    pass


class CaseSkipped(Exception):
    """The machine cannot make the case (reported as a skip, exit status 77)."""


class Case:
    def __init__(self, mux, work, play=None):
        self.mux = mux
        self.work = work
        self.play = play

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

    def tool(self, *command, stdout=None):
        """Runs another tool that makes an input (GStreamer, MEncoder, coreutils)."""
        subprocess.run(command, check=True, stdout=stdout, stderr=subprocess.PIPE)

    def ffmpeg_pipe(self, name, *arguments):
        """ffmpeg writing into a pipe, as a recorder still writing leaves a file: no index, no sizes."""
        out = self.path(name)
        with open(out, "wb") as f:
            subprocess.run(["ffmpeg", "-v", "error", *arguments, "-f", "avi", "pipe:1"], check=True, stdout=f)
        return out

    def converts(self, source, *options, stream=0, keys="index", version="1.0", preroll=0, name="out.zevr",
                 key_reference=None, keep=()):
        output = self.path(name)
        result = self.run(*options, source, output)
        if result.returncode != 0:
            raise CaseFailed(f"zevr-mux exited {result.returncode}: {result.stderr.strip()}")
        problems = check_recording.Problems()
        recording = check_recording.compare_with_source(output, source, stream, keys, problems, key_reference)
        if recording is not None:
            problems.expect(recording["version"] == tuple(int(x) for x in version.split(".")),
                            f"format version {recording['version']}")
            problems.expect(recording["preroll"] == preroll, f"preroll {recording['preroll']}")
            self.plays_through_module(output, recording, problems)
        if problems:
            raise CaseFailed("\n".join(problems))
        frames = recording["frames"]
        keys_written = sum(1 for f in frames if f["key"])
        expected_line = f"{output}: {len(frames)} frames, {keys_written} key frames"
        expect(result.stdout.startswith(expected_line), f"result line {result.stdout!r}, wanted {expected_line}")
        expect(result.stdout.endswith(f", {os.path.getsize(output)} bytes\n"), f"result line {result.stdout!r}")
        kept = {os.path.basename(source), os.path.basename(output)} | set(keep)
        if key_reference:
            kept.add(os.path.basename(key_reference))
        self.no_leftovers(keep=kept)
        return recording, result

    def plays_through_module(self, output, recording, problems):
        """The module plays the recording frame for frame, without a report or a broken packet."""
        if self.play is None:
            return
        played = subprocess.run([self.play, "--events", output], capture_output=True, text=True)
        problems.expect(played.returncode == 0, f"zevr-play exited {played.returncode}: {played.stderr.strip()}")
        events = os.path.join(self.work, ".played.jsonl")
        with open(events, "w") as f:
            f.write(played.stdout)
        check_recording.compare_with_player(recording, events, None, problems)
        os.remove(events)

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
    expect(piped.returncode == 0 and "\r" not in piped.stderr and "30/30 frames" not in piped.stderr,
           f"progress bar on a pipe: {piped.stderr!r}")


def help_and_version(c):
    shown = c.run("--help")
    expect(shown.returncode == 0 and "INPUT" in shown.stdout and "--format-version" in shown.stdout, shown.stdout)
    version = c.run("--version")
    expect(version.returncode == 0 and version.stdout.startswith("zevr-mux "), version.stdout)


def riff_chunks(path):
    """(offset, form) of each RIFF chunk in the file, one after another."""
    chunks = []
    with open(path, "rb") as f:
        size = os.path.getsize(path)
        offset = 0
        while offset + 12 <= size:
            f.seek(offset)
            head = f.read(12)
            if head[:4] != b"RIFF":
                break
            chunks.append((offset, head[8:]))
            length = int.from_bytes(head[4:8], "little")
            offset += 8 + length + (length & 1)
    return chunks


def opendml_large(c):
    # Past 2 GiB: AVIX continuations, with the standard indexes that the super index points at, beyond 1 GiB
    # and beyond 2 GiB, where a signed 32-bit offset would turn negative. The holes between them take no disk.
    source = c.fixture("opendml_past_2gib")
    riffs = riff_chunks(source)
    expect([form for _, form in riffs] == [b"AVI ", b"AVIX", b"AVIX"], f"RIFF chunks {riffs}")
    expect(riffs[1][0] > 1 << 30 and riffs[2][0] > 1 << 31, f"the continuations start at {riffs}")
    recording, result = c.converts(source)
    expect(len(recording["frames"]) == 36, f"{len(recording['frames'])} frames")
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


# Headers of the chosen stream ----------------------------------------------

def headers_from_chosen_stream(c):
    # 160x120 at 10 frames/s beside 320x240 at 25: each recording has its own stream's picture and clock.
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-f", "lavfi", "-i",
                      "testsrc2=size=320x240:rate=25", "-t", "2", "-map", "0", "-map", "1", "-c:v", "mjpeg")
    second, _ = c.converts(source, "--stream", "1", stream=1, name="second.zevr")
    first, _ = c.converts(source, stream=0, name="first.zevr", keep={"second.zevr"})
    for recording, size, period, frames in ((second, (320, 240), 40000, 50), (first, (160, 120), 100000, 20)):
        expect((recording["width"], recording["height"]) == size, f"picture {recording['width']}x{recording['height']}")
        expect(recording["micro_sec_per_frame"] == period, f"period {recording['micro_sec_per_frame']}")
        expect(len(recording["frames"]) == frames, f"{len(recording['frames'])} frames, wanted {frames}")


def gstreamer(c, name, *pipeline, into_pipe=False):
    """An AVI file from GStreamer's avimux, into a file or, like a live capture, into a pipe."""
    out = c.path(name)
    if not into_pipe:
        c.tool("gst-launch-1.0", "-q", *pipeline, "!", "filesink", f"location={out}")
        return out
    # A real pipe, which fdsink cannot seek back into (a file given as its standard output it could).
    made = subprocess.run(["gst-launch-1.0", "-q", *pipeline, "!", "fdsink"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    expect(made.returncode in (0, 1) and len(made.stdout) > 1000, f"gst-launch-1.0 exited {made.returncode}")
    with open(out, "wb") as f:
        f.write(made.stdout)
    return out


def avimux_into_pipe(c):
    source = gstreamer(c, "in.avi", "videotestsrc", "num-buffers=24", "!",
                       "video/x-raw,width=96,height=64,framerate=12/1", "!", "jpegenc", "!", "avimux",
                       into_pipe=True)
    with open(source, "rb") as f:
        data = f.read()
    movi = data.find(b"movi") - 8
    riff_size, movi_size = (int.from_bytes(data[at:at + 4], "little") for at in (4, movi + 4))
    expect(riff_size < data.find(b"idx1") and movi_size == 4, f"RIFF size {riff_size}, movi size {movi_size}")
    return source, movi


def gstreamer_into_pipe(c):
    # Into a pipe avimux cannot go back to fix its sizes: RIFF 784 and movi 4, the index behind both.
    source, movi = avimux_into_pipe(c)
    recording, result = c.converts(source)
    expect(len(recording["frames"]) == 24 and all(f["key"] for f in recording["frames"]),
           f"{len(recording['frames'])} frames")
    expect(f'warning: the input was never finished (the "movi" list at byte {movi} gives a size of 4 bytes, less '
           "than it holds): converting the 24 whole frames" in result.stderr, result.stderr)
    expect("no index" not in result.stderr, f"the index behind the list was missed: {result.stderr!r}")
    c.refuses(["--strict", source, c.path("strict.zevr")], "the input was never finished", c.path("strict.zevr"),
              keep={"out.zevr"})


def gstreamer_into_pipe_cut(c):
    # The same capture cut inside frame 15: the frames before it convert.
    source, _ = avimux_into_pipe(c)
    packets = check_recording.ffprobe_packets(source, 0)
    cut = int(packets[15]["pos"]) + int(packets[15]["size"]) // 2
    c.tool("truncate", "-s", str(cut), source)
    recording, result = c.converts(source)
    expect(len(recording["frames"]) == 15, f"{len(recording['frames'])} frames kept")
    expect(f"warning: the input is cut short at byte {cut}: converting the 15 whole frames" in result.stderr,
           result.stderr)


def patch_u32(data, offset, value):
    data[offset:offset + 4] = value.to_bytes(4, "little")


def killed_recorder(c):
    # A recorder killed before it finalised its file: RIFF and movi sizes 0, frame counts 0, no index.
    # ffmpeg writing into a pipe leaves the same file but for sizes of 0xFFFFFFFF.
    arguments = FFMPEG_SOURCE + ["-c:v", "mpeg4", "-g", "7"]
    reference = c.ffmpeg("indexed.avi", *arguments)
    source = c.ffmpeg_pipe("in.avi", *arguments)
    data = bytearray(open(source, "rb").read())
    avih, strh, movi = data.find(b"avih"), data.find(b"strh"), data.find(b"movi") - 8
    for offset in (4, movi + 4, avih + 8 + 16, strh + 8 + 32):
        patch_u32(data, offset, 0)
    with open(source, "wb") as f:
        f.write(data)
    expect(len(check_recording.ffprobe_packets(source, 0)) == 50, "ffprobe does not read the 50 frames")
    recording, result = c.converts(source, key_reference=reference)
    expect(len(recording["frames"]) == 50, f"{len(recording['frames'])} frames")
    expect("warning: the input was never finished (the RIFF chunk gives a size of 0 bytes): converting the 50 "
           "whole frames (the headers announce no frame count)" in result.stderr, result.stderr)
    c.refuses(["--strict", source, c.path("strict.zevr")],
              "the input was never finished: the RIFF chunk gives a size of 0 bytes", c.path("strict.zevr"),
              keep={"out.zevr", "indexed.avi"})


def picture_size_from_frames(c):
    # Headers that give the picture as 0x0: the first frame's JPEG, MPEG-4 or H.264 headers give it.
    for codec, header in (("mjpeg", "JPEG frame header"), ("mpeg4", "MPEG-4 video object layer header"),
                          ("h264", "H.264 sequence parameter set")):
        source = c.ffmpeg(f"{codec}.avi", "-f", "lavfi", "-i", "testsrc=size=100x60:rate=25", "-t", "0.4",
                          *CODECS[codec])
        data = bytearray(open(source, "rb").read())
        avih, strf = data.find(b"avih"), data.find(b"strf")
        for offset in (avih + 8 + 32, avih + 8 + 36, strf + 8 + 4, strf + 8 + 8):
            patch_u32(data, offset, 0)
        with open(source, "wb") as f:
            f.write(data)
        recording, result = c.converts(source, name=f"{codec}.zevr")
        expect((recording["width"], recording["height"]) == (100, 60), f"{codec}: {recording['width']}x"
               f"{recording['height']}")
        expect(f"the headers give the picture size as 0×0: taking 100×60 from the first frame's {header}"
               in result.stderr, result.stderr)
        os.remove(source)
        os.remove(c.path(f"{codec}.zevr"))
    # MS MPEG-4 v2 headers are not read: the recording announces 0x0, and says so.
    source = c.ffmpeg("msmpeg4.avi", *FFMPEG_SOURCE, "-c:v", "msmpeg4v2")
    data = bytearray(open(source, "rb").read())
    for offset in (data.find(b"avih") + 8 + 32, data.find(b"avih") + 8 + 36):
        patch_u32(data, offset, 0)
    strf = data.find(b"strf")
    patch_u32(data, strf + 8 + 4, 0)
    patch_u32(data, strf + 8 + 8, 0)
    with open(source, "wb") as f:
        f.write(data)
    result = c.run(source, c.path("msmpeg4.zevr"))
    expect(result.returncode == 0, result.stderr)
    expect("warning: the headers give the picture size as 0×0 and the first frame does not tell it: the recording "
           "announces 0×0" in result.stderr, result.stderr)
    with open(c.path("msmpeg4.zevr"), "rb") as f:
        header = f.read(72)
    expect(header[64:72] == bytes(8), "the recording announces a picture size")


# Key frames without an index -----------------------------------------------

FFMPEG_SOURCE = ["-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-t", "2", "-fflags", "+bitexact",
                 "-flags:v", "+bitexact"]
CODECS = {
    "mpeg4": ["-c:v", "mpeg4", "-g", "9", "-bf", "2"],
    "h264": ["-c:v", "libx264", "-g", "10", "-threads", "1", "-pix_fmt", "yuv420p"],
    "mjpeg": ["-c:v", "mjpeg"],
    "huffyuv": ["-c:v", "huffyuv"],
    "rawvideo": ["-c:v", "rawvideo", "-pix_fmt", "yuv420p"],
}


def keys_ffmpeg_unindexed(codec):
    # ffmpeg writing into a pipe leaves no index; the same run into a file gives the flags to match.
    def case(c):
        arguments = FFMPEG_SOURCE + CODECS[codec]
        reference = c.ffmpeg("indexed.avi", *arguments)
        source = c.ffmpeg_pipe("in.avi", *arguments)
        expect(b"idx1" not in open(source, "rb").read(), "ffmpeg wrote an index into the pipe")
        recording, result = c.converts(source, key_reference=reference)
        expect("no index" in result.stderr, result.stderr)
        keys = sum(f["key"] for f in recording["frames"])
        expect((keys == 50) == (codec in ("mjpeg", "huffyuv", "rawvideo")), f"{keys} key frames of 50")
    return case


def keys_mencoder_unindexed(codec):
    # MEncoder's XviD and x264 encoders, written with and without (-noidx) an index.
    options = {"xvid": ["-ovc", "xvid", "-xvidencopts", "bitrate=300:max_key_interval=12"],
               "x264": ["-ovc", "x264", "-x264encopts", "keyint=10:threads=1"]}[codec]

    def case(c):
        raw = c.ffmpeg("raw.avi", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-t", "2", "-c:v", "rawvideo",
                       "-pix_fmt", "yuv420p")
        reference, source = c.path("indexed.avi"), c.path("in.avi")
        c.tool("mencoder", "-really-quiet", raw, *options, "-o", reference)
        c.tool("mencoder", "-really-quiet", raw, "-noidx", *options, "-o", source)
        expect(b"idx1" not in open(source, "rb").read(), "mencoder -noidx wrote an index")
        recording, _ = c.converts(source, key_reference=reference, keep={"raw.avi"})
        keys = sum(f["key"] for f in recording["frames"])
        expect(1 < keys < 50, f"{keys} key frames of 50")
    return case


def keys_mjpegtools(c):
    # yuv2lav's index marks no key frame: every frame of an intra-only codec is one all the same.
    frames = subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-frames:v",
                             "12", "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", "-"], capture_output=True,
                            check=True).stdout
    source = c.path("in.avi")
    subprocess.run(["yuv2lav", "-f", "a", "-o", source], input=frames, capture_output=True, check=True)
    data = open(source, "rb").read()
    index = data.find(b"idx1")
    flags = [int.from_bytes(data[at + 4:at + 8], "little") for at in range(index + 8, len(data) - 15, 16)]
    expect(len(flags) == 12 and not any(flags), f"yuv2lav's index flags {flags}")
    recording, _ = c.converts(source)
    expect(all(f["key"] for f in recording["frames"]), "an MJPEG frame is not a key frame")


def keys_index_without_flags(c):
    # An MPEG-4 index whose key flags were left out: the frames' data tell them, as without an index.
    reference = c.ffmpeg("indexed.avi", *FFMPEG_SOURCE, "-c:v", "mpeg4", "-g", "8")
    data = bytearray(open(reference, "rb").read())
    index = data.find(b"idx1")
    for at in range(index + 8, len(data) - 15, 16):
        patch_u32(data, at + 4, 0)
    source = c.path("in.avi")
    with open(source, "wb") as f:
        f.write(data)
    recording, result = c.converts(source, key_reference=reference)
    expect(sum(f["key"] for f in recording["frames"]) == 7, "key frames not told from the data")
    expect("the index marks no frame after the first as a key frame" in result.stderr, result.stderr)


def keys_unknown_codec(c):
    # MS MPEG-4 v2 is not read: only the first frame is a key frame, and the note says so.
    source = c.ffmpeg_pipe("in.avi", *FFMPEG_SOURCE, "-c:v", "msmpeg4v2", "-g", "5")
    recording, result = c.converts(source, keys="first")
    expect(sum(f["key"] for f in recording["frames"]) == 1, "more than the first frame is a key frame")
    expect('"MP42"' in result.stderr and "only the first frame" in result.stderr, result.stderr)


# Cut inputs ----------------------------------------------------------------

def whole_frames_before(packets, end):
    return sum(1 for p in packets if int(p["pos"]) + int(p["size"]) <= end)


def cut_finished_file(c):
    # A finished file cut in the middle of frame 20: its index is gone with its end.
    full = c.ffmpeg("full.avi", *FFMPEG_SOURCE, "-c:v", "mpeg4", "-g", "6")
    packets = check_recording.ffprobe_packets(full, 0)
    cut = int(packets[20]["pos"]) + 5
    source = c.path("in.avi")
    c.tool("cp", full, source)
    c.tool("truncate", "-s", str(cut), source)
    recording, result = c.converts(source, key_reference=full, keep={"full.avi"}, keys="first")
    expect(len(recording["frames"]) == 20, f"{len(recording['frames'])} frames kept")
    expect(f"warning: the input is cut short at byte {cut}: converting the 20 whole frames of the 50 that the "
           "headers announce" in result.stderr, result.stderr)


def cut_while_written(c):
    # ffmpeg still writing into a pipe: no index, no sizes, and the end inside a frame.
    full = c.ffmpeg("full.avi", *FFMPEG_SOURCE, "-c:v", "mjpeg")
    source = c.ffmpeg_pipe("in.avi", *FFMPEG_SOURCE, "-c:v", "mjpeg")
    packets = check_recording.ffprobe_packets(source, 0)
    cut = int(packets[31]["pos"]) + int(packets[31]["size"]) // 2
    c.tool("truncate", "-s", str(cut), source)
    recording, result = c.converts(source, key_reference=full, keep={"full.avi"}, keys="first")
    expect(len(recording["frames"]) == 31, f"{len(recording['frames'])} frames kept")
    expect(f"cut short at byte {cut}: converting the 31 whole frames (the headers announce no frame count"
           in result.stderr, result.stderr)
    c.refuses(["--strict", "-y", source, c.path("strict.zevr")], f"input is cut short at byte {cut}",
              c.path("strict.zevr"), keep={"full.avi", "out.zevr"})


def cut_killed_recorder(c):
    # A recorder killed while it writes its file: it never goes back to write its sizes and index. ffmpeg
    # encodes frames from a pipe that stays open, so it cannot finish; it is killed once its file has passed
    # the chosen byte, and the file is cut there, as the kill would have cut it.
    size = "96x64"
    raw_input = ["-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-r", "25"]
    encoding = ["-fflags", "+bitexact", "-flags:v", "+bitexact", "-c:v", "mpeg4", "-g", "5", "-q:v", "2"]
    raw = c.path("frames.raw")
    c.tool("ffmpeg", "-v", "error", "-f", "lavfi", "-i", f"testsrc=size={size}:rate=25", "-t", "4",
           "-f", "rawvideo", "-pix_fmt", "yuv420p", raw)
    full = c.ffmpeg("full.avi", *raw_input, "-i", raw, *encoding)
    cut = 40001
    expect(os.path.getsize(full) > 2 * cut, "the recording is too short to be cut")
    source = c.path("in.avi")
    recorder = subprocess.Popen(["ffmpeg", "-v", "error", *raw_input, "-i", "pipe:0", *encoding,
                                 "-flush_packets", "1", "-f", "avi", source], stdin=subprocess.PIPE)
    with open(raw, "rb") as f:
        recorder.stdin.write(f.read())
    recorder.stdin.flush()
    while recorder.poll() is None and (not os.path.exists(source) or os.path.getsize(source) < cut):
        time.sleep(0.01)
    recorder.kill()
    recorder.wait()
    recorder.stdin.close()
    expect(recorder.returncode == -signal.SIGKILL, f"the recorder ended by itself ({recorder.returncode})")
    os.truncate(source, cut)
    os.remove(raw)
    with open(source, "rb") as f:
        expect(b"idx1" not in f.read(), "the killed recorder wrote an index")
    kept = whole_frames_before(check_recording.ffprobe_packets(full, 0), cut)
    recording, result = c.converts(source, key_reference=full, keep={"full.avi"}, keys="first")
    expect(len(recording["frames"]) == kept, f"{len(recording['frames'])} frames kept, {kept} whole")
    expect(f"cut short at byte {cut}: converting the {kept} whole frames" in result.stderr, result.stderr)


def index_past_end_converts(c):
    source = c.fixture("index_past_end")
    size = os.path.getsize(source)
    result = c.run(source, c.path("out.zevr"))
    expect(result.returncode == 0, result.stderr)
    expect(f"warning: the index points past the end of the input at byte {size}: converting the 9 whole frames "
           "of the 10 that the headers announce" in result.stderr, result.stderr)
    expect(result.stdout.startswith(f"{c.path('out.zevr')}: 9 frames"), result.stdout)


# Format versions -----------------------------------------------------------

def format_versions(c):
    source = c.ffmpeg("in.avi", *FFMPEG_SOURCE, "-c:v", "mjpeg")
    for version in ("1.1", "2.0", "255.0"):
        c.refuses(["--format-version", version, source, c.path("out.zevr")],
                  f"format version {version} would not play: players accept 0.0 to 0.255 and 1.0", c.path("out.zevr"))
    for version in ("0.0", "0.255", "1.0"):
        c.converts(source, "-y", "--format-version", version, version=version)


# Safe output ---------------------------------------------------------------

def small_source(c):
    return c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "1", "-c:v", "mjpeg")


def reference_bytes(c, source):
    reference = c.path("reference.zevr")
    if not os.path.exists(reference):
        expect(c.run(source, reference).returncode == 0, "the reference conversion failed")
    with open(reference, "rb") as f:
        return f.read()


def output_devices(c):
    # Character devices are written straight into, -y or not; nothing replaces them.
    source = small_source(c)
    targets = ["/dev/null"]
    if os.geteuid() == 0:
        node = c.path("null-node")
        os.mknod(node, stat.S_IFCHR | 0o666, os.makedev(1, 3))
        targets.append(node)
    for target in targets:
        before = os.stat(target)
        for options in ([], ["-y"]):
            result = c.run(*options, source, target)
            expect(result.returncode == 0, f"{target}: {result.stderr}")
            expect(result.stdout.startswith(f"{target}: 25 frames"), result.stdout)
        after = os.stat(target)
        expect(stat.S_ISCHR(after.st_mode) and after.st_rdev == before.st_rdev and after.st_ino == before.st_ino,
               f"{target} was replaced")
    c.no_leftovers(keep={"in.avi", "null-node"})


def output_fifo(c):
    # A pipe gets the very bytes that a file would, header sizes included.
    source = small_source(c)
    expected = reference_bytes(c, source)
    fifo = c.path("pipe")
    os.mkfifo(fifo)
    received = bytearray()
    reader = threading.Thread(target=lambda: received.extend(open(fifo, "rb").read()))
    reader.start()
    result = c.run(source, fifo)
    reader.join()
    expect(result.returncode == 0, result.stderr)
    expect(bytes(received) == expected, f"{len(received)} bytes through the pipe, {len(expected)} in the file")
    expect(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the pipe was replaced")
    # Standard output as the output: the recording alone goes down the pipe, the result line to stderr.
    streamed = subprocess.run([c.mux, source, "/dev/stdout"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    expect(streamed.returncode == 0, streamed.stderr)
    expect(streamed.stdout == expected, f"{len(streamed.stdout)} bytes on standard output, {len(expected)} in the file")
    expect(streamed.stderr.decode().endswith(f"/dev/stdout: 25 frames, 25 key frames, 1.000 s, {len(expected)} bytes\n"),
           streamed.stderr)
    c.no_leftovers(keep={"in.avi", "reference.zevr", "pipe"})


def output_dash_is_standard_output(c):
    # "-" is standard output, as in most tools: the recording down the pipe, the result line on stderr.
    source = small_source(c)
    expected = reference_bytes(c, source)
    streamed = subprocess.run([c.mux, source, "-"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    expect(streamed.returncode == 0, streamed.stderr)
    expect(streamed.stdout == expected, f"{len(streamed.stdout)} bytes on standard output, {len(expected)} in the file")
    expect(streamed.stderr.decode().endswith(f"-: 25 frames, 25 key frames, 1.000 s, {len(expected)} bytes\n"),
           streamed.stderr)
    c.no_leftovers(keep={"in.avi", "reference.zevr"})
    # Into a file given as standard output, too.
    with open(c.path("redirected.zevr"), "wb") as f:
        redirected = subprocess.run([c.mux, source, "-"], stdout=f, stderr=subprocess.PIPE)
    expect(redirected.returncode == 0 and open(c.path("redirected.zevr"), "rb").read() == expected,
           redirected.stderr)
    # A terminal is no place for a recording.
    terminal, other_end = pty.openpty()
    on_terminal = subprocess.run([c.mux, source, "-"], stdout=other_end, stderr=subprocess.PIPE, text=True)
    os.close(other_end)
    os.close(terminal)
    expect(on_terminal.returncode == 1 and "standard output is a terminal" in on_terminal.stderr, on_terminal.stderr)
    c.no_leftovers(keep={"in.avi", "reference.zevr", "redirected.zevr"})


def out_of_memory_leaves_nothing(c):
    # A frame of 30 MB in a run allowed 16 MB of address space: a message, exit status 1, no temporary file.
    source = c.path("in.avi")
    with open(source, "wb") as f:
        f.write(avi_fixture.build([(bytes(30_000_000), True), (bytes(100), False)]))
    small = c.path("small.avi")
    with open(small, "wb") as f:
        f.write(avi_fixture.build(avi_fixture.video_frames(5, 2)))
    limit = 16 << 20

    def limited(*arguments):
        return subprocess.run([c.mux, *arguments], capture_output=True, text=True,
                              preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
    baseline = limited(small, c.path("small.zevr"))
    if baseline.returncode != 0 and not baseline.stderr.startswith("zevr-mux:"):
        # A sanitizer's shadow memory and runtime do not fit: the program cannot even start.
        raise CaseSkipped(f"this build does not start in 16 MB of address space: {baseline.stderr.strip()}")
    expect(baseline.returncode == 0, f"a small conversion fails in 16 MB: {baseline.stderr}")
    result = limited(source, c.path("out.zevr"))
    expect(result.returncode == 1, f"exit status {result.returncode}: {result.stderr}")
    expect(result.stderr.strip().splitlines()[-1] == "zevr-mux: out of memory", result.stderr)
    c.no_leftovers(keep={"in.avi", "small.avi", "small.zevr"})


def output_refused_kinds(c):
    source = small_source(c)
    directory = c.path("folder")
    os.mkdir(directory)
    kinds = [(directory, "is a directory")]
    server = socket.socket(socket.AF_UNIX)
    server.bind(c.path("sock"))
    kinds.append((c.path("sock"), "is a socket"))
    if os.geteuid() == 0:
        os.mknod(c.path("block"), stat.S_IFBLK | 0o600, os.makedev(7, 0))
        kinds.append((c.path("block"), "is a block device"))
    for target, message in kinds:
        before = os.lstat(target)
        c.refuses(["-y", source, target], f"the output {target} {message}", keep={"folder", "sock", "block"})
        after = os.lstat(target)
        expect((after.st_mode, after.st_ino) == (before.st_mode, before.st_ino), f"{target} was changed")
    expect(os.listdir(directory) == [], "something was written into the folder")
    server.close()


def output_symlink(c):
    # The file a link points to is replaced, keeping its mode; the link stays a link.
    source = small_source(c)
    expected = reference_bytes(c, source)
    os.mkdir(c.path("store"))
    target = c.path("store/real.zevr")
    with open(target, "wb") as f:
        f.write(b"older")
    os.chmod(target, 0o640)
    os.symlink("store/real.zevr", c.path("link.zevr"))
    c.refuses([source, c.path("link.zevr")], "already exists", keep={"reference.zevr", "store", "link.zevr"})
    result = c.run("-y", source, c.path("link.zevr"))
    expect(result.returncode == 0, result.stderr)
    expect(os.path.islink(c.path("link.zevr")) and os.readlink(c.path("link.zevr")) == "store/real.zevr",
           "the link was replaced")
    expect(open(target, "rb").read() == expected, "the linked file does not hold the recording")
    expect(stat.S_IMODE(os.stat(target).st_mode) == 0o640, f"mode {oct(os.stat(target).st_mode)}")
    expect(os.listdir(c.path("store")) == ["real.zevr"], f"left in the folder: {os.listdir(c.path('store'))}")
    # A link to nothing yet: the file it names is made.
    os.symlink("store/new.zevr", c.path("dangling.zevr"))
    expect(c.run(source, c.path("dangling.zevr")).returncode == 0, "the dangling link was refused")
    expect(os.path.islink(c.path("dangling.zevr")) and open(c.path("store/new.zevr"), "rb").read() == expected,
           "the dangling link's file was not made")


def output_long_names(c):
    # Names up to the system's limit convert: the temporary name is never longer than the output's.
    source = small_source(c)
    limit = os.pathconf(c.work, "PC_NAME_MAX")
    for length in (limit - 8, limit - 5, limit):
        name = ("n" * (length - 5)) + ".zevr"
        result = c.run(source, c.path(name))
        expect(result.returncode == 0, f"a name of {length} characters: {result.stderr}")
        expect(os.path.getsize(c.path(name)) > 2048, f"no recording under a name of {length} characters")
        os.remove(c.path(name))


def output_missing_input_first(c):
    with open(c.path("out.zevr"), "wb") as f:
        f.write(b"kept")
    lines = c.refuses([c.path("missing.avi"), c.path("out.zevr")], "No such file or directory", keep={"out.zevr"})
    expect("missing.avi" in lines[-1] and "exists" not in lines[-1], lines[-1])


# Errors --------------------------------------------------------------------

def errors_name_the_output(c):
    source = small_source(c)
    result = c.run(source, "/dev/full")
    expect(result.returncode == 1, f"exit status {result.returncode}")
    expect(result.stderr.strip().splitlines()[-1] == "zevr-mux: cannot write /dev/full: No space left on device",
           result.stderr)
    with open("/dev/full", "w") as full:
        printed = subprocess.run([c.mux, source, c.path("out.zevr")], stdout=full, stderr=subprocess.PIPE, text=True)
    expect(printed.returncode == 1, f"exit status {printed.returncode} with the result line lost")
    expect("cannot print the result to standard output: No space left on device" in printed.stderr,
           printed.stderr)


def errors_disk_full(c):
    # A file system too small for the recording: the write fails beside the output, which is named with the
    # system's reason; the older file stays whole and no temporary file is left.
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "2", "-c:v", "mjpeg",
                      "-q:v", "2")
    if os.path.getsize(source) < 200 * 1024:
        raise CaseFailed("the source is too small to fill the file system")
    small = c.path("small")
    os.mkdir(small)
    if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=128k", "tmpfs", small],
                                           capture_output=True).returncode != 0:
        raise CaseSkipped("a small file system cannot be mounted here")
    try:
        output = os.path.join(small, "out.zevr")
        with open(output, "wb") as f:
            f.write(b"an older file")
        for options in ([], ["-y"]):
            result = c.run(*options, source, output)
            expect(result.returncode == 1, f"exit status {result.returncode}")
            wanted = "already exists" if not options else f"cannot write {output}: No space left on device"
            expect(wanted in result.stderr.strip().splitlines()[-1], result.stderr)
            expect(open(output, "rb").read() == b"an older file", "the older file was changed")
            expect(os.listdir(small) == ["out.zevr"], f"left on the file system: {os.listdir(small)}")
    finally:
        subprocess.run(["umount", small], check=True)
    os.rmdir(small)


def command_line_errors(c):
    for arguments in (["--no-such-option", "a.avi", "b.zevr"], ["only-one.avi"], ["--stream", "x", "a", "b"]):
        result = c.run(*arguments)
        expect(result.returncode == 2, f"{arguments}: exit status {result.returncode}")
        expect(result.stderr.startswith("zevr-mux: "), f"{arguments}: {result.stderr!r}")
    shown = c.run("--help").stdout
    for text in ("Usage:", "INPUT", "OUTPUT", "--stream", "--format-version", "--preroll", "-y", "--strict",
                 "--version", "Examples:", "Exit status:", "  2  the command line is wrong"):
        expect(text in shown, f"--help does not show {text!r}")


# Clock drift ---------------------------------------------------------------

def clock_drift_warning(c):
    ntsc = c.ffmpeg("ntsc.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=30000/1001", "-t", "1", "-c:v", "mjpeg")
    _, result = c.converts(ntsc, name="ntsc.zevr")
    # 30 frames of 33 ms play 0.990 s; the source counts 33.367 ms each.
    expect(", 0.990 s (1.001 s in the source), " in result.stdout, result.stdout)
    expect("zevr-mux: warning: 29.97 frames/s: the recording counts 33 ms per frame (33.367 ms in the source), "
           "so it plays 1.1 % fast: 1:58:41 for 2:00:00\n" in result.stderr, result.stderr)
    pal = c.ffmpeg("pal.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "1", "-c:v", "mjpeg")
    _, result = c.converts(pal, name="pal.zevr", keep={"ntsc.avi", "ntsc.zevr"})
    expect("fast" not in result.stderr, f"a warning for 40 ms frames: {result.stderr!r}")
    expect(", 1.000 s, " in result.stdout, f"a source duration beside the same one: {result.stdout!r}")


# Refusals ------------------------------------------------------------------

def refuse_not_riff(c):
    source = c.path("in.avi")
    with open(source, "wb") as f:
        f.write(b"OggS" + bytes(200))
    c.refuses([source, c.path("out.zevr")], "not a RIFF AVI file", c.path("out.zevr"))


def refuse_cut_short(c):
    # --strict keeps the refusal of an input that ends inside its chunks.
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=15", "-t", "2", "-c:v", "mpeg4")
    size = os.path.getsize(source)
    c.tool("truncate", "-s", str(size - 1000), source)
    c.refuses(["--strict", source, c.path("out.zevr")], f"input is cut short at byte {size - 1000}",
              c.path("out.zevr"))


def refuse_index_past_end(c):
    source = c.fixture("index_past_end")
    size = os.path.getsize(source)
    c.refuses(["--strict", source, c.path("out.zevr")],
              f"the index lists 1 frame past the end of the input at byte {size}", c.path("out.zevr"))


def refuse_no_video(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "sine=sample_rate=8000", "-t", "1", "-c:a", "pcm_s16le")
    c.refuses([source, c.path("out.zevr")], "the input has no video stream", c.path("out.zevr"))


def refuse_stream_not_video(c):
    source = c.ffmpeg("in.avi", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=15", "-f", "lavfi", "-i",
                      "sine=sample_rate=8000", "-t", "1", "-c:v", "mpeg4", "-c:a", "pcm_s16le")
    c.refuses(["--stream", "1", source, c.path("out.zevr")], "stream 1 is not a video stream", c.path("out.zevr"))


def refuse_short_period(c):
    # ffmpeg's AVI writer caps a stream's rate at 600 frames/s; GStreamer's writes 1/2000 s.
    source = gstreamer(c, "in.avi", "videotestsrc", "num-buffers=20", "!",
                       "video/x-raw,width=32,height=32,framerate=2000/1", "!", "jpegenc", "!", "avimux")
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
    "headers_from_chosen_stream": headers_from_chosen_stream,
    "gstreamer_into_pipe": gstreamer_into_pipe,
    "gstreamer_into_pipe_cut": gstreamer_into_pipe_cut,
    "killed_recorder": killed_recorder,
    "picture_size_from_frames": picture_size_from_frames,
    "keys_mjpegtools": keys_mjpegtools,
    "keys_index_without_flags": keys_index_without_flags,
    "keys_mpeg4_unindexed": keys_ffmpeg_unindexed("mpeg4"),
    "keys_h264_unindexed": keys_ffmpeg_unindexed("h264"),
    "keys_mjpeg_unindexed": keys_ffmpeg_unindexed("mjpeg"),
    "keys_huffyuv_unindexed": keys_ffmpeg_unindexed("huffyuv"),
    "keys_rawvideo_unindexed": keys_ffmpeg_unindexed("rawvideo"),
    "keys_xvid_mencoder": keys_mencoder_unindexed("xvid"),
    "keys_x264_mencoder": keys_mencoder_unindexed("x264"),
    "keys_unknown_codec": keys_unknown_codec,
    "cut_finished_file": cut_finished_file,
    "cut_while_written": cut_while_written,
    "cut_killed_recorder": cut_killed_recorder,
    "index_past_end_converts": index_past_end_converts,
    "format_versions": format_versions,
    "output_devices": output_devices,
    "output_fifo": output_fifo,
    "output_refused_kinds": output_refused_kinds,
    "output_dash_is_standard_output": output_dash_is_standard_output,
    "out_of_memory_leaves_nothing": out_of_memory_leaves_nothing,
    "output_symlink": output_symlink,
    "output_long_names": output_long_names,
    "output_missing_input_first": output_missing_input_first,
    "errors_name_the_output": errors_name_the_output,
    "errors_disk_full": errors_disk_full,
    "command_line_errors": command_line_errors,
    "clock_drift_warning": clock_drift_warning,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--mux", required=True)
    parser.add_argument("--play", help="zevr-play, to play every recording through the module")
    parser.add_argument("--work", required=True, help="an empty folder for the case (emptied first)")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    try:
        play = os.path.abspath(args.play) if args.play else None
        CASES[args.case](Case(os.path.abspath(args.mux), args.work, play))
    except CaseFailed as failure:
        print(f"{args.case}: {failure}", file=sys.stderr)
        return 1
    except CaseSkipped as reason:
        print(f"{args.case}: skipped: {reason}")
        return 77
    shutil.rmtree(args.work, ignore_errors=True)
    print(f"{args.case}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
