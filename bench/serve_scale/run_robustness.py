#!/usr/bin/env python3
"""zevr-serve under bad clients, measured: what clients that never read
cost, and what sessions dropped by the thousand leave behind. The server
serves the scale benchmark's 640x480, 25 fps MJPEG recording, pinned to
SERVER_CORES; the clients are the tests' small RTSP client, over loopback
RTSP/TCP, on CLIENT_CORES.

stalled: STALLED clients play and never read again; one more client reads
beside them. Prints the server's resident memory grown over the window
(halfway through, and the most it grew), and the frames the reading
client got in a window that opens WARMUP seconds after it plays, against
the window's frames.

dropped: ROUNDS rounds of SESSIONS clients each play, get a frame and reset
their connection (no TEARDOWN). After twenty such sessions first, so that
what GStreamer and the C library make once is there, the server's open
descriptors, threads and resident memory are taken; after the last round
they are followed for 30 s. Prints how long until every session's log line
said its component was released, and how far each count stood from where
it was at the end.

    run_robustness.py --build build/bench [--case stalled,dropped] [--stalled 20]
                      [--sessions 1000] [--rounds 2] [--window 20] [--warmup 2]
                      [--server-cores 0-3] [--client-cores 4-7]
"""
import argparse
import os
import re
import resource
import subprocess
import sys
import tempfile
import threading
import time

# The imports below leave no bytecode beside the sources.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "serve"))
import rtsp_client  # noqa: E402
from run_scale import make_recording  # noqa: E402

RELEASED = "component released"


class Server:
    def __init__(self, build, folder, cores):
        self.proc = subprocess.Popen(["taskset", "-c", cores, os.path.join(build, "bin", "zevr-serve"), "--port", "0",
                                      folder], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.proc.stdout.readline()
        self.port = int(re.match(r"serving rtsp://127\.0\.0\.1:(\d+)/", first).group(1))
        self.sessions = 0
        self.released = 0
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("session "):
                with self.lock:
                    self.sessions += 1
                    self.released += line.rstrip("\n").endswith(RELEASED)

    def counts(self):
        """Open descriptors, threads, resident MB."""
        pid = self.proc.pid
        fds = len(os.listdir("/proc/%d/fd" % pid))
        with open("/proc/%d/status" % pid) as f:
            status = dict(line.split(":", 1) for line in f if ":" in line)
        return fds, int(status["Threads"]), int(status["VmRSS"].split()[0]) / 1024

    def logged(self):
        with self.lock:
            return self.sessions, self.released

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def stalled(server, options):
    before = server.counts()[2]
    clients = []
    for _ in range(options.stalled):
        client = rtsp_client.RtspClient(server.port, "/bench.zevr")
        assert client.setup_and_play()[0] == 200
        clients.append(client)  # and never read again
    reader = rtsp_client.RtspClient(server.port, "/bench.zevr")
    assert reader.setup_and_play()[0] == 200
    start = time.monotonic()
    window_open = start + options.warmup
    window_close = window_open + options.window
    frames = 0
    most = before
    halfway = None
    next_sample = start
    while True:
        now = time.monotonic()
        if now >= window_close:
            break
        if now >= next_sample:
            most = max(most, server.counts()[2])
            next_sample = now + 0.5
        if halfway is None and now >= start + (window_close - start) / 2:
            halfway = server.counts()[2]
        channel, data = reader.packet()
        if channel == 0 and data[1] & 0x80 and now >= window_open:
            frames += 1
    after = server.counts()[2]
    expected = int(options.window * 25)
    print("stalled: %d clients that never read; resident memory grown %.1f MB over %.0f s (%.1f MB halfway, "
          "at most %.1f MB); the reading client got %d of %d frames (%.1f %%)" % (
              options.stalled, after - before, time.monotonic() - start, halfway - before, most - before, frames,
              expected, 100.0 * frames / expected))
    for client in clients + [reader]:
        client.close(reset=True)


def drop_round(server, count):
    rtsp_client.play_and_reset(server.port, "/bench.zevr", count, timeout=60)


def wait_logged(server, total, limit):
    deadline = time.monotonic() + limit
    while server.logged()[0] < total and time.monotonic() < deadline:
        time.sleep(0.1)


def dropped(server, options):
    drop_round(server, 20)
    wait_logged(server, 20, 30)
    fds, threads, rss = server.counts()
    peak = (fds, threads, rss)
    total = 20
    for _ in range(options.rounds):
        drop_round(server, options.sessions)
        total += options.sessions
        peak = tuple(max(a, b) for a, b in zip(peak, server.counts()))
    dropped_at = time.monotonic()
    all_logged = None
    met = None
    while time.monotonic() - dropped_at < 30:
        now = server.counts()
        logged, released = server.logged()
        if all_logged is None and logged >= total:
            all_logged = time.monotonic() - dropped_at
        if all_logged is not None and met is None and now[0] <= fds + 8 and now[1] <= threads + 8 and \
                now[2] <= rss + 40:
            met = time.monotonic() - dropped_at
        time.sleep(0.2)
    now = server.counts()
    logged, released = server.logged()
    print("dropped: %d rounds of %d sessions reset mid-stream; at the most %d descriptors, %d threads, %.0f MB "
          "(before: %d, %d, %.0f MB)" % (options.rounds, options.sessions, peak[0], peak[1], peak[2], fds,
                                         threads, rss))
    print("dropped: %d of %d sessions logged, %d of them with their component released, %s; "
          "30 s after the last reset: descriptors %+d, threads %+d, resident memory %+.1f MB; "
          "every count back within bounds %s" % (
              logged, total, released,
              "the last %.1f s after the last reset" % all_logged if all_logged is not None else "not all within 30 s",
              now[0] - fds, now[1] - threads, now[2] - rss,
              "%.1f s after the last reset" % met if met is not None else "not within 30 s"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--case", default="stalled,dropped")
    parser.add_argument("--stalled", type=int, default=20)
    parser.add_argument("--sessions", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--window", type=float, default=20)
    parser.add_argument("--warmup", type=float, default=2)
    parser.add_argument("--server-cores", default="0-3")
    parser.add_argument("--client-cores", default="4-7")
    options = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    os.sched_setaffinity(0, {int(c) for part in options.client_cores.split(",")
                             for c in (range(int(part.split("-")[0]), int(part.split("-")[-1]) + 1))})
    with tempfile.TemporaryDirectory() as work:
        _, folder = make_recording(options.build, work)
        for case in options.case.split(","):
            server = Server(options.build, folder, options.server_cores)
            try:
                {"stalled": stalled, "dropped": dropped}[case](server, options)
                sys.stdout.flush()
            finally:
                server.stop()


if __name__ == "__main__":
    main()
