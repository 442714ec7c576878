#!/usr/bin/env python3
"""zevr-play's renderer run as a user runs it, on recordings that zevr-mux
makes from ffmpeg's inputs: its pictures against ffmpeg's own decoding of
the source, its contact sheet against ffmpeg's scaled key frames, damaged
payloads, and the window under Xvfb driven by xdotool.

    render_test.py --play PATH/TO/zevr-play --mux PATH/TO/zevr-mux --work DIR CASE
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

# The contact sheet's geometry, as zevr-play lays it out.
TILE_WIDTH = 160
MARGIN = 8
LABEL_HEIGHT = 22


class CaseFailed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CaseFailed(message)


class Case:
    def __init__(self, play, mux, work):
        self.play_path = play
        self.mux_path = mux
        self.work = work

    def path(self, *names):
        return os.path.join(self.work, *names)

    def play(self, *arguments, env=None):
        return subprocess.run([self.play_path, *arguments], capture_output=True, text=True, env=env, timeout=240)

    def recording(self, name, codec, size="176x144", rate=10, seconds=4, gop=10, source="testsrc", extra=()):
        """An AVI made by ffmpeg and the recording that zevr-mux makes of it."""
        avi = self.path(name + ".avi")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"{source}=size={size}:rate={rate}",
                        "-t", str(seconds), "-c:v", codec, "-g", str(gop), *extra, "-f", "avi", avi], check=True)
        zevr = self.path(name + ".zevr")
        subprocess.run([self.mux_path, "-y", avi, zevr], check=True, capture_output=True)
        return avi, zevr

    def ffmpeg_frames(self, avi, name):
        """ffmpeg's own pictures of the source, as RGB bytes, frame 0 first."""
        folder = self.path(name)
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", avi, "-f", "image2", "-pix_fmt", "rgb24",
                        os.path.join(folder, "f-%06d.png")], check=True)
        return pictures_in(folder, "f-%06d.png", 1, len(os.listdir(folder)))


def size_of(picture_file):
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height", "-of", "csv=p=0", picture_file], capture_output=True, text=True,
                           check=True)
    return tuple(int(x) for x in probe.stdout.strip().split(",")[:2])


