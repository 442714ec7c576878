/*
 * Writes a one-stream AVI file front to back into a sink: a header region with provisional sizes,
 * one chunk per frame, then the index. Calls must run begin(), addFrame() for each frame,
 * finish(), and phase_ enforces that order. position_ follows the output length, while addFrame()
 * gathers the index entries and frame totals that finish() writes out and patches into the
 * headers. After a failure these three calls do nothing more and return the stored status.
 */
#include "zevr/writer/recording_writer.h"

#include <string>

#include "little_endian.h"
#include "zevr/writer/header_region.h"
#include "zevr/writer/layout.h"

namespace zevr::writer {

namespace {

// Bytes supplied by the caller win whole: they are used as given, and the other description fields
// do not alter them. streamFormatOf() works the same way.
std::vector<std::uint8_t> streamHeaderOf(const StreamDescription& description) {
    if (!description.streamHeader.empty()) return description.streamHeader;
    return makeVideoStreamHeader(description.compression, description.microSecPerFrame, 0, description.width,
                                 description.height);
}

std::vector<std::uint8_t> streamFormatOf(const StreamDescription& description) {
    if (!description.streamFormat.empty()) return description.streamFormat;
    return makeBitmapInfoHeader(description.compression, description.width, description.height);
}

// File length once the index for frameCount frames is written behind `end`.
std::uint64_t finishedLength(std::uint64_t end, std::uint64_t frameCount) {
    // The index costs one chunk header plus one entry per frame, so each added frame also uses up
    // space behind the frames.
    return end + layout::kChunkHeaderSize + frameCount * layout::kIndexEntrySize;
}

}  // namespace

WriteStatus RecordingWriter::checkDescription(const StreamDescription& description) {
    if (description.microSecPerFrame < layout::kMinMicroSecPerFrame) {
        return WriteStatus::failure(WriteError::FramePeriodTooShort,
                                    "frame period of " + std::to_string(description.microSecPerFrame) +
                                        " microseconds is under 1000");
    }
    // Header and format are built here only to be measured; begin() builds them again for writing.
    // A need that exactly reaches the "movi" list still passes.
    const std::uint64_t need =
        headerRegionNeed(streamHeaderOf(description).size(), streamFormatOf(description).size());
    if (need > layout::kMoviListOffset) {
        return WriteStatus::failure(
            WriteError::HeaderTooLarge,
            "stream headers need " + std::to_string(need) + " bytes but the header region ends at 2036");
    }
    return WriteStatus::success();
}

WriteStatus RecordingWriter::checkFrameLength(std::uint64_t length) {
    // The padded length is compared, so an odd frame counts with its pad byte.
    if (layout::padded(length) > layout::kMaxFramePayload) {
        return WriteStatus::failure(WriteError::FrameTooLarge,
                                    "frame of " + std::to_string(length) + " bytes is above 32112150 bytes");
    }
    return WriteStatus::success();
}

// Makes the failure permanent. Misuse counts too: a second finish() turns a finished writer into a
// failed one.
WriteStatus RecordingWriter::fail(WriteStatus status) {
    phase_ = Phase::Failed;
    failure_ = status;
    return status;
}

// position_ moves only when the sink took the bytes. Chunk offsets and final sizes are computed
// from it, so sequential output has to go through here; patches overwrite earlier bytes and leave
// it alone.
bool RecordingWriter::append(std::span<const std::uint8_t> bytes) {
    if (!sink_.append(bytes)) return false;
    position_ += bytes.size();
    return true;
}

WriteStatus RecordingWriter::begin(const StreamDescription& description) {
    if (phase_ == Phase::Failed) return failure_;
    if (phase_ != Phase::Idle) return fail({WriteError::WrongOrder, "begin called twice"});
    if (auto status = checkDescription(description); !status.ok()) return fail(status);

    HeaderRegionFields fields;
    fields.main.microSecPerFrame = description.microSecPerFrame;
    fields.main.maxBytesPerSec = description.maxBytesPerSec;
    fields.main.width = description.width;
    fields.main.height = description.height;
    fields.main.versionMajor = description.versionMajor;
    fields.main.versionMinor = description.versionMinor;
    fields.main.prerollMs = description.prerollMs;
    fields.streamHeader = streamHeaderOf(description);
    fields.streamFormat = streamFormatOf(description);
    // Sizes and counts are provisional until finish().
    fields.riffSize = layout::kHeaderRegionSize - 8;
    // Covers just the four-byte list type, as no frame has been written yet.
    fields.moviSize = 4;
    // A caller's stream header may be too short to hold the count fields. finish() then leaves
    // them out, since patching would overwrite whatever follows the header.
    patchStreamCounts_ = fields.streamHeader.size() >= layout::kStreamHeaderMinimumForCounts;

    const auto region = encodeHeaderRegion(fields);
    if (!region)
        return fail({WriteError::HeaderTooLarge, "stream headers do not fit in front of offset 2036"});
    if (!append(*region)) return fail({WriteError::SinkFailed, "could not write the header region"});
    phase_ = Phase::Writing;
    return WriteStatus::success();
}

WriteStatus RecordingWriter::addFrame(FourCC chunkId, std::span<const std::uint8_t> data, bool keyFrame) {
    if (phase_ == Phase::Failed) return failure_;
    if (phase_ != Phase::Writing) return fail({WriteError::WrongOrder, "frame written outside begin/finish"});
    if (chunkId != FourCC("00dc") && chunkId != FourCC("00db")) {
        return fail(
            {WriteError::BadChunkId, "frame chunk id \"" + chunkId.printable() + "\" is not 00dc or 00db"});
    }
    // frameCount_ still excludes this frame, so messages number frames from 0.
    const std::string frameName = "frame " + std::to_string(frameCount_);
    if (auto status = checkFrameLength(data.size()); !status.ok()) {
        return fail({status.error, frameName + ": " + status.message});
    }
    const std::uint64_t chunkStart = position_;
    const std::uint64_t chunkEnd = chunkStart + layout::chunkFootprint(data.size());
    // Counts this frame and the whole index before anything is written, so an accepted frame
    // always leaves room for finish(). This also keeps the 32-bit offsets and sizes below from
    // being truncated.
    if (finishedLength(chunkEnd, std::uint64_t{frameCount_} + 1) >= layout::kFileSizeLimit) {
        return fail({WriteError::OutputTooLarge, frameName + " would make the output reach 4 GiB"});
    }

    const auto length = static_cast<std::uint32_t>(data.size());
    std::array<std::uint8_t, 8> header{};
    detail::putFourCC(header, 0, chunkId);
    detail::putU32(header, 4, length);
    const std::uint8_t pad[1] = {0};
    // The length field holds the unpadded size, and the pad byte keeps the next chunk on an even
    // offset. A 5-byte frame stores 5 but advances position_ by 8 + 5 + 1 = 14. A failed append
    // skips the ones after it.
    const bool written = append(header) && append(data) && (length % 2 == 0 || append(pad));
    if (!written) return fail({WriteError::SinkFailed, "could not write " + frameName});

    std::array<std::uint8_t, layout::kIndexEntrySize> entry{};
    detail::putFourCC(entry, 0, chunkId);
    detail::putU32(entry, 4, keyFrame ? layout::kKeyFrameFlag : 0);
    // The offset points at the chunk's header, not its data, and counts from the same origin as
    // the "movi" size in finish().
    detail::putU32(entry, 8, static_cast<std::uint32_t>(chunkStart - layout::kIndexOrigin));
    detail::putU32(entry, 12, length);
    // Entries stay in memory until finish(), and are added only once the chunk is written, so the
    // index lists no partial frame.
    index_.insert(index_.end(), entry.begin(), entry.end());

    ++frameCount_;
    if (keyFrame) ++keyFrameCount_;
    if (length > largestFrame_) largestFrame_ = length;
    return WriteStatus::success();
}

WriteStatus RecordingWriter::finish() {
    if (phase_ == Phase::Failed) return failure_;
    if (phase_ != Phase::Writing) return fail({WriteError::WrongOrder, "finish without begin, or twice"});

    // Must be taken before the index is appended, because append() moves position_ and the index
    // lies outside the "movi" list.
    const auto moviSize = static_cast<std::uint32_t>(position_ - layout::kIndexOrigin);
    std::array<std::uint8_t, 8> indexHeader{};
    detail::putFourCC(indexHeader, 0, "idx1");
    detail::putU32(indexHeader, 4, static_cast<std::uint32_t>(index_.size()));
    if (!append(indexHeader) || !append(index_))
        return fail({WriteError::SinkFailed, "could not write the index"});

    // Rounded up like the chunks themselves: a largest frame of 5 bytes gives 6.
    const auto suggestedBuffer = static_cast<std::uint32_t>(layout::padded(largestFrame_));
    // The RIFF size is read after the index went out, so it includes the index; the 8 bytes of the
    // RIFF id and size field are not counted.
    bool patched = sink_.patch(4, detail::u32Bytes(static_cast<std::uint32_t>(position_ - 8))) &&
                   sink_.patch(layout::kMoviSizeOffset, detail::u32Bytes(moviSize)) &&
                   sink_.patch(layout::kTotalFramesOffset, detail::u32Bytes(frameCount_)) &&
                   sink_.patch(layout::kSuggestedBufferSizeOffset, detail::u32Bytes(suggestedBuffer));
    if (patched && patchStreamCounts_) {
        patched = sink_.patch(layout::kStreamHeaderOffset + layout::kStreamLengthField,
                              detail::u32Bytes(frameCount_)) &&
                  sink_.patch(layout::kStreamHeaderOffset + layout::kStreamSuggestedBufferField,
                              detail::u32Bytes(suggestedBuffer));
    }
    if (!patched) return fail({WriteError::SinkFailed, "could not update the header sizes"});
    // clear() alone would keep the capacity, which grows with the frame count.
    index_.clear();
    index_.shrink_to_fit();
    phase_ = Phase::Finished;
    return WriteStatus::success();
}

}  // namespace zevr::writer
