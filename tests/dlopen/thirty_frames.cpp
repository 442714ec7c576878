#include "thirty_frames.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/frame_assembler.h"

namespace zevr::test {

using EventKind = host::FormatResponse::EventKind;

writer::RecordingPlan thirtyFrames() {
    writer::RecordingPlan plan;
    plan.frames = writer::makeFrames(30, 0, 10);
    for (std::size_t k = 0; k < plan.frames.size(); ++k) {
        plan.frames[k].length = static_cast<std::uint32_t>(90 + 41 * k);
        plan.frames[k].chunkId = k % 3 == 0 ? "00db" : "00dc";
    }
    return plan;
}

namespace {

std::vector<std::uint8_t> travellingBytes(const writer::RecordingPlan& plan, std::size_t k) {
    std::vector<std::uint8_t> bytes = writer::frameData(plan.frames[k], k);
    if (bytes.size() % 2 != 0) {
        bytes.push_back(0);  // the pad byte travels with the frame
    }
    return bytes;
}

}  // namespace

void expectFrames(const std::deque<host::FormatResponse::Event>& events, std::size_t from,
                  const writer::RecordingPlan& plan, std::uint32_t first) {
    host::FrameAssembler assembler;
    std::vector<host::AssembledFrame> frames;
    for (std::size_t i = from; i < events.size(); ++i) {
        if (events[i].kind == EventKind::PacketReady) {
            if (auto frame = assembler.add(events[i].payload, events[i].time)) {
                frames.push_back(std::move(*frame));
            }
        }
    }
    assembler.finish();
    EXPECT_EQ(assembler.describe(), "");
    ASSERT_EQ(frames.size(), plan.frames.size() - first);
    for (std::uint32_t i = 0; i < frames.size(); ++i) {
        const std::uint32_t k = first + i;
        EXPECT_EQ(frames[i].frameNumber, k);
        EXPECT_EQ(frames[i].time, k * kPeriod);
        EXPECT_EQ(frames[i].uncompressed, plan.frames[k].chunkId == writer::FourCC("00db"));
        EXPECT_EQ(frames[i].bytes, travellingBytes(plan, k)) << "frame " << k;
    }
}

}  // namespace zevr::test