def pictures_in(folder, pattern, first, count):
    """The RGB bytes of `count` numbered picture files of one size, read by
    one ffmpeg run."""
    if count == 0:
        return []
    width, height = size_of(os.path.join(folder, pattern % first))
    data = subprocess.run(["ffmpeg", "-v", "error", "-start_number", str(first), "-i", os.path.join(folder, pattern),
                           "-frames:v", str(count), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True,
                          check=True).stdout
    size = width * height * 3
    expect(len(data) == size * count, f"{folder}: {len(data)} bytes for {count} pictures of {width}x{height}")
    return [(width, height, data[i * size:(i + 1) * size]) for i in range(count)]


def rgb_of(png, scale=None):
    """The RGB bytes and size of a picture file, read by ffmpeg, scaled with
    its scale filter's defaults when asked."""
    filters = ["-vf", f"scale={scale[0]}:{scale[1]}"] if scale else []
    width, height = scale if scale else size_of(png)
    data = subprocess.run(["ffmpeg", "-v", "error", "-i", png, *filters, "-f", "rawvideo", "-pix_fmt", "rgb24",
                           "-"], capture_output=True, check=True).stdout
    expect(len(data) == width * height * 3, f"{png}: {len(data)} bytes for {width}x{height}")
    return (width, height, data)


def crop(picture, x, y, width, height):
    full_width, _, data = picture
    rows = [data[((y + r) * full_width + x) * 3:((y + r) * full_width + x + width) * 3] for r in range(height)]
    return (width, height, b"".join(rows))


def flipped(picture):
    width, height, data = picture
    stride = width * 3
    return (width, height, b"".join(data[(height - 1 - r) * stride:(height - r) * stride] for r in range(height)))


def index_of(zevr):
    """(dwFlags, dwChunkOffset, dwChunkLength) of each frame, and the frame period in ms."""
    with open(zevr, "rb") as f:
        data = f.read()
    period = int.from_bytes(data[32:36], "little") // 1000
    movi_size = int.from_bytes(data[2040:2044], "little")
    at = 2044 + movi_size
    expect(data[at:at + 4] == b"idx1", "no idx1 where the recording keeps it")
    size = int.from_bytes(data[at + 4:at + 8], "little")
    entries = []
    for e in range(at + 8, at + 8 + size, 16):
        entries.append(tuple(int.from_bytes(data[e + 4 * k:e + 4 * k + 4], "little") for k in (1, 2, 3)))
    return entries, period


def key_frame_at(entries, period, ms):
    target = min(ms // period, len(entries) - 1)
    return max(k for k in range(target + 1) if entries[k][0] & 0x10 or k == 0)


def compare_decoding(c, codec, name):
    avi, zevr = c.recording(name, codec)
    theirs = c.ffmpeg_frames(avi, "ffmpeg")
    out = c.path("ours")
    result = c.play("--decode", out, zevr)
    expect(result.returncode == 0, f"exit {result.returncode}: {result.stdout[-400:]} {result.stderr}")
    expect("Decode errors:  none\n" in result.stdout, "no clean 'Decode errors' line:\n" + result.stdout)
    names = sorted(os.listdir(out))
    expect(names == [f"frame-{i:06d}.png" for i in range(len(theirs))],
           f"{len(names)} pictures for {len(theirs)} frames: {names[:3]}...")
    ours = pictures_in(out, "frame-%06d.png", 0, len(names))
    for i, picture in enumerate(theirs):
        expect(ours[i] == picture, f"frame {i} differs from ffmpeg's")


def decode_mjpeg(c):
    compare_decoding(c, "mjpeg", "mjpeg")


def decode_mpeg4(c):
    compare_decoding(c, "mpeg4", "mpeg4")


def decode_h264(c):
    # libx264's defaults: B-frames, so the decoder reorders.
    compare_decoding(c, "libx264", "h264")


def decode_after_seeks(c):
    for codec in ("mpeg4", "libx264"):
        avi, zevr = c.recording(codec, codec)
        theirs = c.ffmpeg_frames(avi, "ffmpeg-" + codec)
        entries, period = index_of(zevr)
        for seek in (2500, 1000):
            out = c.path(f"{codec}-{seek}")
            result = c.play("--seek", str(seek), "--decode", out, zevr)
            expect(result.returncode == 0, f"{codec} seek {seek}: exit {result.returncode}: {result.stderr}")
            key = key_frame_at(entries, period, seek)
            expect(key > 0 and key * period <= seek, f"{codec}: no key frame before {seek} ms")
            names = sorted(os.listdir(out))
            expect(names == [f"frame-{i:06d}.png" for i in range(key, len(theirs))],
                   f"{codec} seek {seek}: pictures {names[:2]}... for key frame {key}")
            ours = pictures_in(out, "frame-%06d.png", key, len(names))
            for i in range(key, len(theirs)):
                expect(ours[i - key] == theirs[i], f"{codec} seek {seek}: frame {i} differs from ffmpeg's")


def uncompressed_both_row_orders(c):
    avi, as_made = c.recording("raw", "rawvideo", size="24x10", seconds=1, extra=("-pix_fmt", "bgr24"))
    theirs = c.ffmpeg_frames(avi, "ffmpeg")
    with open(as_made, "rb") as f:
        data = bytearray(f.read())
    strf = data.find(b"strf", 88, 2036)
    height = int.from_bytes(data[strf + 16:strf + 20], "little", signed=True)
    expect(strf > 0 and abs(height) == 10, f"biHeight {height} in the recording")
    # The same bytes, said to run the other way.
    data[strf + 16:strf + 20] = (-height).to_bytes(4, "little", signed=True)
    other = c.path("other-way.zevr")
    with open(other, "wb") as f:
        f.write(data)
    for name, recording in (("as-made", as_made), ("other-way", other)):
        result = c.play("--decode", c.path(name), recording)
        expect(result.returncode == 0, f"{name}: exit {result.returncode}: {result.stdout[-300:]}")
    as_read = pictures_in(c.path("as-made"), "frame-%06d.png", 0, len(theirs))
    other_way = pictures_in(c.path("other-way"), "frame-%06d.png", 0, len(theirs))
    for i, picture in enumerate(theirs):
        expect(as_read[i] == picture, f"frame {i} ({'top-down' if height < 0 else 'bottom-up'}) differs from ffmpeg's")
        expect(other_way[i] == flipped(picture), f"frame {i} read the other way is not flipped")
    expect(theirs[0] != flipped(theirs[0]), "the test picture reads the same both ways up")


def damaged_payloads(c):
    _, zevr = c.recording("mjpeg", "mjpeg", seconds=2)
    entries, _ = index_of(zevr)
    with open(zevr, "rb") as f:
        data = bytearray(f.read())
    # Frame 3 zeroed; frame 7 keeps its start-of-image and nothing else.
    # Chunk ids, sizes and the index stay as they were.
    for frame, keep in ((3, 0), (7, 2)):
        start = 2044 + entries[frame][1] + 8
        data[start + keep:start + entries[frame][2]] = bytes(entries[frame][2] - keep)
    damaged = c.path("damaged.zevr")
    with open(damaged, "wb") as f:
        f.write(data)

    plain = c.play(damaged)
    expect(plain.returncode == 0 and "Decode errors" not in plain.stdout,
           f"plain playback looks at the payloads: exit {plain.returncode}")

    out = c.path("frames")
    summary = c.play("--decode", out, damaged)
    expect(summary.returncode == 1, f"exit {summary.returncode}, not 1")
    lines = re.findall(r"^  frame (\d+): (.+)$", summary.stdout.split("Decode errors:  2\n", 1)[-1], re.M)
    expect("Decode errors:  2\n" in summary.stdout and [int(f) for f, _ in lines] == [3, 7],
           "the summary does not list frames 3 and 7:\n" + summary.stdout)
    names = set(os.listdir(out))
    expect(len(names) == len(entries) - 2 and "frame-000003.png" not in names and "frame-000007.png" not in names
           and "frame-000004.png" in names, f"pictures written: {sorted(names)}")

    events = c.play("--events", "--decode", c.path("again"), damaged)
    expect(events.returncode == 1, f"--events: exit {events.returncode}")
    refusals = [json.loads(line) for line in events.stdout.splitlines() if '"decode-error"' in line]
    expect([sorted(r) for r in refusals] == [["event", "frame", "text"]] * 2, f"event keys: {refusals}")
    expect([r["frame"] for r in refusals] == [3, 7] and all(r["text"] for r in refusals), f"events: {refusals}")
    # Each one right after its frame.
    lines = events.stdout.splitlines()
    for refusal in refusals:
        at = next(i for i, line in enumerate(lines) if json.loads(line) == refusal)
        before = json.loads(lines[at - 1])
        expect(before["event"] == "frame" and before["frame"] == refusal["frame"], f"before {refusal}: {before}")

    report = json.loads(c.play("--json", "--decode", c.path("json"), damaged).stdout)
    expect(report["exitStatus"] == 1 and report["decodeErrors"]["count"] == 2 and
           [r["frame"] for r in report["decodeErrors"]["listed"]] == [3, 7], f"--json: {report.get('decodeErrors')}")
    expect("decodeErrors" not in json.loads(c.play("--json", damaged).stdout), "plain --json has decodeErrors")

    quiet = c.play("--quiet", "--decode", c.path("quiet"), damaged)
    expect(quiet.returncode == 1 and quiet.stdout == "" and
           quiet.stderr.count("zevr-play: decode error: frame ") == 2, f"--quiet: {quiet.stderr}")


def ffmpeg_frames_of(c, zevr, name):
    """ffmpeg's own decoding of the recording itself, frame 0 first."""
    return c.ffmpeg_frames(zevr, name)


# Each codec as ffmpeg writes it into an AVI: (name, ffmpeg's options).
EVERY_CODEC = (
    ("huffyuv", ("-c:v", "huffyuv")),
    ("ffv1", ("-c:v", "ffv1", "-level", "3")),
    ("div3", ("-c:v", "msmpeg4", "-vtag", "DIV3")),
    ("cinepak", ("-c:v", "cinepak")),
    ("msvideo1", ("-c:v", "msvideo1")),
    ("flashsv", ("-c:v", "flashsv")),
    ("raw-pal8", ("-c:v", "rawvideo", "-pix_fmt", "pal8")),
    ("raw-16bit", ("-c:v", "rawvideo", "-pix_fmt", "rgb555le")),
)


def decode_every_codec(c):
    for name, options in EVERY_CODEC:
        avi = c.path(name + ".avi")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "2",
                        "-g", "5", *options, "-f", "avi", avi], check=True)
        zevr = c.path(name + ".zevr")
        subprocess.run([c.mux_path, "-y", avi, zevr], check=True, capture_output=True)
        theirs = ffmpeg_frames_of(c, zevr, "ffmpeg-" + name)
        out = c.path("ours-" + name)
        result = c.play("--decode", out, zevr)
        expect(result.returncode == 0 and "Decode errors:  none\n" in result.stdout,
               f"{name}: exit {result.returncode}: {result.stdout[-300:]} {result.stderr}")
        names = sorted(os.listdir(out))
        expect(names == [f"frame-{i:06d}.png" for i in range(len(theirs))], f"{name}: pictures {names[:3]}...")
        ours = pictures_in(out, "frame-%06d.png", 0, len(names))
        for i, picture in enumerate(theirs):
            expect(ours[i] == picture, f"{name}: frame {i} differs from ffmpeg's")
        sheet = c.path(name + "-sheet.png")
        result = c.play("--thumbnails", sheet, "--tiles", "2x1", zevr)
        expect(result.returncode == 0 and "Decode errors:  none\n" in result.stdout,
               f"{name} --thumbnails: exit {result.returncode}: {result.stdout[-300:]} {result.stderr}")
        tile_height = (2 * TILE_WIDTH * 48 + 64) // (2 * 64)
        expect(crop(rgb_of(sheet), MARGIN, MARGIN, TILE_WIDTH, tile_height) ==
               rgb_of(os.path.join(c.path("ffmpeg-" + name), "f-000001.png"), (TILE_WIDTH, tile_height)),
               f"{name}: the first tile is not frame 0 scaled")


