#!/usr/bin/env python3
"""Runs zevr-play as a user would and checks what it prints against the
recording itself, read here independently of the module.

usage: play_test.py PLAYER FIXTURES SAMPLE FAKES MODULE_SUFFIX EMULATOR MUX CASE

EMULATOR is the command, its words joined by "|", that runs PLAYER in a
cross build (Wine); empty otherwise. MUX is zevr-mux, for the cases that
play its recordings; empty where it is not built.
"""
import errno
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

PLAYER, FIXTURES, SAMPLE, FAKES, MODULE_SUFFIX, EMULATOR, MUX, CASE = sys.argv[1:9]
RUN_PLAYER = [word for word in EMULATOR.split("|") if word] + [PLAYER]

STREAM_HEADER_KEYS = ["StreamNumber", "Duration", "AvgBitRate", "Preroll", "Width", "Height",
                      "MimeType", "MaxBitRate", "MaxPacketSize", "AvgPacketSize"]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def fixture(name):
    return os.path.join(FIXTURES, name)


def run(*args, cwd=None, preexec_fn=None):
    # The output goes to files, not pipes: a process that the program leaves
    # behind (Wine's server, started by the first program of a prefix) keeps
    # a pipe open after the program has ended, and a wait for the pipe's end
    # would then outlast the program. A file is read once the program ends.
    # A program run under a file size limit (preexec_fn) writes into pipes,
    # which the limit does not cover.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        streams = {"capture_output": True} if preexec_fn else {"stdout": out, "stderr": err}
        try:
            done = subprocess.run([*RUN_PLAYER, *args], cwd=cwd, timeout=120, preexec_fn=preexec_fn, **streams)
        except subprocess.TimeoutExpired:
            fail("zevr-play did not end within 120 s: %s" % (args,))
        if preexec_fn:
            stdout, stderr = done.stdout, done.stderr
        else:
            out.seek(0)
            err.seek(0)
            stdout, stderr = out.read(), err.read()
    check(done.returncode >= 0, "zevr-play died of signal %d: %s" % (-done.returncode, args))
    return done.returncode, stdout.decode(), stderr.decode()


def events(*args, expect_status=None, cwd=None):
    status, out, err = run("--events", *args, cwd=cwd)
    if expect_status is not None:
        check(status == expect_status, "exit status %d, wanted %d: %s\n%s" % (status, expect_status, args, err))
    check(out.endswith("\n"), "events must end with a line break")
    return status, [json.loads(line) for line in out.splitlines()], out


