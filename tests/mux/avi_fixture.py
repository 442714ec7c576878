#!/usr/bin/env python3
"""Writes small AVI files with the structures that ffmpeg never writes itself:
"rec " lists, JUNK and palette-change chunks between frames, absolute idx1
offsets, no index at all, a compact OpenDML file with an AVIX continuation,
oversized headers or frames, and a sparse OpenDML file whose recording would
pass 4 GiB. ffprobe reads all of the good ones, so they can serve as sources.

    avi_fixture.py KIND OUTPUT
"""

import struct
import sys


def chunk(cid, body):
    return cid + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def list_chunk(list_type, content):
    return chunk(b"LIST", list_type + content)


def main_header(micro_sec, frames, streams, width, height):
    return struct.pack("<10I", micro_sec, 0, 0, 0x10, frames, 0, streams, 0, width, height) + bytes(16)


def stream_header(kind, handler, scale, rate, length, sample_size=0):
    return (kind + handler + struct.pack("<IHHIIIIIIII", 0, 0, 0, 0, scale, rate, 0, length, 0, 0xFFFFFFFF,
                                         sample_size) + struct.pack("<4h", 0, 0, 0, 0))


def bitmap_info(width, height, compression=b"FMP4", extra=b""):
    return struct.pack("<IiiHH4sIiiII", 40 + len(extra), width, height, 1, 24, compression,
                       width * height * 3, 0, 0, 0, 0) + extra


def wave_format():
    return struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)


def frame_bytes(k, length):
    return bytes((k * 29 + i * 131 + 1) & 0xFF for i in range(length))


def video_frames(count, key_interval):
    """Frames of odd and even lengths; every `key_interval`-th is a key frame."""
    return [(frame_bytes(k, 40 + 17 * (k % 7)), k % key_interval == 0) for k in range(count)]


def build(frames, *, micro_sec=66666, audio_first=False, audio=False, db=False, idx1="relative",
          rec_lists=False, movi_junk=False, palette=False, strf_extra=b""):
    """A classic AVI file. Chunks go in the order audio, frame; rec lists wrap each pair."""
    video_number = 1 if audio_first else 0
    audio_number = 0 if audio_first else 1
    has_audio = audio or audio_first
    streams = []
    video_list = list_chunk(b"strl", chunk(b"strh", stream_header(b"vids", b"FMP4", micro_sec, 1000000,
                                                                   len(frames)))
                            + chunk(b"strf", bitmap_info(32, 24, extra=strf_extra)))
    audio_list = list_chunk(b"strl", chunk(b"strh", stream_header(b"auds", bytes(4), 1, 8000, 0, 2))
                            + chunk(b"strf", wave_format()))
    if has_audio:
        streams = [audio_list, video_list] if audio_first else [video_list, audio_list]
    else:
        streams = [video_list]
    hdrl = list_chunk(b"hdrl", chunk(b"avih", main_header(micro_sec, len(frames), len(streams), 32, 24))
                      + b"".join(streams))

    video_id = b"%02d" % video_number + (b"db" if db else b"dc")
    audio_id = b"%02dwb" % audio_number
    movi_type_offset = 12 + len(hdrl) + 8
    content = bytearray()
    index = []

    def add(cid, body, flags):
        index.append((cid, flags, movi_type_offset + 4 + len(content), len(body)))
        content.extend(chunk(cid, body))

    if movi_junk:
        content.extend(chunk(b"JUNK", bytes(20)))
    for k, (data, key) in enumerate(frames):
        start = len(content)
        if rec_lists:
            # Indexed as a list (AVIIF_LIST), ahead of the chunks inside it.
            index.append((b"LIST", 0x01, movi_type_offset + 4 + len(content), 0))
            content.extend(b"LIST\0\0\0\0rec ")
        if has_audio:
            add(audio_id, frame_bytes(1000 + k, 32), 0x10)
        if palette and k == 2:
            add(b"%02dpc" % video_number, bytes([0, 1, 0, 0, 10, 20, 30, 0]), 0)
        add(video_id, data, 0x10 if key else 0)
        if movi_junk and k % 3 == 1:
            content.extend(chunk(b"JUNK", bytes(5)))
        if rec_lists:
            size = len(content) - start - 8
            struct.pack_into("<I", content, start + 4, size)
            if index[-1][0] != b"LIST":
                list_entry = next(i for i in range(len(index) - 1, -1, -1) if index[i][0] == b"LIST")
                cid, flags, pos, _ = index[list_entry]
                index[list_entry] = (cid, flags, pos, size)
    movi = list_chunk(b"movi", bytes(content))

    body = b"AVI " + hdrl + movi
    if idx1 != "none":
        origin = 0 if idx1 == "absolute" else movi_type_offset
        entries = b"".join(struct.pack("<4sIII", cid, flags, pos - origin, length)
                           for cid, flags, pos, length in index)
        body += chunk(b"idx1", entries)
    return b"RIFF" + struct.pack("<I", len(body)) + body


