"""zevr-serve with real clients: ffmpeg and GStreamer's rtspsrc for each
codec, and a small RTSP client of our own for seeking, pausing, refusals,
a client that stops reading, a dropped connection and SIGTERM. Every frame
that reaches a client is compared with ffmpeg's own decoding of the file,
and every session's log line must show its component released.

    serve_test.py --serve BIN --mux BIN --work DIR CASE
"""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rtsp_client  # noqa: E402

RELEASED = "component released"


class Server:
    def __init__(self, serve, folder, options=()):
        # GStreamer keeps what gst_init made until the process ends, which a
        # leak check at exit would report; the components' own references
        # are checked by the server itself ("component released").
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        self.proc = subprocess.Popen([serve, "--port", "0"] + list(options) + [folder], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, env=env)
        first = self.proc.stdout.readline()
        match = re.match(r"serving rtsp://127\.0\.0\.1:(\d+)/ with (\d+) recordings? in ", first)
        if not match:
            self.proc.kill()
            raise AssertionError("no serving line: %r %s" % (first, self.proc.stderr.read()))
        self.port = int(match.group(1))
        self.recordings = int(match.group(2))
        self.lines = []
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def url(self, path):
        return "rtsp://127.0.0.1:%d/%s" % (self.port, path)

    def wait_lines(self, predicate, count=1, timeout=30.0):
        """The log lines that match, once `count` of them are there."""
        deadline = time.monotonic() + timeout
        while True:
            with self.lock:
                found = [line for line in self.lines if predicate(line)]
            if len(found) >= count:
                return found
            if time.monotonic() > deadline:
                raise AssertionError("log lines not seen; log so far:\n" + "\n".join(self.lines))
            time.sleep(0.05)

    def sessions(self, count, timeout=30.0):
        return self.wait_lines(lambda line: line.startswith("session "), count, timeout)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.reader.join(timeout=5)


def run(args, **kw):
    try:
        done = subprocess.run(args, capture_output=True, **kw)
    except subprocess.TimeoutExpired as e:
        raise AssertionError("%s did not end: %s%s" % (args, (e.stdout or b"")[-3000:].decode(errors="replace"),
                                                      (e.stderr or b"")[-3000:].decode(errors="replace")))
    if done.returncode != 0:
        raise AssertionError("%s failed (%d): %s%s" % (args, done.returncode, done.stdout[-2000:].decode(errors="replace"),
                                                     done.stderr[-2000:].decode(errors="replace")))
    return done


def make(mux, work, name, encode, seconds=2, rate=25, size="320x240"):
    """A recording made by zevr-mux from ffmpeg's test picture."""
    avi = os.path.join(work, name.replace("/", "_") + ".avi")
    run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=%s:rate=%d" % (size, rate),
         "-t", str(seconds)] + encode + ["-f", "avi", avi])
    out = os.path.join(work, "rec", name + ".zevr")
    run([mux, "-y", avi, out])
    return out


