// Frame chunks cut into fragments: the read each frame costs, the packets it
// gives, the fragment headers and the bytes they carry.
#include <gtest/gtest.h>

#include "playback_checks.h"

namespace zevr::test {
namespace {

struct ChunkCase {
    std::uint32_t chunkLength;
    writer::FourCC chunkId;
    std::uint8_t uncompressed;
    std::uint32_t read;
    std::uint32_t payload;
    std::vector<std::size_t> packetSizes;
};

// Odd lengths carry their pad byte as the frame's last byte.
const ChunkCase kChunkCases[] = {
    {1, "00dc", 0, 10, 2, {12}},
    {489, "00db", 1, 498, 490, {500}},
    {490, "00dc", 0, 498, 490, {500}},
    {491, "00db", 1, 500, 492, {500, 12}},
    {1000, "00dc", 0, 1008, 1000, {500, 500, 30}},
    {1000, "00db", 1, 1008, 1000, {500, 500, 30}},
};

writer::RecordingPlan chunkCaseRecording() {
    writer::RecordingPlan plan;
    plan.frames = writer::makeFrames(std::size(kChunkCases), 0);
    for (std::size_t k = 0; k < std::size(kChunkCases); ++k) {
        plan.frames[k].length = kChunkCases[k].chunkLength;
        plan.frames[k].chunkId = kChunkCases[k].chunkId;
    }
    return plan;
}

TEST(Fragments, EveryChunkLengthGivesItsReadPacketsAndFragmentHeaders) {
    const writer::RecordingPlan plan = chunkCaseRecording();
    for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
        SCOPED_TRACE(mode == Mode::Immediate ? "immediate" : "deferred");
        ComponentUnderTest c(plan, {.mode = mode});
        c.openWithHeaders();
        const std::size_t firstFrameCall = c.host.file().calls().size();
        const auto packets = c.playToEnd();

        // One read per frame, sized by the index entry, and no seek between.
        std::vector<FileCall> expectedCalls;
        for (const ChunkCase& chunk : kChunkCases) {
            expectedCalls.push_back(readCall(chunk.read));
        }
        EXPECT_EQ(callsFrom(c.host.file(), firstFrameCall), expectedCalls) << c.host.file().describeCalls();

        std::size_t next = 0;
        for (std::size_t k = 0; k < std::size(kChunkCases); ++k) {
            const ChunkCase& chunk = kChunkCases[k];
            SCOPED_TRACE("dwChunkLength " + std::to_string(chunk.chunkLength));
            const std::size_t count = chunk.packetSizes.size();
            ASSERT_LE(next + count, packets.size());
            std::vector<std::uint8_t> carried;
            for (std::size_t i = 0; i < count; ++i) {
                const Event& packet = *packets[next + i];
                EXPECT_EQ(packet.status, rma::PNR_OK);
                EXPECT_EQ(packet.stream, 0u);
                EXPECT_EQ(packet.asmFlags, 1u);
                EXPECT_EQ(packet.asmRule, 0u);
                ASSERT_EQ(packet.payload.size(), chunk.packetSizes[i]);
                // The count stands before the number.
                EXPECT_EQ(packet.payload[2], count);
                EXPECT_EQ(packet.payload[4], i);
                const host::DecodedFragment decoded = host::decodeFragment(packet.payload);
                ASSERT_TRUE(decoded.ok());
                EXPECT_EQ(decoded.fragment.marker, 1u);
                EXPECT_EQ(decoded.fragment.uncompressed, chunk.uncompressed);
                EXPECT_EQ(decoded.fragment.fragmentCount, count);
                EXPECT_EQ(decoded.fragment.fragmentNumber, i);
                EXPECT_EQ(decoded.fragment.frameNumber, k);
                carried.insert(carried.end(), decoded.fragment.frameBytes.begin(),
                               decoded.fragment.frameBytes.end());
            }
            EXPECT_EQ(carried.size(), chunk.payload);
            EXPECT_EQ(carried, travellingBytes(plan, k));
            if (chunk.chunkLength % 2 != 0) {
                ASSERT_FALSE(carried.empty());
                EXPECT_EQ(carried.back(), 0u) << "the pad byte ends the last fragment";
            }
            next += count;
        }
        EXPECT_EQ(next, packets.size());

        const Reassembly played = reassemble(packets);
        EXPECT_EQ(played.violations, "");
        ASSERT_EQ(played.frames.size(), std::size(kChunkCases));
        for (std::size_t k = 0; k < played.frames.size(); ++k) {
            EXPECT_EQ(played.frames[k].frameNumber, k);
            EXPECT_EQ(played.frames[k].uncompressed, kChunkCases[k].uncompressed == 1);
            EXPECT_EQ(played.frames[k].bytes, travellingBytes(plan, k)) << "frame " << k;
        }
        ASSERT_FALSE(c.events().empty());
        EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(Fragments, EachFrameAfterAnOddChunkIsReadAtItsOwnChunkHeader) {
    const writer::RecordingPlan plan = recordingWithLengths({1, 3, 489, 491, 7, 2});
    const std::vector<std::uint32_t> offsets = writer::frameChunkOffsets(plan);
    ComponentUnderTest c(plan, {.mode = Mode::Deferred});
    c.openWithHeaders();
    std::vector<const Event*> packets;
    for (std::size_t k = 0; k < plan.frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        // The previous chunk's read, pad byte included, left the file here.
        EXPECT_EQ(c.host.file().position(), offsets[k]);
        do {
            ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
            c.host.file().pumpAll();
            ASSERT_EQ(c.events().back().kind, EventKind::PacketReady);
            packets.push_back(&c.events().back());
        } while (c.holdsFrame());
        EXPECT_EQ(c.component->currentFrameNumber(), k + 1);
    }
    const Reassembly played = reassemble(packets);
    EXPECT_EQ(played.violations, "");
    ASSERT_EQ(played.frames.size(), plan.frames.size());
    for (std::size_t k = 0; k < played.frames.size(); ++k) {
        EXPECT_EQ(played.frames[k].bytes, travellingBytes(plan, k)) << "frame " << k;
    }
    EXPECT_EQ(c.finish(), "");
}

TEST(Fragments, ChunkSizeWordThatDisagreesWithTheIndexIsNotConsulted) {
    writer::RecordingPlan plan = recordingWithLengths({600, 301, 50});
    plan.frames[0].chunkSizeOverride = 100;
    plan.frames[1].chunkSizeOverride = 0xFFFFFFFFu;
    plan.frames[2].chunkSizeOverride = 0;
    ComponentUnderTest c(plan);
    c.openWithHeaders();
    const std::size_t firstFrameCall = c.host.file().calls().size();
    const auto packets = c.playToEnd();
    EXPECT_EQ(readCounts(c.host.file(), firstFrameCall), (std::vector<rma::UINT32>{608, 310, 58}));
    const Reassembly played = reassemble(packets);
    EXPECT_EQ(played.violations, "");
    ASSERT_EQ(played.frames.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(played.frames[k].bytes, travellingBytes(plan, k)) << "frame " << k;
    }
    EXPECT_TRUE(c.reports().empty());
    EXPECT_EQ(c.finish(), "");
}

// The frame chunk's read buffer is the fifth read: 88, 1960, 8 and the index
// body come first.
constexpr std::size_t kFirstFrameRead = 5;

TEST(Fragments, HeldFrameIsGivenBackWhenTheComponentGoesMidFrame) {
    const struct {
        const char* name;
        bool closeFirst;
    } cases[] = {{"last Release without Close", false}, {"Close, then the last Release", true}};
    for (const auto& [name, closeFirst] : cases) {
        SCOPED_TRACE(name);
        ComponentUnderTest c(recordingWithLengths({1000, 20}));
        c.openWithHeaders();
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        ASSERT_EQ(c.events().back().kind, EventKind::PacketReady);
        ASSERT_TRUE(c.holdsFrame());
        // Only the component holds the frame's buffer now.
        EXPECT_EQ(countOf(c.host.ledger(), readBufferLabel(kFirstFrameRead)), 1u);
        if (closeFirst) {
            EXPECT_EQ(c.format->Close(), rma::PNR_OK);
            EXPECT_FALSE(c.holdsFrame());
            EXPECT_EQ(countOf(c.host.ledger(), readBufferLabel(kFirstFrameRead)), 0u);
        }
        EXPECT_EQ(c.finish(), "");
    }
}

}  // namespace
}  // namespace zevr::test
