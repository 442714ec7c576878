#!/usr/bin/env python3
"""Checks a Zevrolan recording against the AVI file it was made from.

The recording is parsed here on its own terms (fixed offsets, contiguous
frame chunks, the idx1 index behind the movi list) and compared frame by frame
with what ffprobe reports for the source's video stream: count, sizes, key
flags and data. ffprobe must also read the recording itself as an AVI file
with the same frames. Optionally the frames that a player reassembled (its
JSON Lines frame events, its extracted frame files) are compared as well.

Exit status 0 when everything agrees; otherwise every disagreement is listed.
"""

import argparse
import hashlib
import json
import os
import struct
import subprocess
import sys

MOVI_LIST = 2036
INDEX_ORIGIN = 2044
FIRST_FRAME = 2048
KEY_FRAME = 0x10


class Problems(list):
    def expect(self, condition, message):
        if not condition:
            self.append(message)
        return condition


def u32(data, offset):
    if offset < 0 or offset + 4 > len(data):
        return None
    return struct.unpack_from("<I", data, offset)[0]


def code(data, offset):
    return data[offset:offset + 4] if 0 <= offset and offset + 4 <= len(data) else None


def parse_recording(data, problems):
    """The main header fields and the frames of a recording, checking its layout."""
    p = problems
    p.expect(len(data) >= FIRST_FRAME, f"file of {len(data)} bytes is shorter than the header region")
    if len(data) < FIRST_FRAME:
        return None
    p.expect(code(data, 0) == b"RIFF", "no RIFF at 0")
    p.expect(u32(data, 4) == len(data) - 8, f"RIFF size {u32(data, 4)} is not the file length less 8 ({len(data) - 8})")
    p.expect(code(data, 8) == b"AVI ", "form type is not 'AVI '")
    p.expect(code(data, 12) == b"LIST" and code(data, 20) == b"hdrl", "no hdrl list at 12")
    p.expect(code(data, 24) == b"avih" and u32(data, 28) == 56, "no 56-byte avih at 24")
    main = {
        "micro_sec_per_frame": u32(data, 32),
        "total_frames": u32(data, 48),
        "streams": u32(data, 56),
        "width": u32(data, 64),
        "height": u32(data, 68),
        "signature": code(data, 72),
        "version": (data[76], data[77]),
        "preroll": u32(data, 80),
    }
    p.expect(main["signature"] == b"ZVR ", f"signature is {main['signature']!r}")
    p.expect(main["streams"] == 1, f"dwStreams is {main['streams']}")

    # Header list: avih, then one strl (strh, strf), then JUNK up to 2036.
    hdrl_end = 20 + u32(data, 16)
    p.expect(code(data, 88) == b"LIST" and code(data, 96) == b"strl", "no strl list at 88")
    p.expect(88 + 8 + u32(data, 92) == hdrl_end, "strl does not end the hdrl list")
    p.expect(code(data, 100) == b"strh", "no strh at 100")
    strh_size = u32(data, 104)
    strf_at = 108 + strh_size + (strh_size & 1)
    p.expect(code(data, strf_at) == b"strf", f"no strf at {strf_at}")
    strf_size = u32(data, strf_at + 4)
    p.expect(strf_at + 8 + strf_size + (strf_size & 1) == hdrl_end, "strf does not end the strl list")
    main["strh"] = data[108:108 + strh_size]
    main["strf"] = data[strf_at + 8:strf_at + 8 + strf_size]
    p.expect(code(data, hdrl_end) == b"JUNK", f"no JUNK chunk at {hdrl_end}")
    p.expect(hdrl_end + 8 + (u32(data, hdrl_end + 4) or 0) == MOVI_LIST, "JUNK does not end at 2036")
    p.expect(code(data, MOVI_LIST) == b"LIST" and code(data, INDEX_ORIGIN) == b"movi", "no movi list at 2036")

    movi_size = u32(data, 2040)
    index_at = INDEX_ORIGIN + movi_size
    frames = []
    position = FIRST_FRAME
    while position < index_at:
        chunk_id = code(data, position)
        length = u32(data, position + 4)
        if not p.expect(chunk_id in (b"00dc", b"00db") and length is not None
                        and position + 8 + length <= index_at,
                        f"no frame chunk at {position} (found {chunk_id!r})"):
            return None
        payload = data[position + 8:position + 8 + length]
        if length % 2:
            p.expect(data[position + 8 + length] == 0, f"pad byte of frame {len(frames)} is not zero")
        frames.append({"id": chunk_id, "offset": position, "length": length, "data": payload})
        position += 8 + length + (length & 1)
    p.expect(position == index_at, f"frame chunks end at {position}, the movi list at {index_at}")

    p.expect(code(data, index_at) == b"idx1", f"no idx1 at {index_at}")
    index_size = u32(data, index_at + 4)
    p.expect(index_size == 16 * len(frames), f"idx1 size {index_size} for {len(frames)} frames")
    p.expect(index_at + 8 + (index_size or 0) == len(data), "bytes follow the index")
    for k, frame in enumerate(frames):
        entry = index_at + 8 + 16 * k
        p.expect(code(data, entry) == frame["id"], f"index entry {k} id {code(data, entry)!r}")
        flags = u32(data, entry + 4)
        frame["key"] = bool((flags or 0) & KEY_FRAME)
        p.expect(u32(data, entry + 8) == frame["offset"] - INDEX_ORIGIN, f"index entry {k} offset")
        p.expect(u32(data, entry + 12) == frame["length"], f"index entry {k} length")
    p.expect(main["total_frames"] == len(frames), f"dwTotalFrames {main['total_frames']} for {len(frames)} frames")
    p.expect(u32(main["strh"], 32) == len(frames), "strh dwLength is not the frame count")
    main["frames"] = frames
    return main