MJPEG = ["-c:v", "mjpeg", "-pix_fmt", "yuvj420p"]
MPEG4 = ["-c:v", "mpeg4", "-g", "25"]
H264 = ["-c:v", "libx264", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p"]


def frame_md5s(source, args=(), start=0):
    """ffmpeg's decoded pictures, one MD5 each."""
    out = run(["ffmpeg", "-v", "error"] + list(args) + ["-i", source, "-f", "framemd5", "-"]).stdout.decode()
    md5s = [line.split(",")[-1].strip() for line in out.splitlines() if line and not line.startswith("#")]
    return md5s[start:]


def check_released(lines):
    for line in lines:
        assert line.endswith(RELEASED), line


def case_codecs_ffmpeg(serve, mux, work):
    # ffmpeg's MJPEG encoder writes optimised Huffman tables unless told
    # otherwise: "mj" is re-coded to the standard ones, "mjstd" passes as it is.
    files = {"mj": make(mux, work, "mj", MJPEG), "mjstd": make(mux, work, "mjstd", MJPEG + ["-huffman", "default"]),
             "m4": make(mux, work, "m4", MPEG4), "h4": make(mux, work, "h4", H264)}
    server = Server(serve, os.path.join(work, "rec"))
    try:
        assert server.recordings == 4, server.recordings
        runs = 0
        for name, path in files.items():
            expected = frame_md5s(path)
            assert len(expected) == 50
            got = frame_md5s(server.url(name + ".zevr"), ["-rtsp_transport", "tcp"])
            assert got == expected, "%s over TCP: %d frames, differ" % (name, len(got))
            runs += 1
        # Over UDP a loaded machine may drop a datagram even on loopback:
        # what arrives is the file's pictures in order, and most of them.
        got = frame_md5s(server.url("mj.zevr"), ["-rtsp_transport", "udp"])
        expected = frame_md5s(files["mj"])
        rest = iter(expected)
        assert all(md5 in rest for md5 in got), "over UDP, pictures that are not the file's, in its order"
        assert len(got) > len(expected) // 2, "over UDP: %d of %d frames" % (len(got), len(expected))
        runs += 1
        lines = server.sessions(runs)
        check_released(lines)
        for line in lines:
            assert " 50 frames sent, ended by TEARDOWN, after the end of the recording;" in line, line
    finally:
        server.stop()


# What rtspsrc says of its session, shown when it does not end.
GST_LOG = dict(os.environ, GST_DEBUG="rtspsrc:4,rtpjitterbuffer:4,rtpsession:3", GST_DEBUG_NO_COLOR="1")


# rtspsrc's own shutdown after the end of a stream races the server: the
# server closes the connection once it has answered TEARDOWN, and rtspsrc,
# still sending its PAUSE, reports that as an error and the run exits 1.
# GStreamer's own RTSP server meets the same (5 of 12 runs here). That one
# error, and no other, is taken as the end of the session; the pictures
# received are checked in full either way, so a session cut short still
# fails.
SHUTDOWN_RACE = "Could not send message. (Received end-of-file)"


# The pipelines run by rtspsrc_run.py, which keeps rtspsrc's jitterbuffer
# from ending the stream on a timer; GStreamer's Python bindings come with
# the system's Python.
RTSPSRC_RUN = ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "rtspsrc_run.py")]


def run_rtspsrc(pipeline):
    args = RTSPSRC_RUN + pipeline
    try:
        done = subprocess.run(args, capture_output=True, timeout=30, env=GST_LOG)
    except subprocess.TimeoutExpired as e:
        raise AssertionError("%s did not end: %s%s" % (args, (e.stdout or b"")[-3000:].decode(errors="replace"),
                                                      (e.stderr or b"")[-3000:].decode(errors="replace")))
    if done.returncode == 0:
        return
    said = (done.stdout + done.stderr).decode(errors="replace").splitlines()
    errors = [line for line in said if line.startswith("ERROR:")]
    races = [line for line in said if line.strip() == SHUTDOWN_RACE]
    if done.returncode == 1 and errors and len(races) == len(errors) and all(
            line.startswith("ERROR: from element /GstPipeline:pipeline0/GstRTSPSrc:rtspsrc0:") for line in errors):
        return
    raise AssertionError("%s failed (%d): %s" % (args, done.returncode, "\n".join(said)[-4000:]))


def case_gstreamer_rtspsrc(serve, mux, work):
    mj = make(mux, work, "mj", MJPEG)
    h4 = make(mux, work, "h4", H264)
    server = Server(serve, os.path.join(work, "rec"))
    try:
        # JPEG: every depayloaded picture, decoded by ffmpeg, is the file's.
        pictures = os.path.join(work, "pictures")
        os.makedirs(pictures)
        run_rtspsrc(["rtspsrc", "location=" + server.url("mj.zevr"), "protocols=tcp", "!",
                     "rtpjpegdepay", "!", "multifilesink", "location=" + os.path.join(pictures, "%03d.jpg")])
        names = sorted(os.listdir(pictures))
        got = [frame_md5s(os.path.join(pictures, name))[0] for name in names]
        assert got == frame_md5s(mj), "%d pictures through rtspsrc differ" % len(got)
        # H.264: the depayloaded stream decodes to the file's pictures.
        stream = os.path.join(work, "h4.h264")
        run_rtspsrc(["rtspsrc", "location=" + server.url("h4.zevr"), "protocols=tcp", "!",
                     "rtph264depay", "!", "video/x-h264,stream-format=byte-stream", "!", "filesink",
                     "location=" + stream])
        assert frame_md5s(stream) == frame_md5s(h4)
        check_released(server.sessions(2))
    finally:
        server.stop()