class Recording:
    """The facts of a recording, straight from its bytes."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.bytes = f.read()
        b = self.bytes
        self.micro_sec_per_frame, = struct.unpack_from("<I", b, 32)
        self.total_frames, = struct.unpack_from("<I", b, 48)
        self.width, self.height = struct.unpack_from("<II", b, 64)
        self.period = self.micro_sec_per_frame // 1000
        movi_size, = struct.unpack_from("<I", b, 2040)
        index_at = 2044 + movi_size
        check(b[index_at:index_at + 4] == b"idx1", "%s has no index" % path)
        size, = struct.unpack_from("<I", b, index_at + 4)
        # A file cut inside its index holds fewer whole entries than it announces.
        held = min(size, len(b) - index_at - 8) // 16
        self.entries = [struct.unpack_from("<4sIII", b, index_at + 8 + 16 * k) for k in range(held)]
        self.duration = self.period * self.total_frames

    def frame_bytes(self, k):
        _, _, offset, length = self.entries[k]
        start = 2044 + offset + 8
        return self.bytes[start:start + length + (length & 1)]

    def key_frame_for(self, time):
        k = min(time // self.period, len(self.entries) - 1)
        while k > 0 and not self.entries[k][1] & 0x10:
            k -= 1
        return k


def check_headers(evs, rec):
    kinds = [e["event"] for e in evs[:5]]
    check(kinds == ["plugin-info", "format-info", "init-done", "file-header", "stream-header"],
          "the exchange starts %s" % kinds)
    plugin, fmt, init, file_header, stream_header = evs[:5]
    check(plugin["description"] == "Zevrolan File Format Plugin" and plugin["version"] == 0x10000000
          and plugin["loadMultiple"] is True, "plugin-info %s" % plugin)
    check(fmt["mimeTypes"] == ["application/x-zevrolan"] and fmt["extensions"] == ["zevr"]
          and fmt["openNames"] == ["Zevrolan Video Files (*.zevr)"], "format-info %s" % fmt)
    check(init["status"] == "PNR_OK", "init-done %s" % init)
    check(file_header == {"event": "file-header", "status": "PNR_OK", "properties": {"StreamCount": 1}},
          "file-header %s" % file_header)
    props = stream_header["properties"]
    check(stream_header["status"] == "PNR_OK", "stream-header %s" % stream_header)
    check(list(props) == STREAM_HEADER_KEYS, "stream header properties in order: %s" % list(props))
    check(props["Duration"] == rec.period * rec.total_frames, "Duration %s" % props["Duration"])
    check((props["Width"], props["Height"]) == (rec.width, rec.height), "picture size")
    check(props["MimeType"] == "application/x-zevrolan_video", "MimeType %r" % props["MimeType"])


def check_frames(evs, rec, first_frame, extract_dir=None):
    """Every frame from first_frame to the end reassembled, with its size,
    time, flag and (when extracted) bytes, and every packet well-formed."""
    frames = [e for e in evs if e["event"] == "frame"]
    wanted = list(range(first_frame, len(rec.entries)))
    check([f["frame"] for f in frames] == wanted, "frames %s, wanted %s" % ([f["frame"] for f in frames], wanted))
    for f in frames:
        k = f["frame"]
        data = rec.frame_bytes(k)
        check(f["time"] == k * rec.period, "frame %d at %d ms" % (k, f["time"]))
        check(f["size"] == len(data), "frame %d has %d bytes, wanted %d" % (k, f["size"], len(data)))
        check(f["uncompressed"] == (1 if rec.entries[k][0] == b"00db" else 0), "frame %d flag" % k)
        if extract_dir is not None:
            ext = "jpg" if data[:2] == b"\xff\xd8" else "bin"
            with open(os.path.join(extract_dir, "frame-%06d.%s" % (k, ext)), "rb") as out:
                check(out.read() == data, "extracted frame %d differs" % k)
    packets = [e for e in evs if e["event"] == "packet"]
    check(all(p["size"] <= 500 and p["marker"] == 1 and p["stream"] == 0 and p["asmFlags"] == 1
              for p in packets), "a packet breaks the fragment format")
    check(sum(p["size"] - 10 for p in packets) == sum(f["size"] for f in frames), "packet bytes lost")
    check(evs[-1] == {"event": "stream-done", "stream": 0}, "the last event is %s" % evs[-1])
    check(not [e for e in evs if e["event"] in ("error", "fragment-error", "host-error")], "errors reported")


def case_sample_from_anywhere():
    rec = Recording(SAMPLE)
    with tempfile.TemporaryDirectory() as elsewhere:
        _, evs, _ = events(expect_status=0, cwd=elsewhere)
    check_headers(evs, rec)
    check_frames(evs, rec, 0)


def case_play_fixtures():
    for name in ["good.zevr", "long.zevr"]:
        for mode in [[], ["--sync-io"]]:
            rec = Recording(fixture(name))
            _, evs, _ = events(fixture(name), *mode, expect_status=0)
            check_headers(evs, rec)
            check_frames(evs, rec, 0)


def case_seeks():
    rec = Recording(fixture("long.zevr"))
    # Each seek lands on the key frame at or before its time; delivery goes
    # on from the last one.
    for seeks in [[0], [1000], [2039, 2040], [4500, 100], [999999]]:
        args = [a for t in seeks for a in ("--seek", str(t))]
        for mode in [[], ["--sync-io"]]:
            # The seeks stand before the file: each takes one value.
            _, evs, _ = events(*args, *mode, fixture("long.zevr"), expect_status=0)
            check_headers(evs, rec)
            done = [e for e in evs if e["event"] == "seek-done"]
            check(done == [{"event": "seek-done", "status": "PNR_OK"}] * len(seeks), "seek answers %s" % done)
            key = rec.key_frame_for(seeks[-1])
            check(rec.entries[key][1] & 0x10 or key == 0, "frame %d is no key frame" % key)
            first = next(e for e in evs if e["event"] == "packet")
            check(first["frame"] == key and first["fragmentNumber"] == 0 and first["time"] == key * rec.period,
                  "after seeking to %s the first packet is %s, wanted key frame %d" % (seeks, first, key))
            check_frames(evs, rec, key)


def case_same_events_in_both_modes():
    for name, args in [("good.zevr", []), ("long.zevr", ["--seek", "1234"]), ("bad-index-id.zevr", []),
                       ("bad-frame-chunk-id.zevr", []), ("read-past-end.zevr", []), (SAMPLE, [])]:
        _, _, deferred = events(fixture(name), *args)
        _, _, immediate = events(fixture(name), "--sync-io", *args)
        check(deferred == immediate, "%s %s: the events differ between the I/O modes" % (name, args))
        check(len(deferred.splitlines()) > 5, "%s: too few events" % name)


def case_reading_ahead_as_reading_per_request():
    # Every recording at hand, whole and after seeks: reading ahead must
    # give the module the same bytes and completions as one read per
    # request, so every answer, report and frame comes out the same.
    names = sorted(n for n in os.listdir(FIXTURES) if n.endswith(".zevr")) + [SAMPLE]
    compared = 0
    for name in names:
        for args in [[], ["--seek", "2000", "--seek", "500"]]:
            for delivery in [[], ["--sync-io"]]:
                ahead = run("--events", *delivery, *args, fixture(name))
                per_request = run("--events", "--read-per-request", *delivery, *args, fixture(name))
                check(ahead == per_request, "%s %s %s: reading ahead differs from one read per request"
                      % (name, args, delivery))
                compared += len(ahead[1].splitlines())
    check(compared > 10000, "only %d events compared" % compared)
    # The frames' bytes as well, for the recordings that hold frames of
    # every size.
    for name in ["blocks.zevr", "long.zevr", "jpeg.zevr", SAMPLE]:
        with tempfile.TemporaryDirectory() as ahead, tempfile.TemporaryDirectory() as per_request:
            run("--quiet", "--extract", ahead, fixture(name))
            run("--quiet", "--read-per-request", "--extract", per_request, fixture(name))
            files = sorted(os.listdir(ahead))
            check(files == sorted(os.listdir(per_request)) and len(files) > 0, "%s: other frame files" % name)
            for f in files:
                with open(os.path.join(ahead, f), "rb") as a, open(os.path.join(per_request, f), "rb") as b:
                    check(a.read() == b.read(), "%s: %s differs between the ways of reading" % (name, f))


CORRUPT = [
    # fixture, error text, code
    ("bad-signature.zevr", "Invalid file format", "PNR_INVALID_FILE"),
    ("truncated-header.zevr", "Invalid file format", "PNR_INVALID_FILE"),
    ("not-a-recording.zevr", "Invalid file format", "PNR_INVALID_FILE"),
    ("bad-index-id.zevr", "Corrupt file: no index", "PNR_INVALID_FILE"),
    ("truncated.zevr", "Corrupt file: no index", "PNR_INVALID_FILE"),
    ("bad-frame-chunk-id.zevr", "Corrupt file: invalid packet", "PNR_INVALID_FILE"),
    ("read-past-end.zevr", "Corrupt file: packet Read failed", "PNR_INVALID_FILE"),
]


def case_corrupt_recordings():
    for name, text, code in CORRUPT:
        for mode in [[], ["--sync-io"]]:
            _, evs, _ = events(fixture(name), *mode, expect_status=1)
            errors = [e for e in evs if e["event"] == "error"]
            check(errors == [{"event": "error", "severity": 3, "code": code, "user": 0, "text": text}],
                  "%s: reports %s" % (name, errors))
            kinds = [e["event"] for e in evs]
            after = kinds[kinds.index("error") + 1:]
            if text == "Invalid file format":
                header = next(e for e in evs if e["event"] == "file-header")
                check(header["status"] == "PNR_INVALID_FILE" and after == ["file-header"],
                      "%s: %s after the report" % (name, after))
            elif text == "Corrupt file: no index":
                # The stream ends first, then the stream header comes with the failure.
                check(after == ["stream-done", "stream-header"], "%s: %s after the report" % (name, after))
                check(evs[-1]["status"] == "PNR_INVALID_FILE", "%s: %s" % (name, evs[-1]))
            else:
                # The frames before the fault end short of the duration.
                check(after == ["stream-done", "warning"], "%s: %s after the report" % (name, after))
        status, out, _ = run(fixture(name))
        check(status == 1 and text in out, "%s: the summary does not show %r:\n%s" % (name, text, out))


def early_end_text(ended, duration):
    return "Stream ended at %d ms of the %d ms the stream header announces" % (ended, duration)


def check_early_end(path, rec, first_frame, *args):
    """The frames the index holds from first_frame on play, and every output
    says where they end, short of the duration the stream header announces."""
    ended = len(rec.entries) * rec.period
    check(ended < rec.duration, "%s: the index holds every frame" % path)
    warning = {"event": "warning", "text": early_end_text(ended, rec.duration), "endedAt": ended,
               "duration": rec.duration, "frameStep": rec.period}
    for mode in [[], ["--sync-io"]]:
        _, evs, _ = events(*args, *mode, path, expect_status=1)
        check([e["frame"] for e in evs if e["event"] == "frame"] == list(range(first_frame, len(rec.entries))),
              "%s %s: frames played" % (path, args))
        check(evs[-2:] == [{"event": "stream-done", "stream": 0}, warning],
              "%s %s: the events end %s" % (path, args, evs[-2:]))
        check(not [e for e in evs if e["event"] in ("error", "fragment-error", "host-error")],
              "%s: errors reported" % path)
    status, out, _ = run(*args, path)
    check(status == 1 and "Warnings:       1\n  %s\n" % warning["text"] in out
          and "Errors:         none" in out, "%s: the summary:\n%s" % (path, out))
    status, out, _ = run("--json", *args, path)
    doc = json.loads(out)
    del warning["event"]
    check(status == 1 and doc["exitStatus"] == 1 and doc["warnings"] == {"count": 1, "listed": [warning]},
          "%s: --json warnings %s" % (path, doc["warnings"]))
    status, out, err = run("--quiet", *args, path)
    check(status == 1 and out == "" and err == "zevr-play: warning: %s\n" % warning["text"],
          "%s: --quiet prints %r %r" % (path, out, err))


def case_early_end():
    cut = Recording(fixture("cut-index.zevr"))
    check(len(cut.entries) == 50 and cut.total_frames == 120, "cut-index.zevr holds %d entries" % len(cut.entries))
    check_early_end(fixture("cut-index.zevr"), cut, 0)
    # After a seek, the frames from the key frame on show the step; a seek past
    # the entries held lands on the last key frame among them.
    for seek in ["1000", "3000"]:
        check_early_end(fixture("cut-index.zevr"), cut, cut.key_frame_for(int(seek)), "--seek", seek)
    # One frame short is already more than one frame step short.
    missing = Recording(fixture("last-frame-missing.zevr"))
    check(len(missing.entries) == missing.total_frames - 1, "last-frame-missing.zevr")
    check_early_end(fixture("last-frame-missing.zevr"), missing, 0)


def case_whole_stream_no_warning():
    # Played to the end of the duration, from the start or from a seek; one
    # frame, whose step nothing shows; no frames and a duration of 0.
    for name, args in [("good.zevr", []), ("long.zevr", ["--seek", "4700"]), ("one-frame.zevr", []),
                       ("no-frames.zevr", []), (SAMPLE, ["--seek", "3900"])]:
        _, evs, _ = events(*args, fixture(name), expect_status=0)
        check(evs[-1] == {"event": "stream-done", "stream": 0}, "%s: the last event %s" % (name, evs[-1]))
        status, out, _ = run(*args, fixture(name))
        check(status == 0 and "Warnings:       none\n" in out, "%s: the summary:\n%s" % (name, out))
        status, out, _ = run("--json", *args, fixture(name))
        check(status == 0 and json.loads(out)["warnings"] == {"count": 0, "listed": []}, "%s: --json" % name)


def case_converted_recording():
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.avi")
        converted = os.path.join(folder, "converted.zevr")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "2",
                        "-c:v", "mjpeg", "-f", "avi", source], check=True)
        subprocess.run([MUX, source, converted], check=True, capture_output=True)
        whole = Recording(converted)
        check(len(whole.entries) == whole.total_frames == 50, "zevr-mux wrote %d frames" % len(whole.entries))
        _, evs, _ = events(converted, expect_status=0)
        check(evs[-1] == {"event": "stream-done", "stream": 0}, "the whole recording: %s" % evs[-1])
        # Cut inside index entry 30.
        with open(converted, "rb") as f:
            data = f.read()
        cut = os.path.join(folder, "cut.zevr")
        with open(cut, "wb") as f:
            f.write(data[:len(data) - 16 * 20 + 7])
        check_early_end(cut, Recording(cut), 0)
        # Its seeks in every form, and its frames into a folder that holds
        # another recording's.
        for text, ms in SEEK_FORMS:
            status, out, _ = run("--json", "--seek", text, converted)
            doc = json.loads(out)
            key = whole.key_frame_for(ms)
            check(status == 0 and doc["plugin"]["versionText"] == "1.0.0.0"
                  and [(s["time"], s["keyFrame"]) for s in doc["seeks"]] == [(ms, key)],
                  "--seek %s: %s" % (text, doc["seeks"]))
        target = os.path.join(folder, "frames")
        _, evs, _ = events("--extract", target, fixture("good.zevr"), expect_status=0)
        refused_usage(["--extract", target, converted], [target, "already holds frame files", "-y"])
        _, evs, _ = events("-y", "--extract", target, converted, expect_status=0)
        check_frames(evs, whole, 0, extract_dir=target)
        check(sorted(os.listdir(target)) == ["frame-%06d.jpg" % k for k in range(50)],
              "after -y: %s" % sorted(os.listdir(target)))


def case_frames_before_a_broken_chunk():
    rec = Recording(fixture("good.zevr"))
    _, evs, _ = events(fixture("bad-frame-chunk-id.zevr"), expect_status=1)
    frames = [e["frame"] for e in evs if e["event"] == "frame"]
    check(frames == [0, 1, 2, 3, 4], "frames before the broken chunk: %s" % frames)
    check([e["size"] for e in evs if e["event"] == "frame"] == [len(rec.frame_bytes(k)) for k in range(5)],
          "frame sizes")


def case_refused_seek():
    _, evs, _ = events(fixture("no-frames.zevr"), "--seek", "100", expect_status=0)
    kinds = [e["event"] for e in evs]
    check({"event": "seek-refused", "time": 100, "status": "PNR_UNEXPECTED"} in evs, "no seek-refused: %s" % evs)
    check(kinds[-2:] == ["seek-refused", "stream-done"], "after the refusal: %s" % kinds)
    status, out, _ = run(fixture("no-frames.zevr"), "--seek", "100")
    check(status == 0 and "100 ms" in out and "refused (PNR_UNEXPECTED)" in out, "summary:\n" + out)


def case_extract():
    for name in ["jpeg.zevr", "good.zevr"]:
        rec = Recording(fixture(name))
        with tempfile.TemporaryDirectory() as folder:
            target = os.path.join(folder, "frames")
            _, evs, _ = events(fixture(name), "--extract", target, expect_status=0)
            check_frames(evs, rec, 0, extract_dir=target)
            check(len(os.listdir(target)) == len(rec.entries), "%s: extra files" % name)


def case_max_packets():
    _, evs, _ = events(fixture("long.zevr"), "--max-packets", "7", expect_status=0)
    check(len([e for e in evs if e["event"] == "packet"]) == 7, "packets after --max-packets 7")
    check(evs[-1]["event"] == "packet", "nothing after the last packet: %s" % evs[-1])


def case_json_and_summary():
    rec = Recording(fixture("long.zevr"))
    _, evs, _ = events(fixture("long.zevr"), "--seek", "1000")
    status, out, _ = run(fixture("long.zevr"), "--json", "--seek", "1000")
    doc = json.loads(out)
    check(status == 0 and doc["exitStatus"] == 0, "--json exit status")
    frames = [e for e in evs if e["event"] == "frame"]
    packets = [e for e in evs if e["event"] == "packet"]
    check(doc["frames"] == len(frames) and doc["packets"] == len(packets), "--json counts")
    check(doc["frameBytes"] == sum(f["size"] for f in frames), "--json frame bytes")
    check(doc["streamHeader"]["properties"] == evs[4]["properties"], "--json stream header")
    key = rec.key_frame_for(1000)
    check(doc["seeks"] == [{"time": 1000, "refused": False, "status": "PNR_OK", "keyFrame": key,
                            "keyFrameTime": key * rec.period}], "--json seeks %s" % doc["seeks"])
    check(doc["timeRange"] == {"first": key * rec.period, "last": (len(rec.entries) - 1) * rec.period},
          "--json time range %s" % doc["timeRange"])
    status, out, _ = run(fixture("long.zevr"), "--seek", "1000")
    for line in ["Zevrolan File Format Plugin", "Duration        %d ms" % (rec.period * rec.total_frames),
                 "key frame %d at %d ms" % (key, key * rec.period), "Frames:         %d" % len(frames),
                 "Errors:         none", "End:            StreamDone"]:
        check(line in out, "the summary lacks %r:\n%s" % (line, out))
    status, out, err = run(fixture("long.zevr"), "--quiet")
    check(status == 0 and out == "" and err == "", "--quiet prints %r %r" % (out, err))


def case_refusals():
    missing = fixture("no-such-recording.zevr")
    # The reasons are the system's own words; those of a missing file differ
    # between systems.
    cases = [
        ([missing], ["cannot open " + missing + ": "]),
        ([FIXTURES], ["cannot open " + FIXTURES + ": Is a directory"]),
        (["--plugin", missing, fixture("good.zevr")], [missing]),
        (["--plugin", fixture("good.zevr"), fixture("good.zevr")], ["cannot load module"]),
        (["--no-such-option"], ["--no-such-option"]),
        (["--seek", "soon", fixture("good.zevr")], ["soon"]),
        (["--json", "--events", fixture("good.zevr")], ["excludes"]),
    ]
    for args, words in cases:
        status, out, err = run(*args)
        check(status == 2, "%s: exit status %d" % (args, status))
        first = err.splitlines()[0] if err else ""
        check(all(w in first for w in words), "%s: message %r lacks %s" % (args, first, words))
        check(out == "", "%s: prints %r" % (args, out))
    status, out, _ = run("--version")
    check(status == 0 and out.startswith("zevr-play "), "--version: %r" % out)
    status, out, _ = run("--help")
    check(status == 0 and "--seek" in out and "--extract" in out, "--help")


def refused_usage(args, words):
    status, out, err = run(*args)
    check(status == 2, "%s: exit status %d" % (args, status))
    first = err.splitlines()[0] if err else ""
    check(all(w in first for w in words), "%s: message %r lacks %s" % (args, first, words))
    check(out == "", "%s: prints %r" % (args, out))


def case_usage_errors():
    good = fixture("good.zevr")
    # An empty name is never the default it would stand for.
    for args, words in [([""], ["FILE is empty"]), (["--plugin", "", good], ["--plugin is empty"]),
                        (["--extract", "", good], ["--extract is empty"]), (["-y", good], ["-y", "--extract"])]:
        refused_usage(args, words)
    for count in ["-1", "0", "00", "+3", "1.5", "3x", " 5", "5 ", "", "0x10", "1e3", "18446744073709551616"]:
        refused_usage(["--max-packets", count, good], ["--max-packets", "1 or more"])
    _, whole, _ = events(good, expect_status=0)
    all_packets = len([e for e in whole if e["event"] == "packet"])
    # A count far past the recording's packets (the largest of 32 bits) plays it all.
    for count, wanted in [("1", 1), ("007", 7), ("4294967295", all_packets)]:
        _, evs, _ = events("--max-packets", count, good, expect_status=0)
        packets = len([e for e in evs if e["event"] == "packet"])
        check(packets == wanted, "--max-packets %s: %d packets, wanted %d" % (count, packets, wanted))


def case_version_text():
    _, evs, _ = events(fixture("good.zevr"), expect_status=0)
    plugin = evs[0]
    check(plugin["event"] == "plugin-info" and plugin["version"] == 0x10000000 and plugin["versionText"] == "1.0.0.0",
          "plugin-info %s" % plugin)
    check(list(plugin) == ["event", "description", "copyright", "moreInfo", "version", "loadMultiple", "versionText"],
          "plugin-info keys %s" % list(plugin))
    status, out, _ = run("--json", fixture("good.zevr"))
    doc = json.loads(out)
    check(status == 0 and doc["plugin"]["version"] == 0x10000000 and doc["plugin"]["versionText"] == "1.0.0.0",
          "--json plugin %s" % doc["plugin"])
    status, out, _ = run(fixture("good.zevr"))
    check("  Version         1.0.0.0, may be loaded more than once\n" in out, "the summary:\n" + out)


# Each form as written, and the milliseconds it means.
SEEK_FORMS = [("1500", 1500), ("1500ms", 1500), ("0", 0), ("1.5s", 1500), ("4.7s", 4700), ("90s", 90000), ("1:30", 90000),
              ("0:02.040", 2040), ("0:00:03", 3000), ("1:02:03.250", 3723250), ("2.0409s", 2040)]
SEEKS_REFUSED = ["-5", "1.5", "1.5ms", "soon", "", " 1", "1500 ms", "1e3", "1:60", "90:00", "1:2:3:4", "1:30s", ":30", "1.s",
                 "4294967296", "1193:02:47.296"]


def case_seek_forms():
    rec = Recording(fixture("long.zevr"))
    for text, ms in SEEK_FORMS:
        status, out, _ = run("--json", "--seek", text, fixture("long.zevr"))
        doc = json.loads(out)
        key = rec.key_frame_for(ms)
        check(status == 0 and doc["seeks"] == [{"time": ms, "refused": False, "status": "PNR_OK", "keyFrame": key,
                                                "keyFrameTime": key * rec.period}],
              "--seek %s: %s" % (text, doc["seeks"]))
    # Several forms in one command line, made in order.
    _, evs, _ = events("--seek", "1:30", "--seek", "1.5s", fixture("long.zevr"), expect_status=0)
    first = next(e for e in evs if e["event"] == "packet")
    check(first["frame"] == rec.key_frame_for(1500), "after two seeks: %s" % first)
    for text in SEEKS_REFUSED:
        refused_usage(["--seek", text, fixture("long.zevr")],
                      ["--seek " + text + ":", "1500", "1500ms", "1.5s", "90s", "1:30", "1:02:03.250"])


def frame_files(folder):
    return sorted(name for name in os.listdir(folder) if name.startswith("frame-"))


def case_extract_into_a_used_folder():
    good, jpeg = Recording(fixture("good.zevr")), Recording(fixture("jpeg.zevr"))
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "frames")
        _, evs, _ = events(fixture("good.zevr"), "--extract", target, expect_status=0)
        check_frames(evs, good, 0, extract_dir=target)
        # Files that are not frame files stay and do not count.
        for other in ["notes.txt", "frame-1.bin", "frame-000001.png"]:
            with open(os.path.join(target, other), "w") as f:
                f.write("kept\n")
        before = {name: open(os.path.join(target, name), "rb").read() for name in os.listdir(target)}
        for args in [["--extract", target], ["--extract", target, "--max-packets", "3"]]:
            refused_usage([*args, fixture("jpeg.zevr")],
                          [target, "already holds frame files", "frame-000000.bin and 15 more", "-y"])
        after = {name: open(os.path.join(target, name), "rb").read() for name in os.listdir(target)}
        check(after == before, "a refused --extract changed the folder")
        # -y: the old frame files go, and only the new recording's frames are there.
        _, evs, _ = events(fixture("jpeg.zevr"), "-y", "--extract", target, expect_status=0)
        check_frames(evs, jpeg, 0, extract_dir=target)
        wanted = ["notes.txt", "frame-1.bin", "frame-000001.png"] + ["frame-%06d.jpg" % k for k in range(6)]
        check(sorted(os.listdir(target)) == sorted(wanted), "after -y: %s" % sorted(os.listdir(target)))
        # An empty folder, or one of other files only, takes frames without -y.
        empty = os.path.join(folder, "empty")
        os.mkdir(empty)
        _, evs, _ = events(fixture("jpeg.zevr"), "--extract", empty, expect_status=0)
        check_frames(evs, jpeg, 0, extract_dir=empty)


def check_failed_write(evs, status, rec, folder, reason):
    """The frames before the one that could not be written are there and
    whole; that one is named with the system's reason and left no file."""
    written = frame_files(folder)
    k = len(written)
    check(status == 1, "exit status %d" % status)
    check(0 < k < len(rec.entries), "%d frame files written" % k)
    check(written == ["frame-%06d.bin" % n for n in range(k)], "files %s" % written)
    for n in range(k):
        with open(os.path.join(folder, written[n]), "rb") as f:
            check(f.read() == rec.frame_bytes(n), "frame %d differs" % n)
    text = "the host failed: cannot write %s: %s" % (os.path.join(folder, "frame-%06d.bin" % k), reason)
    check(evs[-1] == {"event": "host-error", "text": text}, "the events end %s, wanted %r" % (evs[-1], text))


