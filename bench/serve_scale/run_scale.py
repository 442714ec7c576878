#!/usr/bin/env python3
"""The scale benchmark: zevr-serve against GStreamer's RTSP server with a
"filesrc ! avidemux ! rtpjpegpay" pipeline per client, both serving the same
640x480, 25 fps MJPEG recording with standard Huffman tables over loopback
RTSP/TCP. The server is pinned to SERVER_CORES and the load client to
CLIENT_CORES; each client counts the frames it receives in a window that
opens WARMUP seconds after every client plays. For each server and each
count of clients it prints the clients at real time (at least 97 % of the
window's frames and no more than 1 s further behind the stream's clock),
the server's CPU in cores over the window, and its memory (resident set
grown since before the clients came, per client) and threads per client.

    run_scale.py --build build/bench [--clients 100,500,1000] [--runs 1]
                 [--servers pipeline-server,zevr-serve]
                 [--server-cores 0-3] [--client-cores 4-7] [--window 20] [--warmup 2]
                 [--server-env NAME=VALUE ...] [--pipeline-mtu BYTES]

--server-env sets a variable for the server alone (LD_PRELOAD of another
allocator, G_SLICE), to try a change without a rebuild. --pipeline-mtu
gives the pipeline server's payloader a packet size of its own (GStreamer's
1,400 unless told), to compare like with like.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def resident_bytes(pid):
    with open("/proc/%d/statm" % pid) as f:
        return int(f.read().split()[1]) * PAGE


def threads(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return 0


def make_recording(build, work):
    avi = os.path.join(work, "bench.avi")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-t",
                    "120", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-huffman", "default", "-q:v", "5",
                    "-f", "avi", avi], check=True)
    folder = os.path.join(work, "rec")
    os.makedirs(folder, exist_ok=True)
    subprocess.run([os.path.join(build, "bin", "zevr-mux"), "-y", avi, os.path.join(folder, "bench.zevr")],
                   check=True, capture_output=True)
    return avi, folder


def start_server(kind, build, avi, folder, cores, server_env, pipeline_mtu):
    if kind == "zevr-serve":
        command = [os.path.join(build, "bin", "zevr-serve"), "--port", "0", folder]
    else:
        command = [os.path.join(build, "bin", "pipeline-server"), avi]
        if pipeline_mtu:
            command += ["0", str(pipeline_mtu)]
    env = dict(os.environ)
    env.update(item.split("=", 1) for item in server_env)
    proc = subprocess.Popen(["taskset", "-c", cores] + command, stdout=subprocess.PIPE, text=True, env=env)
    first = proc.stdout.readline()
    port = int(first.split(":")[2].split("/")[0]) if kind == "zevr-serve" else int(first.split()[1])
    path = "/bench.zevr" if kind == "zevr-serve" else "/stream"
    return proc, port, path


def one_run(kind, clients, options, avi, folder):
    proc, port, path = start_server(kind, options.build, avi, folder, options.server_cores,
                                     options.server_env, options.pipeline_mtu)
    try:
        time.sleep(0.5)
        rss_before = resident_bytes(proc.pid)
        load = subprocess.Popen(["taskset", "-c", options.client_cores, os.path.join(options.build, "bin", "rtsp-load"),
                                 "--port", str(port), "--path", path, "--clients", str(clients),
                                 "--warmup", str(options.warmup), "--window", str(options.window)],
                                stdout=subprocess.PIPE, text=True)
        cpu_open = cpu_closed = 0.0
        load_open = load_closed = 0.0
        wall_open = wall_closed = 0.0
        rss_after = 0
        thread_count = 0
        summary = ""
        for line in load.stdout:
            line = line.strip()
            if line == "window open":
                cpu_open, wall_open = cpu_seconds(proc.pid), time.monotonic()
                load_open = cpu_seconds(load.pid)
            elif line == "window closed":
                cpu_closed, wall_closed = cpu_seconds(proc.pid), time.monotonic()
                load_closed = cpu_seconds(load.pid)
                rss_after = resident_bytes(proc.pid)
                thread_count = threads(proc.pid)
            elif line.startswith("clients="):
                summary = line
        load.wait()
        values = dict(item.split("=") for item in summary.split())
        return {
            "server": kind,
            "clients": clients,
            "at_real_time": int(values["at_real_time"]),
            "cpu_cores": (cpu_closed - cpu_open) / (wall_closed - wall_open),
            "load_cores": (load_closed - load_open) / (wall_closed - wall_open),
            "mb_per_client": (rss_after - rss_before) / clients / 1e6,
            "threads_per_client": thread_count / clients,
            "min_frames": int(values["min_frames"]),
            "expected": int(float(values["expected_frames"])),
            "max_drift_s": float(values["max_drift_s"]),
            "not_playing": int(values["not_playing"]) + int(values["failed"]),
            "setup_s": float(values["setup_s"]),
        }
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--clients", default="100,500,1000")
    parser.add_argument("--runs", type=int, default=1, help="interleaved runs of each server at each size")
    parser.add_argument("--servers", default="pipeline-server,zevr-serve",
                        help="which servers to run, in this order at each size")
    parser.add_argument("--server-cores", default="0-3")
    parser.add_argument("--client-cores", default="4-7")
    parser.add_argument("--window", type=float, default=20)
    parser.add_argument("--warmup", type=float, default=2)
    parser.add_argument("--server-env", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--pipeline-mtu", type=int, default=0, metavar="BYTES")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        avi, folder = make_recording(options.build, work)
        print("| server | clients | at real time | server CPU (cores) | MB per client | threads per client "
              "| fewest frames (of) | most drift (s) | not playing | all playing after (s) | load client CPU (cores) |")
        print("|---|---|---|---|---|---|---|---|---|---|---|")
        for clients in [int(n) for n in options.clients.split(",")]:
            for _ in range(options.runs):
                for kind in options.servers.split(","):
                    r = one_run(kind, clients, options, avi, folder)
                    print("| %s | %d | %d | %.2f | %.2f | %.2f | %d (%d) | %.2f | %d | %.1f | %.2f |" % (
                        r["server"], r["clients"], r["at_real_time"], r["cpu_cores"], r["mb_per_client"],
                        r["threads_per_client"], r["min_frames"], r["expected"], r["max_drift_s"],
                        r["not_playing"], r["setup_s"], r["load_cores"]))
                    sys.stdout.flush()


if __name__ == "__main__":
    main()