def case_refusals(serve, mux, work):
    rec = os.path.join(work, "rec")
    os.makedirs(os.path.join(rec, "cam1"))
    make(mux, work, "cam1/my cam", MJPEG, seconds=1)
    make(mux, work, "full444", ["-c:v", "mjpeg", "-pix_fmt", "yuvj444p"], seconds=1)
    make(mux, work, "raw", ["-c:v", "rawvideo", "-pix_fmt", "bgr24"], seconds=1, size="32x16")
    with open(os.path.join(rec, "text.zevr"), "w") as f:
        f.write("not a recording\n" * 20)
    outside = os.path.join(work, "outside")
    os.makedirs(outside)
    shutil.copy(os.path.join(rec, "cam1", "my cam.zevr"), os.path.join(outside, "secret.zevr"))
    os.symlink(os.path.join(outside, "secret.zevr"), os.path.join(rec, "link.zevr"))
    os.symlink(outside, os.path.join(rec, "linkdir"))
    server = Server(serve, rec)
    try:
        cases = [
            ("/cam1/my%20cam.zevr", 200),
            ("/cam1/../cam1/my%20cam.zevr", 404),
            ("/../outside/secret.zevr", 404),
            ("/%2e%2e/outside/secret.zevr", 404),
            ("/cam1%2fmy%20cam.zevr", 404),
            ("/%2Foutside/secret.zevr", 404),
            ("//" + outside.lstrip("/") + "/secret.zevr", 404),
            ("/link.zevr", 404),
            ("/linkdir/secret.zevr", 404),
            ("/missing.zevr", 404),
            ("/cam1", 404),
            ("/text.zevr", 415),
            ("/raw.zevr", 415),
            ("/full444.zevr", 415),
        ]
        for path, status in cases:
            got = rtsp_client.describe(server.port, path)
            assert got == status, "%s: %d, not %d" % (path, got, status)
        log = "\n".join(server.wait_lines(lambda line: line.startswith("refused "), len(cases) - 1))
        assert "415, Invalid file format" in log, log
        assert "FourCC" in log and "raw.zevr" in log, log
        assert "sampling other than 4:2:0 or 4:2:2" in log, log
        # Still serving, and the file that an accepted DESCRIBE prepared was given back.
        frames = frame_md5s(server.url("cam1/my%20cam.zevr"), ["-rtsp_transport", "tcp"])
        assert len(frames) == 25
        check_released(server.sessions(2))
    finally:
        server.stop()


def case_seek_into_gop(serve, mux, work):
    path = make(mux, work, "m4", MPEG4, seconds=4)
    server = Server(serve, os.path.join(work, "rec"))
    try:
        client = rtsp_client.RtspClient(server.port, "/m4.zevr")
        status, sdp = client.setup_and_play("npt=2.5-")
        assert status == 200, status
        assert "a=range:npt=0-4" in sdp, sdp
        frames, bye = client.frames()
        assert bye
        client.request("TEARDOWN", client.base + "/")
        client.close()
        # The key frame at 2.0 s comes first: frames 50 to 99, decoded as
        # ffmpeg decodes them from the file. (Small frames may share a
        # packet, so the pictures are counted, not the packets.)
        stream = os.path.join(work, "after-seek.m4v")
        with open(stream, "wb") as f:
            for _, payloads in frames:
                f.write(b"".join(payloads))
        got = frame_md5s(stream)
        assert len(got) == 50 and got == frame_md5s(path, start=50), len(got)
        # A Range at the end is refused.
        late = rtsp_client.RtspClient(server.port, "/m4.zevr")
        assert late.setup_and_play("npt=4-")[0] == 457
        late.close()
        check_released(server.sessions(2))
    finally:
        server.stop()