def ffprobe_stream(path, stream, force_avi=False):
    """ffprobe's picture size, frame rate and time base of one stream."""
    command = ["ffprobe", "-v", "error"]
    if force_avi:
        command += ["-f", "avi"]
    command += ["-select_streams", str(stream), "-show_entries", "stream=width,height,r_frame_rate,time_base",
                "-of", "json", path]
    result = subprocess.run(command, capture_output=True, text=True, check=True)
    return json.loads(result.stdout)["streams"][0]


def micro_sec_per_frame(time_base):
    """The stream's period (dwScale / dwRate, which ffprobe gives as the time base) in whole microseconds."""
    scale, rate = (int(x) for x in time_base.split("/"))
    return (scale * 1000000 + rate // 2) // rate


def ffprobe_packets(path, stream, force_avi=False):
    command = ["ffprobe", "-v", "error"]
    if force_avi:
        command += ["-f", "avi"]
    command += ["-select_streams", str(stream), "-show_packets", "-show_data_hash", "MD5",
                "-show_entries", "packet=size,flags,pos,data_hash", "-of", "json", path]
    result = subprocess.run(command, capture_output=True, text=True, check=True)
    return json.loads(result.stdout).get("packets", [])


def whole_packets(path, packets):
    """The packets whose chunks the file holds whole: ffprobe also reads the part of a frame that a cut leaves."""
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        def whole(packet):
            f.seek(int(packet["pos"]) - 4)
            return int(packet["pos"]) + struct.unpack("<I", f.read(4))[0] <= size
        return [p for p in packets if whole(p)]


def md5(data):
    return "MD5:" + hashlib.md5(data).hexdigest()


def compare_frames(frames, packets, what, problems, keys="index"):
    problems.expect(len(frames) == len(packets), f"{len(frames)} frames in the recording, {len(packets)} in {what}")
    for k, (frame, packet) in enumerate(zip(frames, packets)):
        size = int(packet["size"])
        problems.expect(frame["length"] == size, f"frame {k}: {frame['length']} bytes, {what} has {size}")
        problems.expect(md5(frame["data"]) == packet.get("data_hash"), f"frame {k}: data differs from {what}")
        if keys is None:
            continue
        packet_key = "K" in packet.get("flags", "")
        expected = (k == 0) or (packet_key if keys == "index" else False)
        problems.expect(frame["key"] == expected, f"frame {k}: key flag {frame['key']}, expected {expected} ({what})")


def compare_with_source(recording_path, source_path, stream, keys, problems, key_reference=None):
    """key_reference: the same frames in a file with an index, whose key flags ffprobe reads from it."""
    with open(recording_path, "rb") as f:
        data = f.read()
    recording = parse_recording(data, problems)
    if recording is None:
        return None
    packets = whole_packets(source_path, ffprobe_packets(source_path, stream))
    compare_frames(recording["frames"], packets, "the source", problems, None if key_reference else keys)
    if key_reference:
        indexed = ffprobe_packets(key_reference, stream)[:len(packets)]
        problems.expect([p.get("data_hash") for p in indexed] == [p.get("data_hash") for p in packets],
                        f"{key_reference} holds other frames than the source")
        compare_frames(recording["frames"], indexed, "the indexed source", problems, "index")
    # Uncompressed-frame chunks ("##db") stay uncompressed ("00db").
    with open(source_path, "rb") as f:
        for k, (frame, packet) in enumerate(zip(recording["frames"], packets)):
            f.seek(int(packet["pos"]) - 8)
            source_id = f.read(4)
            expected = b"00db" if source_id[2:] == b"db" else b"00dc"
            problems.expect(frame["id"] == expected, f"frame {k}: chunk {frame['id']!r} for source {source_id!r}")
    # The picture and the clock are the chosen stream's, whatever the source's main header says.
    source_stream = ffprobe_stream(source_path, stream)
    period = micro_sec_per_frame(source_stream["time_base"])
    problems.expect(recording["micro_sec_per_frame"] == period,
                    f"dwMicroSecPerFrame {recording['micro_sec_per_frame']}, source stream {period}")
    problems.expect((recording["width"], recording["height"]) == (source_stream["width"], source_stream["height"]),
                    f"picture {recording['width']}x{recording['height']}, source stream "
                    f"{source_stream['width']}x{source_stream['height']}")
    own_stream = ffprobe_stream(recording_path, 0, force_avi=True)
    for field in ("width", "height", "r_frame_rate"):
        problems.expect(own_stream[field] == source_stream[field],
                        f"ffprobe reads the recording's {field} as {own_stream[field]}, the source's as "
                        f"{source_stream[field]}")

    # ffprobe reads the recording as an AVI file with the same frames.
    own = ffprobe_packets(recording_path, 0, force_avi=True)
    compare_frames(recording["frames"], own, "ffprobe of the recording", problems, "index")
    return recording


def padded_payload(frame):
    """A frame as a player reassembles it: the chunk data with its pad byte."""
    return frame["data"] + (b"\0" if frame["length"] % 2 else b"")


def compare_with_player(recording, frames_jsonl, extract_dir, problems):
    frames = recording["frames"]
    if frames_jsonl:
        with open(frames_jsonl) as f:
            events = [json.loads(line) for line in f if line.strip()]
        shown = [e for e in events if e.get("event") == "frame"]
        problems.expect(len(shown) == len(frames), f"{len(shown)} frame events for {len(frames)} frames")
        for k, (event, frame) in enumerate(zip(shown, frames)):
            problems.expect(event.get("frame") == k, f"frame event {k} numbered {event.get('frame')}")
            problems.expect(event.get("size") == len(padded_payload(frame)),
                            f"frame event {k}: size {event.get('size')}, chunk payload {len(padded_payload(frame))}")
            problems.expect(bool(event.get("uncompressed")) == (frame["id"] == b"00db"),
                            f"frame event {k}: uncompressed {event.get('uncompressed')}")
    if extract_dir:
        for k, frame in enumerate(frames):
            names = [os.path.join(extract_dir, f"frame-{k:06d}{ext}") for ext in (".bin", ".jpg")]
            found = [n for n in names if os.path.exists(n)]
            if problems.expect(found, f"frame {k} was not extracted"):
                with open(found[0], "rb") as f:
                    problems.expect(f.read() == padded_payload(frame), f"extracted frame {k} differs")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("recording")
    parser.add_argument("--source", required=True, help="the AVI file the recording was made from")
    parser.add_argument("--stream", type=int, default=0, help="the source's video stream")
    parser.add_argument("--keys", choices=["index", "first"], default="index",
                        help="key frames as the source index says, or only the first frame (no index)")
    parser.add_argument("--version", default="1.0", help="expected format version")
    parser.add_argument("--preroll", type=int, default=0, help="expected preroll in milliseconds")
    parser.add_argument("--frames-jsonl", help="a player's frame events to compare")
    parser.add_argument("--extract-dir", help="a player's extracted frames to compare")
    args = parser.parse_args()

    problems = Problems()
    recording = compare_with_source(args.recording, args.source, args.stream, args.keys, problems)
    if recording is not None:
        major, minor = (int(x) for x in args.version.split("."))
        problems.expect(recording["version"] == (major, minor), f"format version {recording['version']}")
        problems.expect(recording["preroll"] == args.preroll, f"preroll {recording['preroll']}")
        compare_with_player(recording, args.frames_jsonl, args.extract_dir, problems)
    for problem in problems:
        print("check_recording:", problem, file=sys.stderr)
    if not problems and recording is not None:
        keys = sum(1 for f in recording["frames"] if f["key"])
        print(f"{args.recording}: {len(recording['frames'])} frames ({keys} key) agree with {args.source}")
    return 0 if not problems and recording is not None else 1


if __name__ == "__main__":
    sys.exit(main())