class OpenDml:
    """An OpenDML file: RIFF AVI with its movi list and idx1, then AVIX RIFF
    chunks, each movi list closed by a standard index ("ix00") that the
    stream's super index ("indx") points at. Frames are (length, key, data);
    data None leaves a hole, so that large files stay sparse."""

    def __init__(self, out, micro_sec=40000, width=32, height=24):
        self.out = out
        self.micro_sec = micro_sec
        self.width = width
        self.height = height

    def write(self, segments, gaps=()):
        """gaps: for each RIFF chunk, the size of a JUNK chunk, left as a hole,
        behind its frames (before its standard index)."""
        frame_count = sum(len(s) for s in segments)
        indx_size = 24 + 16 * len(segments)
        strl = (chunk(b"strh", stream_header(b"vids", b"FMP4", self.micro_sec, 1000000, frame_count))
                + chunk(b"strf", bitmap_info(self.width, self.height)) + chunk(b"indx", bytes(indx_size)))
        odml = list_chunk(b"odml", chunk(b"dmlh", struct.pack("<I", frame_count) + bytes(244)))
        first_count = len(segments[0])
        hdrl = list_chunk(b"hdrl", chunk(b"avih", main_header(self.micro_sec, first_count, 1, self.width,
                                                              self.height))
                          + list_chunk(b"strl", strl) + odml)
        indx_at = 12 + hdrl.find(b"indx") + 8
        f = self.out
        f.write(b"RIFF\0\0\0\0AVI " + hdrl)
        super_entries = []
        for number, frames in enumerate(segments):
            riff_at = 0 if number == 0 else f.tell()
            if number:
                f.write(b"RIFF\0\0\0\0AVIX")
            movi_at = f.tell()
            f.write(b"LIST\0\0\0\0movi")
            movi_type = movi_at + 8
            entries = []
            for length, key, data in frames:
                at = f.tell()
                f.write(b"00dc" + struct.pack("<I", length))
                if data is None:
                    f.seek(length + (length & 1), 1)
                else:
                    f.write(data + (b"\0" if length % 2 else b""))
                entries.append((at, length, key))
            gap = gaps[number] if number < len(gaps) else 0
            if gap:
                f.write(b"JUNK" + struct.pack("<I", gap))
                f.seek(gap, 1)
            ix_at = f.tell()
            ix = struct.pack("<HBBI4sQI", 2, 0, 1, len(entries), b"00dc", movi_type, 0)
            ix += b"".join(struct.pack("<II", at + 8 - movi_type, length | (0 if key else 0x80000000))
                           for at, length, key in entries)
            f.write(chunk(b"ix00", ix))
            super_entries.append((ix_at, 8 + len(ix), len(entries)))
            end = f.tell()
            self.patch(movi_at + 4, end - movi_at - 8)
            if number == 0:
                idx1 = b"".join(struct.pack("<4sIII", b"00dc", 0x10 if key else 0, at - movi_type, length)
                                for at, length, key in entries)
                f.write(chunk(b"idx1", idx1))
                end = f.tell()
            self.patch(riff_at + 4, end - riff_at - 8)
            f.seek(end)
        indx = struct.pack("<HBBI4s3I", 4, 0, 0, len(super_entries), b"00dc", 0, 0, 0)
        indx += b"".join(struct.pack("<QII", at, size, duration) for at, size, duration in super_entries)
        end = f.tell()
        f.seek(indx_at)
        f.write(indx)
        f.seek(end)

    def patch(self, at, value):
        here = self.out.tell()
        self.out.seek(at)
        self.out.write(struct.pack("<I", value))
        self.out.seek(here)


