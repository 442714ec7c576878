#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zevr/writer/byte_sink.h"
#include "zevr/writer/four_cc.h"
#include "zevr/writer/write_status.h"

namespace zevr::writer {

struct StreamDescription {
    std::uint32_t microSecPerFrame = 66666;
    std::uint32_t width = 320;
    std::uint32_t height = 240;
    std::uint8_t versionMajor = 1;
    std::uint8_t versionMinor = 0;
    std::uint32_t prerollMs = 0;
    std::uint32_t maxBytesPerSec = 0;
    // Used only to make the stream chunks below when they are left empty.
    FourCC compression = "MJPG";
    std::vector<std::uint8_t> streamHeader;  // "strh" body; its dwLength and buffer size are set on finish
    std::vector<std::uint8_t> streamFormat;  // "strf" body
};

// Writes a recording to a sink frame by frame. Only the index entries are kept
// in memory; the header region is written first with provisional counts and
// patched by finish(). Nothing throws: every refusal comes back as a status,
// after which the writer refuses everything else with the same status.
class RecordingWriter {
public:
    explicit RecordingWriter(ByteSink& sink) : sink_(sink) {}

    WriteStatus begin(const StreamDescription& description);
    // chunkId must be "00dc" (compressed) or "00db" (uncompressed).
    WriteStatus addFrame(FourCC chunkId, std::span<const std::uint8_t> data, bool keyFrame);
    WriteStatus finish();

    std::uint32_t frameCount() const { return frameCount_; }
    std::uint32_t keyFrameCount() const { return keyFrameCount_; }
    // Bytes appended so far; after finish(), the file's length.
    std::uint64_t bytesWritten() const { return position_; }

    // Refusals that do not depend on the writer's state, for callers that want
    // to check before they start.
    static WriteStatus checkDescription(const StreamDescription& description);
    static WriteStatus checkFrameLength(std::uint64_t length);

private:
    enum class Phase { Idle, Writing, Finished, Failed };

    WriteStatus fail(WriteStatus status);
    bool append(std::span<const std::uint8_t> bytes);

    ByteSink& sink_;
    Phase phase_ = Phase::Idle;
    WriteStatus failure_;
    std::vector<std::uint8_t> index_;
    std::uint64_t position_ = 0;
    std::uint32_t frameCount_ = 0;
    std::uint32_t keyFrameCount_ = 0;
    std::uint32_t largestFrame_ = 0;
    bool patchStreamCounts_ = false;
};

}  // namespace zevr::writer
