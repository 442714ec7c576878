/*
 * Builds the two recordings once and hands out references to them, each with the plan, chunk
 * offsets and frame period that checkFrame compares played frames against.
 */
#include "fuzz/host_recordings.h"

namespace zevr::fuzz {

namespace {

writer::RecordingPlan mixedPlan() {
    writer::RecordingPlan plan;
    const std::uint32_t lengths[] = {490, 1, 0, 491, 1000, 0, 0, 489, 2, 980, 100, 0, 7};
    // Drops the frames a new plan starts with, so frame numbers match indexes into lengths.
    plan.frames.clear();
    for (std::size_t k = 0; k < std::size(lengths); ++k) {
        writer::FramePlan frame;
        frame.length = lengths[k];
        frame.keyFrame = k % 4 == 0;
        frame.chunkId = k % 3 == 1 ? writer::FourCC("00db") : writer::FourCC("00dc");
        plan.frames.push_back(frame);
    }
    return plan;
}

writer::RecordingPlan defaultPlan() {
    writer::RecordingPlan plan;
    plan.prerollMs = 1000;
    return plan;
}

HostRecording make(writer::RecordingPlan plan) {
    HostRecording recording;
    recording.bytes = writer::buildRecording(plan);
    recording.chunkOffsets = writer::frameChunkOffsets(plan);
    // Whole milliseconds, rounded down: 66,667 microseconds would give 66.
    recording.framePeriod = plan.microSecPerFrame / 1000;
    // Moved last, since the steps above still read the plan.
    recording.plan = std::move(plan);
    return recording;
}

}  // namespace

const HostRecording& hostRecording(std::size_t which) {
    // Made on the first call and kept until exit, so HostProgram can hold the reference.
    static const HostRecording recordings[kHostRecordingCount] = {make(mixedPlan()), make(defaultPlan())};
    return recordings[which % kHostRecordingCount];
}

}  // namespace zevr::fuzz
