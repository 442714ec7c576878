/*
 * Assembles a whole recording in memory from a plan, whose overrides can make the written fields
 * disagree with the real content. buildRecording() takes each frame's bytes from frameData(),
 * collects chunks and index entries side by side, then sizes the header region and puts it in
 * front. frameChunkOffsets() works out the same chunk positions without building anything, so the
 * two must agree on padding and on the first frame's offset.
 */
#include "zevr/writer/recording_builder.h"

#include <stdexcept>

#include "little_endian.h"
#include "zevr/writer/header_region.h"
#include "zevr/writer/layout.h"

namespace zevr::writer {

using detail::appendFourCC;
using detail::appendU32;

// Frame 0 is a key frame even when keyInterval is 0, which turns the repeats off and must not
// reach the modulo.
std::vector<FramePlan> makeFrames(std::size_t count, std::uint32_t length, std::size_t keyInterval) {
    std::vector<FramePlan> frames(count);
    for (std::size_t k = 0; k < count; ++k) {
        frames[k].length = length;
        frames[k].keyFrame = k == 0 || (keyInterval != 0 && k % keyInterval == 0);
    }
    return frames;
}

std::vector<FramePlan> RecordingPlan::defaultFrames() {
    // Key frames are 0 and 8. Lengths run 100, 137, 174 up to 655, alternating even and odd, so
    // both padded and unpadded chunks occur.
    std::vector<FramePlan> frames = makeFrames(16, 0, 8);
    for (std::size_t k = 0; k < frames.size(); ++k)
        frames[k].length = static_cast<std::uint32_t>(100 + 37 * k);
    return frames;
}

std::uint8_t generatedFrameByte(std::size_t frame, std::size_t i) {
    // Differs between neighbouring bytes and between frames, so that a shifted
    // or swapped frame never compares equal.
    return static_cast<std::uint8_t>(i * 131 + (i >> 8) * 7 + frame * 29 + 1);
}

std::vector<std::uint8_t> frameData(const FramePlan& frame, std::size_t frameNumber) {
    // A length that is set wins over data, even when it is 0.
    if (!frame.length) return frame.data;
    std::vector<std::uint8_t> data(*frame.length);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = generatedFrameByte(frameNumber, i);
    return data;
}

std::vector<std::uint32_t> frameChunkOffsets(const RecordingPlan& plan) {
    std::vector<std::uint32_t> offsets;
    std::uint64_t position = layout::kFirstFrameOffset;
    for (const FramePlan& frame : plan.frames) {
        // The default frames give 2048, then 2048 + 8 + 100 = 2156, then 2156 + 8 + 138 = 2302.
        offsets.push_back(static_cast<std::uint32_t>(position));
        position += layout::chunkFootprint(frame.length ? *frame.length : frame.data.size());
    }
    return offsets;
}

std::vector<std::uint8_t> buildRecording(const RecordingPlan& plan) {
    const auto frameCount = static_cast<std::uint32_t>(plan.frames.size());
    HeaderRegionFields fields;
    fields.main.microSecPerFrame = plan.microSecPerFrame;
    fields.main.totalFrames = plan.totalFramesOverride.value_or(frameCount);
    fields.main.width = plan.width;
    fields.main.height = plan.height;
    fields.main.signature = plan.signature;
    fields.main.versionMajor = plan.versionMajor;
    fields.main.versionMinor = plan.versionMinor;
    fields.main.reservedByte78 = plan.reservedByte78;
    fields.main.reservedByte79 = plan.reservedByte79;
    fields.main.prerollMs = plan.prerollMs;
    fields.streamHeader = plan.streamHeader.value_or(
        makeVideoStreamHeader("MJPG", plan.microSecPerFrame, frameCount, plan.width, plan.height));
    fields.streamFormat = plan.streamFormat.value_or(makeBitmapInfoHeader("MJPG", plan.width, plan.height));

    // Frames and index first; the header region, which carries their sizes, goes in front.
    std::vector<std::uint8_t> body;
    std::vector<std::uint8_t> index;
    // Asking for fewer entries leaves the last frames unindexed; asking for more is capped.
    const std::size_t entriesWritten =
        std::min(plan.indexEntryCount.value_or(plan.frames.size()), plan.frames.size());
    for (std::size_t k = 0; k < plan.frames.size(); ++k) {
        const FramePlan& frame = plan.frames[k];
        const std::vector<std::uint8_t> data = frameData(frame, k);
        const auto length = static_cast<std::uint32_t>(data.size());
        const auto chunkOffset = static_cast<std::uint32_t>(layout::kFirstFrameOffset + body.size());

        appendFourCC(body, frame.chunkId);
        // An override changes the field alone; padding and later offsets follow the real length.
        appendU32(body, frame.chunkSizeOverride.value_or(length));
        body.insert(body.end(), data.begin(), data.end());
        if (length % 2 != 0) body.push_back(0);

        if (k < entriesWritten) {
            appendFourCC(index, frame.indexChunkId.value_or(frame.chunkId));
            appendU32(index, frame.indexFlags.value_or(frame.keyFrame ? layout::kKeyFrameFlag : 0));
            // Counted from the "movi" type at 2044, so the first frame gets 2048 - 2044 = 4.
            appendU32(index, frame.indexOffset.value_or(chunkOffset - layout::kIndexOrigin));
            appendU32(index, frame.indexLength.value_or(length));
        }
    }
    body.insert(body.end(), plan.moviTrailer.begin(), plan.moviTrailer.end());
    // Taken before the index is appended, so it covers the type's 4 bytes, the chunks and
    // moviTrailer.
    fields.moviSize = plan.moviSizeOverride.value_or(static_cast<std::uint32_t>(4 + body.size()));

    appendFourCC(body, plan.indexId);
    appendU32(body, plan.indexSizeOverride.value_or(static_cast<std::uint32_t>(index.size())));
    body.insert(body.end(), index.begin(), index.end());
    body.insert(body.end(), plan.trailer.begin(), plan.trailer.end());

    const std::uint64_t fileLength = layout::kHeaderRegionSize + body.size();
    // The RIFF size leaves out its own id and size field. One 100-byte frame with its entry makes
    // 2048 + 108 + 24 = 2180 bytes, so 2172.
    fields.riffSize = plan.riffSizeOverride.value_or(static_cast<std::uint32_t>(fileLength - 8));
    auto region = encodeHeaderRegion(fields);
    if (!region) throw std::invalid_argument("stream chunks do not fit in front of the movi list");

    std::vector<std::uint8_t> file = std::move(*region);
    file.insert(file.end(), body.begin(), body.end());
    // Cutting comes last, so the computed sizes still describe the full file.
    if (plan.truncateAt && *plan.truncateAt < file.size()) file.resize(*plan.truncateAt);
    return file;
}

}  // namespace zevr::writer