def mpeg4_b_frames_odd_lengths(c):
    # B-frames packed as DivX packs them, and frames of odd length whose
    # chunks carry a pad byte.
    _, zevr = c.recording("bframes", "mpeg4", seconds=15, gop=12, extra=("-bf", "2"))
    entries, period = index_of(zevr)
    odd = [k for k, (_, _, length) in enumerate(entries) if length % 2]
    expect(len(entries) == 150 and odd, f"{len(entries)} frames, {len(odd)} of odd length")
    theirs = ffmpeg_frames_of(c, zevr, "ffmpeg")
    expect(len(theirs) == len(entries), f"ffmpeg decodes {len(theirs)} of {len(entries)} frames")
    for seek in (None, 7300):
        out = c.path(f"ours-{seek}")
        result = c.play(*(["--seek", str(seek)] if seek else []), "--decode", out, zevr)
        expect(result.returncode == 0 and "Decode errors:  none\n" in result.stdout,
               f"seek {seek}: exit {result.returncode}: {result.stdout[-300:]}")
        # After the seek, the B-frames that follow the key frame but show
        # before it need a picture from before it: they are dropped, and the
        # key frame's picture has the number it has in ffmpeg's decoding.
        key = key_frame_at(entries, period, seek) if seek else 0
        names = sorted(os.listdir(out))
        first = int(names[0][6:12]) if names else -1
        expect(key <= first <= key + 2 and names == [f"frame-{i:06d}.png" for i in range(first, len(theirs))],
               f"seek {seek} to key frame {key}: {names[:2]}...")
        ours = pictures_in(out, "frame-%06d.png", first, len(names))
        differ = [i for i in range(first, len(theirs)) if ours[i - first] != theirs[i]]
        expect(not differ, f"seek {seek}: frames {differ} differ from ffmpeg's (odd ones: {odd[:10]}...)")


