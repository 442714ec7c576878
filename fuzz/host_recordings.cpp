#include "fuzz/host_recordings.h"

namespace zevr::fuzz {

namespace {

writer::RecordingSpec mixedSpec() {
    writer::RecordingSpec spec;
    const std::uint32_t lengths[] = {490, 1, 0, 491, 1000, 0, 0, 489, 2, 980, 100, 0, 7};
    spec.frames.clear();
    for (std::size_t k = 0; k < std::size(lengths); ++k) {
        writer::FrameSpec frame;
        frame.length = lengths[k];
        frame.keyFrame = k % 4 == 0;
        frame.chunkId = k % 3 == 1 ? writer::FourCC("00db") : writer::FourCC("00dc");
        spec.frames.push_back(frame);
    }
    return spec;
}

writer::RecordingSpec defaultSpec() {
    writer::RecordingSpec spec;
    spec.prerollMs = 1000;
    return spec;
}

HostRecording make(writer::RecordingSpec spec) {
    HostRecording recording;
    recording.bytes = writer::buildRecording(spec);
    recording.chunkOffsets = writer::frameChunkOffsets(spec);
    recording.framePeriod = spec.microSecPerFrame / 1000;
    recording.spec = std::move(spec);
    return recording;
}

}  // namespace

const HostRecording& hostRecording(std::size_t which) {
    static const HostRecording recordings[kHostRecordingCount] = {make(mixedSpec()), make(defaultSpec())};
    return recordings[which % kHostRecordingCount];
}

}  // namespace zevr::fuzz
