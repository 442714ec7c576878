/*
 * Builds the list of one video stream's frames from the best source that works: the OpenDML index,
 * then idx1, then a walk over the chunks. An index reader returns a Failure when its index is
 * unusable, and buildFrameTable turns that into a note and tries the next source; only a failed
 * walk fails the whole build. Whichever source wins, the list then loses the frames that run past
 * the input's end, and its first remaining frame becomes a key frame.
 */
#include "frame_table.h"

#include <algorithm>
#include <array>

#include "chunk_id.h"
#include "decoders/layout.h"

namespace zevr::mux {

std::vector<SourceFrame> framesFromIdx1(const std::vector<Idx1Entry>& entries, std::uint64_t origin,
                                        std::uint32_t stream) {
    std::vector<SourceFrame> frames;
    for (const Idx1Entry& entry : entries) {
        // Audio and other streams share the index, so their entries are skipped here.
        if (!isFrameOf(entry.id, stream)) continue;
        frames.push_back(
            {origin + entry.offset, entry.length, (entry.flags & zevr::layout::kKeyFrameFlag) != 0});
    }
    return frames;
}

Result<std::vector<SourceFrame>> framesFromStandardIndex(const StandardIndex& index, std::uint32_t stream) {
    // A standard index names one chunk id for all its entries, so a single test settles the stream
    // for the whole index.
    if (!isFrameOf(index.chunkId, stream)) {
        return Failure{"an OpenDML standard index lists \"" + index.chunkId.printable() +
                       "\" chunks, not frames of stream " + std::to_string(stream)};
    }
    std::vector<SourceFrame> frames;
    frames.reserve(index.entries.size());
    for (const StandardIndexEntry& entry : index.entries) {
        // Entries point at a frame's data, while SourceFrame wants the chunk header 8 bytes ahead:
        // a data offset of 2056 gives chunk offset 2048. An offset below 8 would wrap around in
        // the unsigned subtraction.
        if (entry.dataOffset < 8) return Failure{"an OpenDML standard index points before the file start"};
        frames.push_back({entry.dataOffset - 8, entry.length, entry.keyFrame});
    }
    return frames;
}

std::size_t dropFramesPastEnd(std::vector<SourceFrame>& frames, std::uint64_t inputSize) {
    const auto past = std::remove_if(frames.begin(), frames.end(), [inputSize](const SourceFrame& frame) {
        // The 8 bytes of the chunk header count too. The sum is made in 64 bits, as a length near
        // 4 GiB would overflow 32.
        return !fits(inputSize, frame.chunkOffset, 8 + std::uint64_t{frame.length});
    });
    // Counted before the erase, which invalidates the iterator `past`. remove_if keeps the
    // remaining frames in their order.
    const auto dropped = static_cast<std::size_t>(frames.end() - past);
    frames.erase(past, frames.end());
    return dropped;
}

void markFirstAsKeyFrame(std::vector<SourceFrame>& frames) {
    if (!frames.empty()) frames.front().keyFrame = true;
}

bool carriesKeyFlags(const std::vector<SourceFrame>& frames) {
    // With no frame or a single one there is nothing to judge by. The search below skips the first
    // frame because markFirstAsKeyFrame sets its flag whatever the index said.
    if (frames.size() < 2) return true;
    return std::any_of(frames.begin() + 1, frames.end(),
                       [](const SourceFrame& frame) { return frame.keyFrame; });
}

namespace {

// True when a frame chunk of `stream` with the listed length lies at the frame's offset.
bool leadsToFrame(InputFile& input, const SourceFrame& frame, std::uint32_t stream) {
    // Reads just the chunk header, its id in bytes 0 to 3 and its length in bytes 4 to 7. The
    // array always has 8 bytes, so both values can be dereferenced without a test.
    std::array<std::uint8_t, 8> raw{};
    if (!input.readAt(frame.chunkOffset, raw)) return false;
    return isFrameOf(*fourCCAt(raw, 0), stream) && *u32At(raw, 4) == frame.length;
}

// Follows the two levels of an OpenDML index: each super index entry leads to a standard index
// chunk, whose frames are appended in super index order. One bad part rejects the whole index,
// since a list with a gap would lose frames unnoticed.
Result<std::vector<SourceFrame>> fromOpenDml(InputFile& input, const std::vector<std::uint8_t>& superIndex,
                                             std::uint32_t stream) {
    auto entries = decodeSuperIndex(superIndex);
    if (!entries) return Failure{entries.error()};
    std::vector<SourceFrame> frames;
    for (const SuperIndexEntry& entry : *entries) {
        auto chunk = readChunkHeader(input, entry.offset, input.size());
        if (!chunk) return Failure{chunk.error()};
        if (chunk->id.bytes[0] != 'i' || chunk->id.bytes[1] != 'x') {
            return Failure{"the super index points at byte " + std::to_string(entry.offset) +
                           ", which holds no standard index"};
        }
        // The entry's offset is that of the chunk header, so the body starts 8 bytes on.
        auto body = input.readRange(entry.offset + 8, chunk->size, "a standard index");
        if (!body) return Failure{body.error()};
        auto index = decodeStandardIndex(*body);
        if (!index) return Failure{index.error()};
        auto part = framesFromStandardIndex(*index, stream);
        if (!part) return Failure{part.error()};
        frames.insert(frames.end(), part->begin(), part->end());
    }
    if (frames.empty()) return Failure{"it lists no frames"};
    // Only the first frame is checked against the input. That is enough to catch offsets that are
    // wrong by a constant without a read per frame.
    if (!leadsToFrame(input, frames.front(), stream))
        return Failure{"its first entry does not lead to a frame"};
    return frames;
}

// The base of idx1 offsets differs between writers, so it is worked out by matching the first
// entry that is not a list with the first data chunk in the input. Needs at least one "movi" list
// in `avi`.
Result<std::vector<SourceFrame>> fromIdx1(InputFile& input, const AviStructure& avi, std::uint32_t stream) {
    const std::vector<Idx1Entry> entries = decodeIdx1(avi.idx1);
    // Entries for "rec " lists stand ahead of the chunks inside them.
    const auto firstChunkEntry = std::find_if(
        entries.begin(), entries.end(), [](const Idx1Entry& entry) { return entry.id != FourCC("LIST"); });
    if (firstChunkEntry == entries.end()) return Failure{"it lists no chunk"};
    auto first = firstDataChunk(input, avi.moviLists.front());
    if (!first) return Failure{first.error()};
    if (!*first) return Failure{"the \"movi\" list holds no chunk"};
    const auto origin = idx1Origin(firstChunkEntry->offset, **first);
    if (!origin) return Failure{"its offsets fit no position of the first chunk"};
    // All entries are passed in, as framesFromIdx1 itself skips lists and other streams.
    std::vector<SourceFrame> frames = framesFromIdx1(entries, *origin, stream);
    if (frames.empty()) return Failure{"it lists no frame of stream " + std::to_string(stream)};
    if (!leadsToFrame(input, frames.front(), stream))
        return Failure{"its first frame entry does not lead to a frame"};
    return frames;
}

bool chunkIsWhole(InputFile& input, std::uint64_t offset) {
    std::array<std::uint8_t, 8> raw{};
    return input.readAt(offset, raw) && fits(input.size(), offset + 8, *u32At(raw, 4));
}

// Steps from chunk header to chunk header through each "movi" list and collects the chunks of
// `stream`. It reads no frame data, so the cost grows with the number of chunks and not with their
// size.
Result<std::vector<SourceFrame>> fromMoviWalk(InputFile& input, const AviStructure& avi,
                                              std::uint32_t stream) {
    std::vector<SourceFrame> frames;
    for (const MoviList& movi : avi.moviLists) {
        // Skips the four bytes of the list type, to the first chunk header.
        std::uint64_t offset = movi.typeOffset + 4;
        while (offset + 8 <= movi.end) {
            // Tested before the header is parsed, so that a cut input ends the list quietly and
            // keeps the frames found so far. The break leaves this list only.
            if (movi.cut && !chunkIsWhole(input, offset)) break;  // the frame that the end cuts
            auto chunk = readChunkHeader(input, offset, movi.end);
            if (!chunk) return Failure{chunk.error()};
            if (chunk->id == FourCC("LIST")) {
                // Steps over the list's header and type, 8 + 4 bytes, and not over its content: a
                // list at 1000 continues at 1012.
                offset += 12;  // the chunks of a "rec " list follow in line
                continue;
            }
            // A chunk header does not tell key frames, hence false; keysFromContent() reports that
            // the data must be asked.
            if (isFrameOf(chunk->id, stream)) frames.push_back({offset, chunk->size, false});
            offset = chunk->next;
        }
    }
    return frames;
}

}  // namespace

Result<FrameTable> buildFrameTable(InputFile& input, const AviStructure& avi, std::uint32_t stream) {
    FrameTable table;
    // at() throws std::out_of_range for a stream number that the input does not have.
    const StreamEntry& entry = avi.headers.streams.at(stream);
    if (!entry.superIndex.empty()) {
        auto frames = fromOpenDml(input, entry.superIndex, stream);
        if (frames) {
            table.frames = std::move(*frames);
            table.source = FrameSource::OpenDmlIndex;
        } else {
            table.notes.push_back("ignoring the OpenDML index: " + frames.error());
        }
    }
    // idx1 covers only the first RIFF chunk; continuations need their own index or a walk.
    if (table.frames.empty() && avi.hasIdx1 && !avi.hasContinuations) {
        auto frames = fromIdx1(input, avi, stream);
        if (frames) {
            table.frames = std::move(*frames);
            table.source = FrameSource::Idx1;
        } else {
            table.notes.push_back("ignoring the idx1 index: " + frames.error());
        }
    }
    // An empty list means that no index was usable, since both index readers fail rather than
    // return an empty one.
    if (table.frames.empty()) {
        if (entry.superIndex.empty() && !avi.hasIdx1) {
            table.notes.push_back("the input has no index; reading the \"movi\" list chunk by chunk");
        }
        auto frames = fromMoviWalk(input, avi, stream);
        if (!frames) return Failure{frames.error()};
        table.frames = std::move(*frames);
        table.source = FrameSource::MoviWalk;
    }
    // The source is settled by now, so dropped entries do not lead to another source being tried.
    // The drop comes before the marking, so that the key frame flag goes to a frame that stays.
    table.framesPastEnd = dropFramesPastEnd(table.frames, input.size());
    markFirstAsKeyFrame(table.frames);
    return table;
}

}  // namespace zevr::mux