def unknown_fourcc(c):
    _, made = c.recording("mjpeg", "mjpeg", seconds=1)
    with open(made, "rb") as f:
        data = bytearray(f.read())
    strf = data.find(b"strf", 88, 2036)
    strh = data.find(b"strh", 88, 2036)
    data[strf + 24:strf + 28] = b"ZZZZ"  # biCompression
    data[strh + 12:strh + 16] = b"ZZZZ"  # fccHandler
    zevr = c.path("zzzz.zevr")
    with open(zevr, "wb") as f:
        f.write(data)
    plain = c.play(zevr)
    expect(plain.returncode == 0, f"plain playback: exit {plain.returncode}")
    # Refused before anything is made: no folder, no sheet, no window
    # (there is no X server at that display, which would be the next failure).
    env = {**os.environ, "DISPLAY": ":9997"}
    for arguments, made_path in ((["--decode", c.path("frames")], c.path("frames")),
                                 (["--thumbnails", c.path("sheet.png")], c.path("sheet.png")),
                                 (["--show"], None)):
        result = c.play(*arguments, zevr, env=env)
        expect(result.returncode == 1 and result.stdout == "" and result.stderr.count("\n") == 1 and
               '"ZZZZ"' in result.stderr, f"{arguments}: exit {result.returncode}: {result.stderr!r}")
        expect(made_path is None or not os.path.exists(made_path), f"{arguments} made {made_path}")


def sheet_target_refusals(c):
    sample = os.path.join(os.path.dirname(c.play_path), "sample.zevr")
    _, victim = c.recording("victim", "mjpeg", seconds=1)
    old_png = c.path("old.png")
    with open(old_png, "wb") as f:
        f.write(b"old picture")
    recording = open(victim, "rb").read()
    for target, words in ((victim, "is a recording"), (old_png, "already exists"),
                          (c.path("sheet.jpg"), "does not end in .png"), (c.path("."), "is a folder")):
        result = c.play("--thumbnails", target, sample)
        expect(result.returncode == 2 and result.stdout == "" and result.stderr.count("\n") == 1 and
               words in result.stderr and target in result.stderr, f"{target}: exit {result.returncode}: "
               f"{result.stderr!r}")
    expect(open(victim, "rb").read() == recording and open(old_png, "rb").read() == b"old picture",
           "a refused --thumbnails changed a file")
    expect(not os.path.exists(c.path("sheet.jpg")), "a refused --thumbnails wrote")
    # The recording being played is never the target, -y or not.
    result = c.play("-y", "--thumbnails", victim, victim)
    expect(result.returncode == 2 and "is the recording being played" in result.stderr, f"itself: {result.stderr!r}")
    expect(open(victim, "rb").read() == recording, "the played recording was changed")
    # -y replaces, keeping the file's permissions, and leaves no other file.
    os.chmod(old_png, 0o640)
    for target in (old_png, victim, c.path("sheet.jpg")):
        result = c.play("-y", "--thumbnails", target, sample)
        expect(result.returncode == 0, f"-y {target}: exit {result.returncode}: {result.stderr}")
        expect(open(target, "rb").read(8) == b"\x89PNG\r\n\x1a\n", f"-y {target}: not a PNG")
    expect(os.stat(old_png).st_mode & 0o777 == 0o640, f"mode {oct(os.stat(old_png).st_mode)}")
    expect(sorted(n for n in os.listdir(c.work) if n.startswith(".")) == [], f"left: {os.listdir(c.work)}")


def renderer_places_tried(c):
    # zevr-play and its module without the renderer: every place looked in.
    folder = c.path("bin")
    os.makedirs(folder)
    built = os.path.dirname(c.play_path)
    for name in ("zevr-play", "zevrff.so", "sample.zevr"):
        shutil.copy(os.path.join(built, name), folder)
    result = subprocess.run([os.path.join(folder, "zevr-play"), "--decode", c.path("frames")], capture_output=True,
                            text=True, timeout=60)
    places = [os.path.join(folder, "zevr-play-render.so"), c.path("lib", "zevr", "zevr-play-render.so")]
    expect(result.returncode == 2 and result.stderr.count("\n") == 1 and all(p in result.stderr for p in places),
           f"exit {result.returncode}: {result.stderr!r}, wanted {places}")


IN_MOUNT_NAMESPACE = "ZEVR_RENDER_TEST_IN_MOUNT_NAMESPACE"


def in_own_mount_namespace():
    """Runs this case again in a mount namespace of its own, so that a tmpfs
    mounted there goes with it whatever happens; False in that run."""
    if os.environ.get(IN_MOUNT_NAMESPACE):
        return False
    if os.geteuid() != 0:
        print("SKIP: mounting a tmpfs needs root")
        sys.exit(77)
    unshare = shutil.which("unshare")
    probe = subprocess.run([unshare, "--mount", "true"], capture_output=True) if unshare else None
    if probe is None or probe.returncode != 0:
        print("SKIP: no mount namespace: %s" % (probe.stderr.decode().strip() if probe else "no unshare"))
        sys.exit(77)
    done = subprocess.run([unshare, "--mount", "--propagation", "private", sys.executable, *sys.argv],
                          env={**os.environ, IN_MOUNT_NAMESPACE: "1"})
    sys.exit(done.returncode)


