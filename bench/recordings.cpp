/*
 * Builds a whole recording in a byte vector by running the writer's begin, addFrame and finish in
 * that order, and works out how many frames fill a wanted size. The first status that is not ok
 * stops the writing and ends in an exception, so a caller never receives a partial recording.
 */
#include "recordings.h"

#include <algorithm>
#include <stdexcept>

#include "zevr/writer/byte_sink.h"
#include "zevr/writer/recording_writer.h"

namespace zevr::bench {

std::vector<std::uint8_t> makeRecording(std::uint32_t frameCount, std::uint32_t frameLength,
                                        std::uint32_t keyInterval) {
    std::vector<std::uint8_t> bytes;
    // Room for the whole recording up front, to spare regrowth: 30,000 frames of 490 bytes reserve
    // 15,452,056 bytes.
    bytes.reserve(2048 + std::size_t{frameCount} * (frameLength + 9) + std::size_t{frameCount} * 16 + 8);
    writer::VectorSink sink(bytes);
    writer::RecordingWriter recording(sink);

    writer::StreamDescription description;
    description.microSecPerFrame = kMicroSecPerFrame;
    description.width = 640;
    description.height = 480;
    writer::WriteStatus status = recording.begin(description);

    // The content is opaque to the reader; one pattern serves every frame.
    std::vector<std::uint8_t> frame(frameLength);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint8_t>(i * 131u + 7u);
    }
    for (std::uint32_t k = 0; k < frameCount && status.ok(); ++k) {
        // An interval of 0 skips the division and leaves frame 0 as the only key frame.
        const bool key = keyInterval != 0 && k % keyInterval == 0;
        status = recording.addFrame("00dc", frame, key || k == 0);
    }
    if (status.ok()) {
        status = recording.finish();
    }
    if (!status.ok()) {
        throw std::runtime_error("recording not written: " + status.message);
    }
    return bytes;
}

std::uint32_t framesFor(std::uint64_t totalBytes, std::uint32_t frameLength, std::uint32_t minimumFrames) {
    // For 64 MiB and 490-byte frames, 67,108,864 / 498 gives 134,756. The sum is 64-bit, so a
    // large frameLength cannot wrap it.
    const std::uint64_t frames = totalBytes / (std::uint64_t{frameLength} + 8);
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(frames, minimumFrames));
}

}  // namespace zevr::bench