def case_extract_write_fails():
    # A file size limit: the first frame longer than it fails with the
    # system's "File too large".
    rec = Recording(fixture("good.zevr"))
    limit = 400

    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        import resource
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    with tempfile.TemporaryDirectory() as folder:
        status, out, _ = run("--events", "--extract", folder, fixture("good.zevr"), preexec_fn=limited)
        evs = [json.loads(line) for line in out.splitlines()]
        check_failed_write(evs, status, rec, folder, os.strerror(errno.EFBIG))
        check(len(rec.frame_bytes(len(frame_files(folder)))) > limit, "the failed frame fits the limit")


FULL_FS_CHILD = "ZEVR_PLAY_TEST_IN_MOUNT_NAMESPACE"


def case_extract_onto_a_full_file_system():
    # A tmpfs of 16 KiB, mounted in a mount namespace of this test's own, so
    # that nothing stays mounted whatever happens.
    if not os.environ.get(FULL_FS_CHILD):
        unshare = shutil.which("unshare")
        if unshare is None:
            print("SKIP: no unshare to make a mount namespace with")
            sys.exit(77)
        command = [unshare, "--mount"] + ([] if os.geteuid() == 0 else ["--user", "--map-root-user"])
        probe = subprocess.run(command + ["true"], capture_output=True)
        if probe.returncode != 0:
            print("SKIP: no mount namespace: %s" % probe.stderr.decode().strip())
            sys.exit(77)
        done = subprocess.run(command + [sys.executable, *sys.argv], env={**os.environ, FULL_FS_CHILD: "1"})
        sys.exit(done.returncode)
    rec = Recording(fixture("long.zevr"))
    with tempfile.TemporaryDirectory() as mount_point:
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", mount_point], capture_output=True)
        if mounted.returncode != 0:
            print("SKIP: cannot mount a tmpfs: %s" % mounted.stderr.decode().strip())
            sys.exit(77)
        try:
            folder = os.path.join(mount_point, "frames")
            status, out, _ = run("--events", "--extract", folder, fixture("long.zevr"))
            evs = [json.loads(line) for line in out.splitlines()]
            check_failed_write(evs, status, rec, folder, os.strerror(errno.ENOSPC))
            status, out, _ = run("-y", "--extract", folder, fixture("long.zevr"))
            check(status == 1 and "Host errors:    1\n  the host failed: cannot write " in out
                  and os.strerror(errno.ENOSPC) in out, "the summary:\n" + out)
        finally:
            subprocess.run(["umount", mount_point])


