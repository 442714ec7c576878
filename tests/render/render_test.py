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


def show_window(c):
    # A still picture, so that whatever frame is on screen is known.
    avi, zevr = c.recording("bars", "mjpeg", size="160x120", rate=10, seconds=30, source="smptebars")
    frames = c.ffmpeg_frames(avi, "ffmpeg")
    # The encoder settles after the first frame.
    still = frames[1]
    expect(all(frame == still for frame in frames[1:]), "the bars change")
    # Xvfb picks a free display and tells its number.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        number = announced.readline().strip()
    expect(number.isdigit(), "Xvfb did not start")
    display = f":{number}"
    env = {**os.environ, "DISPLAY": display}
    env.pop("WAYLAND_DISPLAY", None)
    # In the sanitized build: the X11 and D-Bus libraries that SDL loads keep
    # allocations at exit, which the leak checker would report as ours. Every
    # other check of AddressSanitizer stays on.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    player = None
    try:
        player = subprocess.Popen([c.play_path, "--show", "--events", zevr], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, env=env)
        events = Events(player)

        def xdotool(*arguments):
            result = subprocess.run(["xdotool", *arguments], capture_output=True, text=True, env=env, timeout=30)
            if result.returncode != 0:
                raise CaseFailed(f"xdotool {' '.join(arguments)}: {result.stderr.strip()}; zevr-play "
                                 f"{'runs' if player.poll() is None else 'ended with ' + str(player.returncode)}")
            return result.stdout.strip()

        window = xdotool("search", "--sync", "--name", r"^[0-9]+:[0-9]{2}:[0-9]{2} / 0:00:30$").split()[0]
        xdotool("windowfocus", "--sync", window)
        events.wait_for(lambda e: sum(x["event"] == "frame" for x in e) >= 5, "the first frames")

        # The screenshot shows the picture, pixel for pixel, where the window is.
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).split())
        x, y, width, height = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        expect((width, height) == (160, 120), f"a window of {width}x{height}")
        shot = c.path("screen.png")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size", "640x480", "-i",
                        display, "-frames:v", "1", shot], check=True, env=env, timeout=60)
        expect(crop(rgb_of(shot), x, y, width, height) == still, "the screenshot does not show the picture")

        # Space pauses: no frame comes for a while; space again goes on.
        xdotool("key", "--window", window, "space")
        time.sleep(0.5)
        paused_at = len(events.frames())
        time.sleep(1.5)
        expect(len(events.frames()) == paused_at, "frames still came while paused")
        title = xdotool("getwindowname", window)
        xdotool("key", "--window", window, "space")
        events.wait_for(lambda e: sum(x["event"] == "frame" for x in e) > paused_at + 3, "frames after the pause")
        expect(re.fullmatch(r"0:00:0[0-9] / 0:00:30", title), f"title while paused: {title!r}")

        # Right: 10 s on, through the module's Seek.
        before = events.frames()[-1]["time"]
        seeks = sum(e["event"] == "seek-done" for e in events.snapshot())
        xdotool("key", "--window", window, "Right")
        events.wait_for(lambda e: sum(x["event"] == "seek-done" for x in e) == seeks + 1, "the seek of Right")
        events.wait_for(lambda e: e[-1]["event"] == "frame" and e[-1]["time"] >= before + 9000,
                        "a frame 10 s on", timeout=10)
        events.wait_for(lambda _: re.fullmatch(r"0:00:1[0-9] / 0:00:30", xdotool("getwindowname", window)),
                        "the title 10 s on")

        # Left: 10 s back; Home: the start.
        ahead = events.frames()[-1]["time"]
        xdotool("key", "--window", window, "Left")
        events.wait_for(lambda e: sum(x["event"] == "seek-done" for x in e) == seeks + 2, "the seek of Left")
        events.wait_for(lambda e: e[-1]["event"] == "frame" and e[-1]["time"] <= ahead - 9000, "a frame 10 s back")
        xdotool("key", "--window", window, "Home")
        events.wait_for(lambda e: sum(x["event"] == "seek-done" for x in e) == seeks + 3, "the seek of Home")
        events.wait_for(lambda e: e[-1]["event"] == "frame" and e[-1]["time"] < 1000, "a frame at the start")

        # The window goes with the key press: xdotool's key release finds
        # no window any more, which it reports.
        subprocess.run(["xdotool", "key", "--window", window, "q"], capture_output=True, env=env, timeout=30)
        status = player.wait(timeout=20)
        expect(status == 0, f"exit {status}: {player.stderr.read()}")
        events.thread.join(timeout=5)
        expect(not any(e["event"] in ("host-error", "fragment-error", "decode-error") for e in events.snapshot()),
               "errors while showing")

        # A short recording: at its end the last picture stays, and Escape
        # ends the run.
        _, short = c.recording("short", "mjpeg", size="160x120", rate=10, seconds=1, source="smptebars")
        player = subprocess.Popen([c.play_path, "--show", "--events", short], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, env=env)
        events = Events(player)
        window = xdotool("search", "--sync", "--name", r"^[0-9]+:[0-9]{2}:[0-9]{2} / 0:00:01$").split()[0]
        events.wait_for(lambda e: any(x["event"] == "stream-done" for x in e), "the end of the short recording")
        time.sleep(1)
        expect(player.poll() is None, "the window went at the end of the recording")
        xdotool("windowfocus", "--sync", window)
        subprocess.run(["xdotool", "key", "--window", window, "Escape"], capture_output=True, env=env, timeout=30)
        status = player.wait(timeout=20)
        expect(status == 0, f"Escape: exit {status}: {player.stderr.read()}")
    finally:
        if player and player.poll() is None:
            player.kill()
            player.wait()
        xvfb.terminate()
        xvfb.wait()


CASES = {f.__name__: f for f in (decode_mjpeg, decode_mpeg4, decode_h264, decode_after_seeks,
                                  uncompressed_both_row_orders, damaged_payloads, contact_sheet,
                                  contact_sheet_of_each_codec, options_and_refusals, no_display, show_window)}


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