def full_disk(c):
    if in_own_mount_namespace():
        return
    sample = os.path.join(os.path.dirname(c.play_path), "sample.zevr")
    small = c.path("small")
    os.makedirs(small)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", small], capture_output=True)
    if mounted.returncode != 0:
        print("SKIP: cannot mount a tmpfs: %s" % mounted.stderr.decode().strip())
        sys.exit(77)
    full = os.strerror(28)  # ENOSPC
    try:
        # The old sheet stays as it was, and nothing else is left.
        old = os.path.join(small, "sheet.png")
        with open(old, "wb") as f:
            f.write(b"the old sheet")
        result = c.play("-y", "--thumbnails", old, "--tiles", "20x20", sample)
        expect(result.returncode == 1 and f"cannot write {old}: {full}" in result.stderr and
               result.stderr.count("\n") == 1, f"sheet: exit {result.returncode}: {result.stderr!r}")
        expect(f"Failed:         cannot write {old}: {full}\n" in result.stdout, "summary:\n" + result.stdout)
        expect(open(old, "rb").read() == b"the old sheet" and os.listdir(small) == ["sheet.png"],
               f"after the failed sheet: {os.listdir(small)}")
        os.remove(old)
        # --decode: the pictures written are whole, the one that did not fit
        # is named and left no file.
        folder = os.path.join(small, "frames")
        result = c.play("--decode", folder, sample)
        expect(result.returncode == 1 and full in result.stdout, f"decode: exit {result.returncode}: "
               f"{result.stdout[-400:]}")
        failed = re.search(r"cannot write (\S+/frame-(\d+)\.png): " + re.escape(full), result.stdout)
        names = sorted(os.listdir(folder))
        expect(failed and names == [f"frame-{i:06d}.png" for i in range(int(failed.group(2)))],
               f"written: {names[:2]}...{names[-2:]}, failed {failed and failed.group(1)}")
        pictures_in(folder, "frame-%06d.png", 0, len(names))  # each one whole
    finally:
        subprocess.run(["umount", small])


def check_sheet(c, zevr, avi, tiles, name):
    columns, rows = tiles
    entries, period = index_of(zevr)
    sheet_path = c.path(name + ".png")
    arguments = ["--thumbnails", sheet_path] + (["--tiles", f"{columns}x{rows}"] if tiles != (4, 3) else [])
    result = c.play("--json", *arguments, zevr)
    expect(result.returncode == 0, f"{name}: exit {result.returncode}: {result.stdout[-500:]} {result.stderr}")
    report = json.loads(result.stdout)
    properties = report["streamHeader"]["properties"]
    duration, width, height = properties["Duration"], properties["Width"], properties["Height"]
    tile_height = (2 * TILE_WIDTH * height + width) // (2 * width)
    sheet = rgb_of(sheet_path)
    expect(sheet[:2] == (MARGIN + columns * (TILE_WIDTH + MARGIN), MARGIN + rows * (tile_height + LABEL_HEIGHT + MARGIN)),
           f"{name}: a sheet of {sheet[:2]}")
    # Every tile reached by its own seek.
    count = columns * rows
    expect(len(report["seeks"]) == count, f"{name}: {len(report['seeks'])} seeks for {count} tiles")
    theirs = c.ffmpeg_frames(avi, "ffmpeg-" + name)
    expect(len(theirs) == len(entries), f"{name}: ffmpeg has {len(theirs)} frames, the index {len(entries)}")
    for tile in range(count):
        key = key_frame_at(entries, period, duration * tile // count)
        expected = rgb_of(os.path.join(c.path("ffmpeg-" + name), f"f-{key + 1:06d}.png"), (TILE_WIDTH, tile_height))
        x = MARGIN + tile % columns * (TILE_WIDTH + MARGIN)
        y = MARGIN + tile // columns * (tile_height + LABEL_HEIGHT + MARGIN)
        expect(crop(sheet, x, y, TILE_WIDTH, tile_height) == expected,
               f"{name}: tile {tile} is not key frame {key} scaled")
        label = crop(sheet, x, y + tile_height, TILE_WIDTH, LABEL_HEIGHT)[2]
        expect(len(set(label)) > 1, f"{name}: no time under tile {tile}")


def contact_sheet(c):
    # The sample (MPEG-4, 320x240, key frames a second apart) at the default 4x3.
    sample = os.path.join(os.path.dirname(c.play_path), "sample.zevr")
    avi = c.path("sample.avi")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15", "-t", "4",
                    "-c:v", "mpeg4", "-g", "15", "-flags", "+bitexact", "-fflags", "+bitexact", "-f", "avi", avi],
                   check=True)
    check_sheet(c, sample, avi, (4, 3), "sample")


def contact_sheet_of_each_codec(c):
    for codec in ("mjpeg", "mpeg4", "libx264"):
        avi, zevr = c.recording(codec, codec, seconds=6, gop=15)
        check_sheet(c, zevr, avi, (3, 2), codec)


