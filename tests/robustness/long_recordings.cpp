/*
 * Builds a recording in memory by handing runs of equal-length frames to the streaming writer one
 * at a time, and throws std::runtime_error at the first call the writer refuses.
 */
#include "long_recordings.h"

#include <stdexcept>

#include "zevr/writer/recording_writer.h"

namespace zevr::test {

std::vector<std::uint8_t> recordingOfRuns(const std::vector<FrameRun>& runs) {
    std::vector<std::uint8_t> bytes;
    writer::VectorSink sink(bytes);
    writer::RecordingWriter recording(sink);
    if (!recording.begin(writer::StreamDescription{}).ok()) {
        throw std::runtime_error("the writer refused the stream");
    }
    std::size_t frame = 0;
    std::vector<std::uint8_t> data;
    for (const FrameRun& run : runs) {
        for (std::size_t i = 0; i < run.count; ++i, ++frame) {
            // The frame number carries on from run to run, so the fill wraps: frame 257 is filled
            // with 1.
            data.assign(run.length, static_cast<std::uint8_t>(frame & 0xFF));
            if (!recording.addFrame("00dc", data, frame == 0).ok()) {
                throw std::runtime_error("the writer refused frame " + std::to_string(frame));
            }
        }
    }
    if (!recording.finish().ok()) {
        throw std::runtime_error("the writer could not finish");
    }
    return bytes;
}

}  // namespace zevr::test