def write_opendml_small(path):
    frames = [(len(d), key, d) for d, key in video_frames(30, 10)]
    with open(path, "wb") as f:
        OpenDml(f).write([frames[:12], frames[12:25], frames[25:]])


def write_opendml_past_2gib(path):
    # Frames of their own bytes in three RIFF chunks, kept apart by holes of
    # 1 GiB, as a recorder leaves them: the continuations and their standard
    # indexes start past 1 GiB and past 2 GiB, yet the file takes no space.
    frames = [(len(d), key, d) for d, key in video_frames(36, 12)]
    with open(path, "wb") as f:
        OpenDml(f).write([frames[:12], frames[12:24], frames[24:]], gaps=(1 << 30, 1 << 30))
        f.truncate(f.tell())


def write_opendml_over_4gib(path):
    # 136 frames of 32,000,000 bytes in RIFF chunks under 1 GiB each.
    frames = [(32000000, k % 10 == 0, None) for k in range(136)]
    with open(path, "wb") as f:
        OpenDml(f).write([frames[k:k + 30] for k in range(0, len(frames), 30)])
        f.truncate(f.tell())


def write_opendml_sparse(path):
    # About 1.3 GB of frames that take no disk space, so that a run takes a while.
    frames = [(32000000, k % 10 == 0, None) for k in range(40)]
    with open(path, "wb") as f:
        OpenDml(f).write([frames[:20], frames[20:]])
        f.truncate(f.tell())


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


KINDS = {
    "rec_lists": lambda p: write(p, build(video_frames(24, 8), audio=True, rec_lists=True)),
    "junk_and_palette": lambda p: write(p, build(video_frames(20, 5), movi_junk=True, palette=True)),
    "absolute_idx1": lambda p: write(p, build(video_frames(20, 4), audio=True, idx1="absolute", movi_junk=True)),
    "no_index": lambda p: write(p, build(video_frames(18, 6), audio_first=True, idx1="none", rec_lists=True)),
    "video_second_db": lambda p: write(p, build(video_frames(16, 4), audio_first=True, db=True)),
    "opendml_small": write_opendml_small,
    "header_too_large": lambda p: write(p, build(video_frames(4, 2), strf_extra=bytes(1900))),
    "frame_too_large": lambda p: write(p, build([(b"x" * 100, True), (bytes(32112151), False)])),
    "index_past_end": None,  # made below
    "opendml_past_2gib": write_opendml_past_2gib,
    "opendml_over_4gib": write_opendml_over_4gib,
    "opendml_sparse": write_opendml_sparse,
}


def write_index_past_end(path):
    data = bytearray(build(video_frames(10, 5)))
    # The last entry's offset points beyond the end of the file.
    idx = data.rfind(b"idx1")
    struct.pack_into("<I", data, idx + 8 + 16 * 9 + 8, len(data) + 1000)
    write(path, bytes(data))


KINDS["index_past_end"] = write_index_past_end


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in KINDS:
        sys.exit(f"usage: avi_fixture.py {{{'|'.join(KINDS)}}} OUTPUT")
    KINDS[sys.argv[1]](sys.argv[2])