def options_and_refusals(c):
    sample = os.path.join(os.path.dirname(c.play_path), "sample.zevr")
    help_text = c.play("--help").stdout
    for option in ("--decode", "--thumbnails", "--tiles", "--show"):
        expect(option in help_text, f"--help does not list {option}")
    for key in ("space or p pause", "Left/Right 10 s", "Down/Up 1 minute", "Page Down/Page Up 10 minutes",
                "Home the start", "End the end", "f full screen", "q or Escape quit"):
        expect(key in help_text, f"--help does not list the key {key!r}")
    for arguments in (["--tiles", "3x2", sample], ["--thumbnails", c.path("s.png"), "--tiles", "0x2", sample],
                      ["--thumbnails", c.path("s.png"), "--tiles", "3", sample],
                      ["--thumbnails", c.path("s.png"), "--seek", "100", sample],
                      ["--thumbnails", c.path("s.png"), "--decode", c.path("d"), sample],
                      ["--decode", c.path("d"), "--show", sample]):
        result = c.play(*arguments)
        expect(result.returncode == 2 and result.stdout == "", f"{arguments}: exit {result.returncode}")
    expect(not os.path.exists(c.path("s.png")) and not os.path.exists(c.path("d")), "a refused command wrote")
    # A folder with pictures of an earlier run: refused, unless -y removes
    # them first; other files stay.
    folder = c.path("pictures")
    os.makedirs(folder)
    for name in ("frame-000999.png", "notes.txt"):
        open(os.path.join(folder, name), "w").close()
    result = c.play("--decode", folder, sample)
    expect(result.returncode == 2 and result.stderr.count("\n") == 1 and "frame-000999.png" in result.stderr,
           f"a folder with pictures: exit {result.returncode}: {result.stderr!r}")
    expect(sorted(os.listdir(folder)) == ["frame-000999.png", "notes.txt"], "the refused run wrote")
    result = c.play("-y", "--decode", folder, sample)
    expect(result.returncode == 0, f"-y --decode: exit {result.returncode}: {result.stderr}")
    names = sorted(os.listdir(folder))
    expect("frame-000999.png" not in names and "notes.txt" in names and "frame-000059.png" in names,
           f"-y --decode left {names[:3]}...")
    for arguments in (["--decode", "", sample], ["--thumbnails", "", sample], ["-y", sample]):
        result = c.play(*arguments)
        expect(result.returncode == 2 and "Run with --help" in result.stderr, f"{arguments}: {result.stderr!r}")

    blocker = c.path("file")
    open(blocker, "w").close()
    result = c.play("--decode", os.path.join(blocker, "sub"), sample)
    expect(result.returncode == 2 and result.stderr.count("\n") == 1, f"unwritable folder: {result.stderr}")