def case_pause_resume(serve, mux, work):
    make(mux, work, "mj", MJPEG, seconds=3)
    server = Server(serve, os.path.join(work, "rec"))
    try:
        client = rtsp_client.RtspClient(server.port, "/mj.zevr")
        assert client.setup_and_play()[0] == 200
        before, _ = client.frames(limit=20)
        status, _, _ = client.request("PAUSE", client.base + "/")
        assert status == 200
        # What was in flight when the pause came, then nothing until PLAY.
        client.sock.settimeout(1.5)
        try:
            while True:
                channel, data = client.packet()
                if channel == 0 and data[1] & 0x80:
                    before.append((int.from_bytes(data[4:8], "big"), []))
        except (TimeoutError, OSError):
            pass
        client.sock.settimeout(10)
        status, _, _ = client.request("PLAY", client.base + "/")
        assert status == 200
        after, bye = client.frames()
        assert bye
        stamps = [t for t, _ in before + after]
        frame = 40 * 90
        # Resumed where it paused: within half a second of stream time, and
        # the RTP times go on from there.
        gap = stamps[len(before)] - stamps[len(before) - 1]
        assert frame <= gap <= frame + 45000, gap
        assert all(b > a for a, b in zip(stamps, stamps[1:]))
        assert len(stamps) >= 75 - 13, len(stamps)
        client.request("TEARDOWN", client.base + "/")
        client.close()
        check_released(server.sessions(1))
    finally:
        server.stop()


def session_answer(port, session):
    """The status of a keep-alive that names `session`, sent on a connection
    of its own."""
    probe = rtsp_client.RtspClient(port, "/")
    try:
        probe.session = session
        return probe.request("GET_PARAMETER")[0]
    finally:
        probe.close()


def case_stalled_and_dropped(serve, mux, work):
    path = make(mux, work, "mj", MJPEG, seconds=3)
    server = Server(serve, os.path.join(work, "rec"))
    try:
        stalled = rtsp_client.RtspClient(server.port, "/mj.zevr")
        assert stalled.setup_and_play()[0] == 200  # and never reads again
        dropped = rtsp_client.RtspClient(server.port, "/mj.zevr")
        assert dropped.setup_and_play()[0] == 200
        dropped.frames(limit=5)
        dropped.close(reset=True)
        line = server.sessions(1)[0]
        assert "ended by a dropped connection" in line and line.endswith(RELEASED), line
        # The dropped client's session, empty now, leaves the pool long
        # before its 60 s timeout; the stalled client's, which still has
        # its media, stays. A probe that names a session keeps it alive
        # like any request, so the probes leave it idle in between.
        deadline = time.monotonic() + 30
        while session_answer(server.port, dropped.session) == 200 and time.monotonic() < deadline:
            time.sleep(5)
        assert session_answer(server.port, dropped.session) == 454
        assert session_answer(server.port, stalled.session) == 200
        # A client reading beside the stalled one gets every frame.
        assert frame_md5s(server.url("mj.zevr"), ["-rtsp_transport", "tcp"]) == frame_md5s(path)
        stalled.close(reset=True)
        lines = server.sessions(3)
        check_released(lines)
        assert sum("ended by a dropped connection" in line for line in lines) == 2, lines
    finally:
        server.stop()


