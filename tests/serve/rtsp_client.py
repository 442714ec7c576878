"""A small RTSP client over TCP with interleaved RTP, for the cases that
ffmpeg and GStreamer's rtspsrc cannot steer: a Range, PAUSE and resume, a
client that stops reading, a connection dropped mid-stream."""

import re
import socket
import struct


class RtspClient:
    def __init__(self, port, path, timeout=10.0):
        self.url = "rtsp://127.0.0.1:%d%s" % (port, path)
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.buffer = b""
        self.cseq = 0
        self.session = None
        self.base = self.url

    def request(self, method, url=None, headers=None):
        self.cseq += 1
        lines = ["%s %s RTSP/1.0" % (method, url or self.url), "CSeq: %d" % self.cseq]
        if self.session:
            lines.append("Session: %s" % self.session)
        for name, value in (headers or {}).items():
            lines.append("%s: %s" % (name, value))
        self.sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        return self.response()

    def _fill(self):
        data = self.sock.recv(65536)
        if not data:
            raise EOFError("connection closed")
        self.buffer += data

    def response(self):
        """The next RTSP response; RTP packets before it are kept."""
        while True:
            while len(self.buffer) < 4:
                self._fill()
            if self.buffer[:1] == b"$":
                self._take_packet(keep=True)
                continue
            end = self.buffer.find(b"\r\n\r\n")
            if end < 0:
                self._fill()
                continue
            head = self.buffer[:end].decode("latin-1")
            self.buffer = self.buffer[end + 4:]
            status = int(head.split()[1])
            headers = {}
            for line in head.split("\r\n")[1:]:
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            length = int(headers.get("content-length", "0"))
            while len(self.buffer) < length:
                self._fill()
            body = self.buffer[:length].decode("latin-1")
            self.buffer = self.buffer[length:]
            if "session" in headers and self.session is None:
                self.session = headers["session"].split(";")[0]
            if "content-base" in headers:
                self.base = headers["content-base"].rstrip("/")
            return status, headers, body

    pending = None

    def _take_packet(self, keep):
        while len(self.buffer) < 4:
            self._fill()
        channel, length = struct.unpack(">xBH", self.buffer[:4])
        while len(self.buffer) < 4 + length:
            self._fill()
        payload = self.buffer[4:4 + length]
        self.buffer = self.buffer[4 + length:]
        if keep:
            if self.pending is None:
                self.pending = []
            self.pending.append((channel, payload))
        return channel, payload

    def packet(self):
        """The next interleaved packet: (channel, bytes)."""
        if self.pending:
            return self.pending.pop(0)
        while len(self.buffer) < 1:
            self._fill()
        if self.buffer[:1] != b"$":
            raise ValueError("an RTSP message where an RTP packet was due")
        return self._take_packet(keep=False)

    def setup_and_play(self, range_header=None):
        status, _, sdp = self.request("DESCRIBE", headers={"Accept": "application/sdp"})
        if status != 200:
            return status, None
        control = re.search(r"a=control:(\S+)", sdp.split("m=video")[1]).group(1)
        track = control if control.startswith("rtsp://") else self.base + "/" + control
        status, _, _ = self.request("SETUP", track, {"Transport": "RTP/AVP/TCP;unicast;interleaved=0-1"})
        if status != 200:
            return status, sdp
        headers = {"Range": range_header} if range_header else {}
        status, _, _ = self.request("PLAY", self.base + "/", headers)
        return status, sdp

    def frames(self, until_bye=True, limit=None):
        """Frames as (rtp timestamp, payload bytes of their packets), up to
        the RTCP BYE or `limit` frames."""
        frames = []
        current = []
        while limit is None or len(frames) < limit:
            channel, data = self.packet()
            if channel == 1:
                if is_bye(data) and until_bye:
                    return frames, True
                continue
            marker = data[1] & 0x80
            timestamp = struct.unpack(">I", data[4:8])[0]
            current.append(rtp_payload(data))
            if marker:
                frames.append((timestamp, current))
                current = []
        return frames, False

    def close(self, reset=False):
        if reset:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()


def play_and_reset(port, path, count, timeout=10.0):
    """Opens `count` sessions, lets each receive its first frame, then resets
    every connection without a TEARDOWN, as clients that vanish do."""
    clients = []
    for _ in range(count):
        client = RtspClient(port, path, timeout=timeout)
        assert client.setup_and_play()[0] == 200
        clients.append(client)
    for client in clients:
        client.frames(limit=1)
    for client in clients:
        client.close(reset=True)


def rtp_payload(packet):
    count = packet[0] & 0x0F
    start = 12 + 4 * count
    if packet[0] & 0x10:
        ext_len = struct.unpack(">H", packet[start + 2:start + 4])[0]
        start += 4 + 4 * ext_len
    end = len(packet)
    if packet[0] & 0x20:
        end -= packet[-1]
    return packet[start:end]


def is_bye(rtcp):
    at = 0
    while at + 4 <= len(rtcp):
        kind = rtcp[at + 1]
        length = (struct.unpack(">H", rtcp[at + 2:at + 4])[0] + 1) * 4
        if kind == 203:
            return True
        at += length
    return False


def describe(port, path):
    """The status of a DESCRIBE of `path`, sent byte for byte as given."""
    client = RtspClient(port, path)
    try:
        status, _, _ = client.request("DESCRIBE", headers={"Accept": "application/sdp"})
        return status
    finally:
        client.close()