def case_misbehaving_modules():
    # Each must end, exit 1 and say what went wrong.
    for fake, words in [("silent", "no answer to InitFileFormat"),
                        ("twice", "InitDone when no answer was due"),
                        ("spin", "file operations")]:
        module = os.path.join(FAKES, "zevr_fake_%s%s" % (fake, MODULE_SUFFIX))
        for mode in [[], ["--sync-io"]]:
            _, evs, _ = events("--plugin", module, fixture("good.zevr"), *mode, expect_status=1)
            host_errors = [e["text"] for e in evs if e["event"] == "host-error"]
            check(any(words in t for t in host_errors), "%s: host errors %s" % (fake, host_errors))


def case_json_when_nothing_plays():
    # Every --json run prints one document; one that cannot play says why
    # in "error", as the plain run does, with the plain run's exit status.
    with tempfile.TemporaryDirectory() as folder:
        empty = os.path.join(folder, "empty.zevr")
        open(empty, "wb").close()
        short = os.path.join(folder, "short.zevr")
        with open(short, "wb") as f:
            f.write(b"RIFF" + bytes(40))
        plain_avi = os.path.join(folder, "plain.avi")
        with open(fixture("good.zevr"), "rb") as f:
            data = bytearray(f.read())
        data[72:76] = bytes(4)  # the recording's signature gone: an AVI file as others write it
        with open(plain_avi, "wb") as f:
            f.write(data)
        missing = os.path.join(folder, "missing.zevr")
        # The system's own words for the first two; Windows has others.
        for path, words, status in ((missing, ["cannot open"] + ([] if EMULATOR else ["No such file or directory"]), 2),
                                    (folder, ["cannot open"] + ([] if EMULATOR else ["Is a directory"]), 2),
                                    (empty, ["is empty"], 1),
                                    (short, ["is too short for a recording: 44 bytes"], 1),
                                    (plain_avi, ["is an AVI file without the recording signature",
                                                 "zevr-mux converts it"], 1)):
            plain_status, plain_out, plain_err = run(path)
            json_status, out, _ = run("--json", path)
            doc = json.loads(out)
            message = doc.get("error", {}).get("message", "")
            check(json_status == plain_status == status and doc["exitStatus"] == status,
                  "%s: exit %d, --json %d, wanted %d" % (path, plain_status, json_status, status))
            check(all(w in message for w in words) and path in message, "%s: error %r" % (path, doc.get("error")))
            check(message in plain_out + plain_err, "%s: the plain run does not say %r:\n%s%s"
                  % (path, message, plain_out, plain_err))
        # A recording that plays has no error.
        check("error" not in json.loads(run("--json", fixture("good.zevr"))[1]), "a good recording has an error")


def case_module_places_tried():
    # zevr-play alone in a folder: every place it looked for the module.
    if EMULATOR:
        print("SKIP: the Windows build looks for its module in its own folder only")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as folder:
        lone = os.path.join(folder, "bin", "zevr-play")
        os.makedirs(os.path.dirname(lone))
        shutil.copy(PLAYER, lone)
        done = subprocess.run([lone, fixture("good.zevr")], capture_output=True, text=True, timeout=60)
        places = [os.path.join(folder, "bin", "zevrff" + MODULE_SUFFIX),
                  os.path.join(folder, "lib", "zevr", "zevrff" + MODULE_SUFFIX)]
        check(done.returncode == 2 and done.stderr.count("\n") == 1 and all(p in done.stderr for p in places),
              "exit %d: %r, wanted %s" % (done.returncode, done.stderr, places))


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    if CASE not in CASES:
        fail("no case %s; cases: %s" % (CASE, ", ".join(CASES)))
    CASES[CASE]()
    print("ok")