def case_corrupt_frame(serve, mux, work):
    good = make(mux, work, "good", MJPEG)
    bad = make(mux, work, "bad", MJPEG)
    # Frame 10's chunk in "movi" gets another stream's id: the module reports
    # it corrupt when it reads it, and ends the stream there.
    with open(bad, "rb") as f:
        data = bytearray(f.read())
    at = data.find(b"movi")
    for _ in range(11):
        at = data.find(b"00dc", at + 1)
    data[at:at + 4] = b"01wb"
    with open(bad, "wb") as f:
        f.write(data)
    server = Server(serve, os.path.join(work, "rec"))
    try:
        beside = subprocess.Popen(["ffmpeg", "-v", "error", "-rtsp_transport", "tcp", "-i", server.url("good.zevr"),
                                   "-f", "framemd5", "-"], stdout=subprocess.PIPE, text=True)
        # Every frame before the corrupt one, each the file's own picture.
        got = frame_md5s(server.url("bad.zevr"), ["-rtsp_transport", "tcp"])
        assert got == frame_md5s(good)[:10], "%d frames before the corrupt one" % len(got)
        out, _ = beside.communicate(timeout=60)
        md5s = [line.split(",")[-1].strip() for line in out.splitlines() if line and not line.startswith("#")]
        assert md5s == frame_md5s(good), "the session beside it: %d frames" % len(md5s)
        lines = server.sessions(2)
        check_released(lines)
        corrupt = [line for line in lines if "/bad.zevr" in line][0]
        assert "10 frames sent, ended by corrupt frame (Corrupt file: invalid packet)" in corrupt, corrupt
    finally:
        server.stop()


def process_counts(pid):
    fds = len(os.listdir("/proc/%d/fd" % pid))
    with open("/proc/%d/status" % pid) as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    return fds, int(status["Threads"]), int(status["VmRSS"].split()[0]) // 1024


SANITIZED = False


def case_dropped_by_the_hundred(serve, mux, work):
    make(mux, work, "mj", MJPEG, seconds=10)
    server = Server(serve, os.path.join(work, "rec"))
    try:
        def drop(count):
            rtsp_client.play_and_reset(server.port, "/mj.zevr", count)

        # Twenty first, so that what GStreamer makes once, and the memory
        # arenas of the C library that its threads take, are there before
        # the counts are taken.
        drop(20)
        server.sessions(20)
        fds, threads, rss = process_counts(server.proc.pid)
        drop(100)
        lines = server.sessions(120)
        check_released(lines)
        assert sum("ended by a dropped connection" in line for line in lines) == 120
        deadline = time.monotonic() + 30
        while True:
            now = process_counts(server.proc.pid)
            memory_back = SANITIZED or now[2] <= rss + 40
            if (now[0] <= fds + 8 and now[1] <= threads + 8 and memory_back) or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        assert now[0] <= fds + 8, "descriptors: %d, %d before" % (now[0], fds)
        assert now[1] <= threads + 8, "threads: %d, %d before" % (now[1], threads)
        assert SANITIZED or now[2] <= rss + 40, "resident MB: %d, %d before" % (now[2], rss)
    finally:
        server.stop()


def case_sigterm(serve, mux, work):
    make(mux, work, "mj", MJPEG, seconds=30)
    server = Server(serve, os.path.join(work, "rec"))
    clients = []
    try:
        for _ in range(3):
            client = rtsp_client.RtspClient(server.port, "/mj.zevr")
            assert client.setup_and_play()[0] == 200
            client.frames(limit=3)
            clients.append(client)
        start = time.monotonic()
        server.proc.send_signal(signal.SIGTERM)
        assert server.proc.wait(timeout=10) == 0
        assert time.monotonic() - start < 5
        # Every pipeline was taken down in order: GStreamer says nothing.
        said = server.proc.stderr.read()
        assert "CRITICAL" not in said, said[-3000:]
        server.reader.join(timeout=5)
        lines = [line for line in server.lines if line.startswith("session ")]
        assert len(lines) == 3, server.lines
        for line in lines:
            assert "ended by the server stopping" in line and line.endswith(RELEASED), line
        assert server.lines[-1] == "stopped"
    finally:
        for client in clients:
            client.close()
        server.stop()


def udp_port_pair():
    """Two UDP sockets bound to consecutive ports, RTP's even."""
    while True:
        rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        rtp.bind(("127.0.0.1", 0))
        port = rtp.getsockname()[1]
        rtcp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            if port % 2 == 0:
                rtcp.bind(("127.0.0.1", port + 1))
                return rtp, rtcp
        except OSError:
            pass
        rtp.close()
        rtcp.close()