def no_display(c):
    sample = os.path.join(os.path.dirname(c.play_path), "sample.zevr")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for extra in ({}, {"DISPLAY": "", "WAYLAND_DISPLAY": ""}):
        result = c.play("--show", sample, env={**env, **extra})
        expect(result.returncode == 2, f"exit {result.returncode}")
        expect(result.stdout == "" and result.stderr.count("\n") == 1 and "DISPLAY" in result.stderr,
               f"not one line: {result.stderr!r}")
    # A display that names no running server (a stale ssh session): one line
    # too, not an invisible window that waits for ever.
    # SDL's D-Bus library keeps an allocation at exit, which the sanitized
    # build's leak checker would report as ours.
    quiet_leaks = {"ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))}
    for extra in ({"DISPLAY": ":9997"},):
        result = subprocess.run([c.play_path, "--show", sample], capture_output=True, text=True,
                                env={**env, **extra, **quiet_leaks}, timeout=60)
        expect(result.returncode == 2 and result.stdout == "" and result.stderr.count("\n") == 1 and
               "cannot open a window" in result.stderr and ":9997" in result.stderr, f"{extra}: exit "
               f"{result.returncode}: {result.stderr!r}")


class Events:
    """zevr-play's --events lines, read as they come."""

    def __init__(self, process):
        self.lines = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, args=(process,), daemon=True)
        self.thread.start()

    def _read(self, process):
        for line in process.stdout:
            with self.lock:
                self.lines.append(json.loads(line))

    def snapshot(self):
        with self.lock:
            return list(self.lines)

    def frames(self):
        return [e for e in self.snapshot() if e["event"] == "frame"]

    def wait_for(self, test, what, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if test(self.snapshot()):
                return
            time.sleep(0.05)
        raise CaseFailed("waited in vain for " + what)


class Screen:
    """An Xvfb display of 640x480 that picks a free number, and zevr-play's
    window on it driven by xdotool."""

    def __init__(self, c):
        self.c = c
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        expect(number.isdigit(), "Xvfb did not start")
        self.display = f":{number}"
        self.env = {**os.environ, "DISPLAY": self.display}
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("SDL_VIDEODRIVER", None)
        # In the sanitized build: the X11 and D-Bus libraries that SDL loads
        # keep allocations at exit, which the leak checker would report as
        # ours. Every other check of AddressSanitizer stays on.
        self.env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        self.player = None

    def start(self, *arguments):
        self.player = subprocess.Popen([self.c.play_path, "--show", *arguments], stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True, env=self.env)
        return self.player

    def xdotool(self, *arguments):
        result = subprocess.run(["xdotool", *arguments], capture_output=True, text=True, env=self.env, timeout=30)
        if result.returncode != 0:
            raise CaseFailed(f"xdotool {' '.join(arguments)}: {result.stderr.strip()}; zevr-play "
                             f"{'runs' if self.player.poll() is None else 'ended with ' + str(self.player.returncode)}")
        return result.stdout.strip()

    def window(self, title_pattern):
        window = self.xdotool("search", "--sync", "--name", title_pattern).split()[0]
        self.xdotool("windowfocus", "--sync", window)
        return window

    def geometry(self, window):
        geometry = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", window).split())
        return tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def wait_for_geometry(self, window, wanted, what):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.geometry(window) == wanted:
                return
            time.sleep(0.05)
        raise CaseFailed(f"{what}: the window is at {self.geometry(window)}, not {wanted}")

    def wait_for_title(self, window, pattern, what):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            title = self.xdotool("getwindowname", window)
            if re.fullmatch(pattern, title):
                return title
            time.sleep(0.05)
        raise CaseFailed(f"{what}: the title is {title!r}")

    def last_key(self, window, key):
        """A key that ends the program: xdotool's key release then finds no
        window any more, which it reports."""
        subprocess.run(["xdotool", "key", "--window", window, key], capture_output=True, env=self.env, timeout=30)

    def close(self):
        if self.player and self.player.poll() is None:
            self.player.kill()
            self.player.wait()
        self.xvfb.terminate()
        self.xvfb.wait()


def show_window(c):
    # A still picture, so that whatever frame is on screen is known; 25
    # minutes at 2 frames a second, for the keys that seek by minutes.
    avi, zevr = c.recording("long", "mjpeg", size="160x120", rate=2, seconds=1500, source="smptebars")
    os.makedirs(c.path("ffmpeg"))
    subprocess.run(["ffmpeg", "-v", "error", "-i", avi, "-frames:v", "4", "-pix_fmt", "rgb24",
                    c.path("ffmpeg", "f-%06d.png")], check=True)
    frames = pictures_in(c.path("ffmpeg"), "f-%06d.png", 1, 4)
    # The encoder settles after the first frame.
    still = frames[1]
    expect(frames[2] == still and frames[3] == still, "the bars change")
    screen = Screen(c)
    try:
        player = screen.start("--events", zevr)
        events = Events(player)
        window = screen.window(r"^long\.zevr 0:00:0[0-9] / 0:25:00$")
        events.wait_for(lambda e: sum(x["event"] == "frame" for x in e) >= 3, "the first frames")

        # Centred on the screen at the picture's size, showing it pixel for pixel.
        x, y, width, height = screen.geometry(window)
        expect((x, y, width, height) == ((640 - 160) // 2, (480 - 120) // 2, 160, 120),
               f"a window of {width}x{height} at {x},{y}")
        shot = c.path("screen.png")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size", "640x480",
                        "-i", screen.display, "-frames:v", "1", shot], check=True, env=screen.env, timeout=60)
        expect(crop(rgb_of(shot), x, y, width, height) == still, "the screenshot does not show the picture")

        # Space pauses: the title says so, and no frame comes; p goes on.
        screen.xdotool("key", "--window", window, "space")
        screen.wait_for_title(window, r"long\.zevr 0:00:[0-9]{2} / 0:25:00 \(paused\)", "paused")
        paused_at = len(events.frames())
        time.sleep(2)
        expect(len(events.frames()) <= paused_at + 1, "frames still came while paused")
        screen.xdotool("key", "--window", window, "p")
        screen.wait_for_title(window, r"long\.zevr 0:00:[0-9]{2} / 0:25:00", "going on")
        events.wait_for(lambda e: sum(x["event"] == "frame" for x in e) > paused_at + 3, "frames after the pause")

        # Each seeking key, through the module's Seek, from the picture on
        # screen (a frame, at most, behind the last one decoded).
        seeks = sum(e["event"] == "seek-done" for e in events.snapshot())
        for key, step, title in (("Right", 10, r"0:00:1[0-9]"), ("Up", 60, r"0:01:1[0-9]"),
                                 ("Prior", 600, r"0:11:1[0-9]"), ("Left", -10, r"0:11:0[0-9]"),
                                 ("Down", -60, r"0:10:0[0-9]"), ("Next", -600, r"0:00:0[0-9]"),
                                 ("End", None, r"0:24:59"), ("Home", None, r"0:00:00")):
            before = events.frames()[-1]["time"]
            screen.xdotool("key", "--window", window, key)
            seeks += 1
            events.wait_for(lambda e: sum(x["event"] == "seek-done" for x in e) == seeks, "the seek of " + key)

            def frames_after_seek(e):
                done = [i for i, x in enumerate(e) if x["event"] == "seek-done"][seeks - 1]
                return [x for x in e[done:] if x["event"] == "frame"]

            events.wait_for(frames_after_seek, "a frame after " + key)
            after = frames_after_seek(events.snapshot())[0]["time"]
            if step is not None:
                expect(abs(after - (before + step * 1000)) <= 1500, f"{key}: from {before} ms to {after} ms")
            screen.wait_for_title(window, r"long\.zevr " + title + r" / 0:25:00", "the title after " + key)

        screen.last_key(window, "q")
        status = player.wait(timeout=20)
        expect(status == 0, f"q: exit {status}: {player.stderr.read()}")
        events.thread.join(timeout=5)
        expect(not any(e["event"] in ("host-error", "fragment-error", "decode-error") for e in events.snapshot()),
               "errors while showing")

        # A picture larger than the screen: scaled down with its aspect,
        # centred. At the end of the recording the last picture stays, and
        # Escape ends the run.
        _, big = c.recording("big", "mjpeg", size="960x540", rate=10, seconds=1, source="smptebars")
        player = screen.start("--events", big)
        events = Events(player)
        window = screen.window(r"^big\.zevr [0-9:]+ / 0:00:01$")
        screen.wait_for_geometry(window, (0, 60, 640, 360), "a picture larger than the screen")
        events.wait_for(lambda e: any(x["event"] == "stream-done" for x in e), "the end of the short recording")
        time.sleep(1)
        expect(player.poll() is None, "the window went at the end of the recording")
        screen.last_key(window, "Escape")
        status = player.wait(timeout=20)
        expect(status == 0, f"Escape: exit {status}: {player.stderr.read()}")

        # f: full screen and back, which takes a window manager.
        manager = subprocess.Popen(["jwm"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=screen.env)
        try:
            player = screen.start(zevr)
            window = screen.window(r"^long\.zevr [0-9:]+ / 0:25:00$")
            size = screen.geometry(window)[2:]
            expect(size == (160, 120), f"a window of {size} under the window manager")
            screen.xdotool("key", "--window", window, "f")
            screen.wait_for_geometry(window, (0, 0, 640, 480), "full screen")
            screen.xdotool("key", "--window", window, "f")
            deadline = time.monotonic() + 20
            while screen.geometry(window)[2:] != (160, 120) and time.monotonic() < deadline:
                time.sleep(0.05)
            expect(screen.geometry(window)[2:] == (160, 120), f"back from full screen: {screen.geometry(window)}")
            screen.last_key(window, "q")
            status = player.wait(timeout=20)
            expect(status == 0, f"q after f: exit {status}: {player.stderr.read()}")
        finally:
            manager.terminate()
            manager.wait()
    finally:
        screen.close()


def show_every_codec(c):
    # Each codec in the window too: its frames come, none is refused, and
    # the picture of the last one is on screen.
    screen = Screen(c)
    try:
        for name, options in EVERY_CODEC:
            avi = c.path(name + ".avi")
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "smptebars=size=64x48:rate=10",
                            "-t", "0.5", *options, "-f", "avi", avi], check=True)
            zevr = c.path(name + ".zevr")
            subprocess.run([c.mux_path, "-y", avi, zevr], check=True, capture_output=True)
            last = ffmpeg_frames_of(c, zevr, "ffmpeg-" + name)[-1]
            player = screen.start("--events", zevr)
            events = Events(player)
            window = screen.window("^" + re.escape(name) + r"\.zevr [0-9:]+ / 0:00:00$")
            events.wait_for(lambda e: any(x["event"] == "stream-done" for x in e), name + ": the end")
            x, y, width, height = screen.geometry(window)
            deadline = time.monotonic() + 20
            while True:
                shot = c.path(name + "-screen.png")
                subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size",
                                "640x480", "-i", screen.display, "-frames:v", "1", shot], check=True, env=screen.env,
                               timeout=60)
                if crop(rgb_of(shot), x, y, width, height) == last or time.monotonic() > deadline:
                    break
                time.sleep(0.1)
            expect(crop(rgb_of(shot), x, y, width, height) == last, f"{name}: the last picture is not on screen")
            screen.last_key(window, "q")
            status = player.wait(timeout=20)
            expect(status == 0, f"{name}: exit {status}: {player.stderr.read()}")
            events.thread.join(timeout=5)
            kinds = [e["event"] for e in events.snapshot()]
            expect("decode-error" not in kinds and kinds.count("frame") == 5, f"{name}: {kinds.count('frame')} "
                   f"frames, {kinds.count('decode-error')} refused")
    finally:
        screen.close()


def show_interrupted(c):
    # A window waiting at the end of its recording for a key, ended by each
    # signal: never a success, the summary says so.
    _, zevr = c.recording("short", "mjpeg", size="160x120", rate=10, seconds=1, source="smptebars")
    screen = Screen(c)
    try:
        for number, name in ((signal.SIGTERM, "SIGTERM"), (signal.SIGINT, "SIGINT"), (signal.SIGHUP, "SIGHUP")):
            player = screen.start(zevr)
            screen.window(r"^short\.zevr [0-9:]+ / 0:00:01$")
            player.send_signal(number)
            out, err = player.communicate(timeout=20)
            expect(player.returncode == 128 + number, f"{name}: exit {player.returncode}: {err}")
            expect(f"End:            interrupted by {name}\n" in out, f"{name}: the summary:\n{out}")
    finally:
        screen.close()


def decode_interrupted(c):
    # zevr-play's event lines fill the pipe that this test does not read
    # from until the signal is sent: the run cannot end before it.
    _, zevr = c.recording("clip", "mjpeg", size="176x144", rate=25, seconds=10)
    entries, _ = index_of(zevr)
    folder = c.path("frames")
    player = subprocess.Popen([c.play_path, "--events", "--decode", folder, zevr], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    first = json.loads(player.stdout.readline())
    expect(first["event"] != "host-error", f"the first line: {first}")
    player.send_signal(signal.SIGTERM)
    # Through the same reader as the first line, which holds what it read ahead.
    out = player.stdout.read()
    err = player.stderr.read()
    player.wait(timeout=60)
    expect(player.returncode == 128 + signal.SIGTERM, f"exit {player.returncode}: {err}")
    expect(err == "zevr-play: interrupted by SIGTERM\n", f"standard error: {err!r}")
    frames = [json.loads(line) for line in out.splitlines() if '"frame"' in line]
    expect(len(frames) < len(entries) and "stream-done" not in out, f"{len(frames)} of {len(entries)} frames")
    names = sorted(os.listdir(folder))
    expect(names == [f"frame-{i:06d}.png" for i in range(len(names))], f"pictures {names[:2]}...{names[-2:]}")
    pictures_in(folder, "frame-%06d.png", 0, len(names))  # each one whole
    expect(all(not n.startswith(".") for n in os.listdir(folder)), f"left: {os.listdir(folder)}")


CASES = {f.__name__: f for f in (decode_mjpeg, decode_mpeg4, decode_h264, decode_after_seeks,
                                  uncompressed_both_row_orders, damaged_payloads, contact_sheet,
                                  contact_sheet_of_each_codec, options_and_refusals, no_display, show_window,
                                  decode_every_codec, mpeg4_b_frames_odd_lengths, unknown_fourcc,
                                  sheet_target_refusals, full_disk, show_interrupted, decode_interrupted,
                                  renderer_places_tried, show_every_codec)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--play", required=True)
    parser.add_argument("--mux", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    try:
        CASES[args.case](Case(args.play, args.mux, args.work))
    except CaseFailed as failure:
        print(f"{args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"{args.case}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