def case_packet_sizes(serve, mux, work):
    # Frames of some 20 KB: over TCP they go in packets of up to 8,192
    # bytes, which ffmpeg reads to the file's own pictures; over UDP in
    # packets that fit a network's MTU.
    path = make(mux, work, "big", MJPEG + ["-q:v", "3"], seconds=1, size="640x480")
    server = Server(serve, os.path.join(work, "rec"))
    rtp, rtcp = udp_port_pair()
    try:
        assert frame_md5s(server.url("big.zevr"), ["-rtsp_transport", "tcp"]) == frame_md5s(path)
        client = rtsp_client.RtspClient(server.port, "/big.zevr")
        assert client.setup_and_play()[0] == 200
        frames, bye = client.frames()
        assert bye and len(frames) == 25, (bye, len(frames))
        client.request("TEARDOWN", client.base + "/")
        client.close()
        # The first frame was made into packets when the media was prepared,
        # before the client said how it takes them.
        sizes = [len(payload) for _, payloads in frames[1:] for payload in payloads[:-1]]
        assert sizes and all(1400 < size <= 8192 for size in sizes), sorted(set(sizes))

        udp = rtsp_client.RtspClient(server.port, "/big.zevr")
        status, _, sdp = udp.request("DESCRIBE", headers={"Accept": "application/sdp"})
        assert status == 200
        control = re.search(r"a=control:(\S+)", sdp.split("m=video")[1]).group(1)
        track = control if control.startswith("rtsp://") else udp.base + "/" + control
        port = rtp.getsockname()[1]
        assert udp.request("SETUP", track, {"Transport": "RTP/AVP;unicast;client_port=%d-%d" % (port, port + 1)})[0] == 200
        assert udp.request("PLAY", udp.base + "/")[0] == 200
        rtp.settimeout(10)
        packets = [rtp.recv(65536) for _ in range(40)]
        assert all(12 < len(packet) <= 1400 for packet in packets), sorted(set(len(p) for p in packets))
        assert sum(packet[1] >> 7 for packet in packets) < 40 // 2
        udp.request("TEARDOWN", udp.base + "/")
        udp.close()
        check_released(server.sessions(3))
    finally:
        rtp.close()
        rtcp.close()
        server.stop()


def case_session_timeout(serve, mux, work):
    make(mux, work, "mj", MJPEG, seconds=20)
    server = Server(serve, os.path.join(work, "rec"), ["--session-timeout", "1"])
    rtp, rtcp = udp_port_pair()
    client = rtsp_client.RtspClient(server.port, "/mj.zevr")
    try:
        status, _, sdp = client.request("DESCRIBE", headers={"Accept": "application/sdp"})
        assert status == 200
        control = re.search(r"a=control:(\S+)", sdp.split("m=video")[1]).group(1)
        track = control if control.startswith("rtsp://") else client.base + "/" + control
        port = rtp.getsockname()[1]
        status, headers, _ = client.request("SETUP", track,
                                            {"Transport": "RTP/AVP;unicast;client_port=%d-%d" % (port, port + 1)})
        assert status == 200
        assert headers["session"].endswith(";timeout=1"), headers["session"]
        assert client.request("PLAY", client.base + "/")[0] == 200
        # The stream runs; then the client says nothing more, over RTSP or
        # RTCP, with its connection still open, as a player that vanished.
        rtp.settimeout(10)
        assert len(rtp.recv(2048)) > 12
        line = server.sessions(1)[0]
        assert "ended by the session timing out" in line and line.endswith(RELEASED), line
        frames = int(re.search(r": (\d+) frames sent", line).group(1))
        assert 0 < frames < 20 * 25, line
    finally:
        client.close()
        rtp.close()
        rtcp.close()
        server.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--serve", required=True)
    parser.add_argument("--mux", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--sanitized", action="store_true", help="a build with AddressSanitizer")
    parser.add_argument("case")
    args = parser.parse_args()
    global SANITIZED
    SANITIZED = args.sanitized
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(os.path.join(args.work, "rec"))
    globals()["case_" + args.case](args.serve, args.mux, args.work)
    print("ok", args.case)


if __name__ == "__main__":
    main()
