/*
 * Feeds hand-built fragments to FrameAssembler and checks both its results: the joined frame,
 * which add returns with the last fragment, and the list of violations. State carries over from
 * one add to the next, so the order of packets is part of each test. finish comes last, because a
 * frame left open counts as a violation only once the input has ended.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/frame_assembler.h"

namespace zevr::host {
namespace {

// Puts the fields the tests vary most in front and defaults the rest to values the assembler
// accepts. frameBytes is a length without the ten header bytes, so 490 gives the largest allowed
// payload, 500 bytes.
std::vector<std::uint8_t> fragment(std::uint16_t count, std::uint16_t number, std::uint32_t frame,
                                   std::size_t frameBytes, std::uint8_t fill = 0x5A, std::uint8_t marker = 1,
                                   std::uint8_t uncompressed = 0) {
    return fragmentPayload(marker, uncompressed, count, number, frame, frameBytes, fill);
}

TEST(FrameAssembler, ReassemblesFramesFromTheirFragments) {
    FrameAssembler assembler;
    // The two fill values mark the seam: 490 bytes of 0x11 fill indexes 0 to 489, and the two
    // bytes of 0x22 start at 490.
    EXPECT_FALSE(assembler.add(fragment(2, 0, 7, 490, 0x11, 1, 1), 462).has_value());
    EXPECT_TRUE(assembler.inFrame());
    auto frame = assembler.add(fragment(2, 1, 7, 2, 0x22, 1, 1), 462);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->frameNumber, 7u);
    EXPECT_EQ(frame->time, 462u);
    EXPECT_TRUE(frame->uncompressed);
    ASSERT_EQ(frame->bytes.size(), 492u);
    EXPECT_EQ(frame->bytes[489], 0x11);
    EXPECT_EQ(frame->bytes[490], 0x22);
    // With a count of 1, fragment 0 is also the last, so a single add returns the frame.
    auto single = assembler.add(fragment(1, 0, 8, 12), 528);
    ASSERT_TRUE(single.has_value());
    assembler.finish();
    EXPECT_TRUE(assembler.clean()) << assembler.describe();
    EXPECT_EQ(assembler.framesCompleted(), 2u);
}

TEST(FrameAssembler, ReportsEachBrokenRule) {
    struct Packet {
        std::vector<std::uint8_t> payload;
        std::uint32_t time;
    };
    struct Case {
        const char* name;
        std::vector<Packet> packets;
        Violation expected;
        // Zero-based index of the packet at fault. A violation raised by finish has no packet of
        // its own and carries the number already added, hence 1 for the last case.
        std::size_t atPacket;
    };
    const Case cases[] = {
        {"too short", {{std::vector<std::uint8_t>(9, 1), 0}}, Violation::TooShort, 0},
        {"too long", {{fragment(1, 0, 0, 491), 0}}, Violation::TooLong, 0},
        {"marker", {{fragment(1, 0, 0, 5, 0, 2), 0}}, Violation::BadMarker, 0},
        {"uncompressed flag", {{fragment(1, 0, 0, 5, 0, 1, 2), 0}}, Violation::BadUncompressedFlag, 0},
        {"zero count", {{fragment(0, 0, 0, 5), 0}}, Violation::ZeroFragmentCount, 0},
        {"no frame bytes", {{fragment(1, 0, 0, 0), 0}}, Violation::NoFrameBytes, 0},
        {"starts past 0", {{fragment(2, 1, 0, 5), 0}}, Violation::NumberOutOfOrder, 0},
        {"skips a number",
         {{fragment(3, 0, 0, 490), 0}, {fragment(3, 2, 0, 5), 0}},
         Violation::NumberOutOfOrder,
         1},
        {"frame number",
         {{fragment(2, 0, 4, 490), 0}, {fragment(2, 1, 5, 5), 0}},
         Violation::FrameNumberChanged,
         1},
        {"time", {{fragment(2, 0, 4, 490), 66}, {fragment(2, 1, 4, 5), 132}}, Violation::TimeChanged, 1},
        {"count", {{fragment(2, 0, 4, 490), 0}, {fragment(3, 1, 4, 490), 0}}, Violation::CountChanged, 1},
        {"uncompressed",
         {{fragment(2, 0, 4, 490, 0, 1, 1), 0}, {fragment(2, 1, 4, 5, 0, 1, 0), 0}},
         Violation::UncompressedChanged,
         1},
        {"short inner", {{fragment(2, 0, 4, 489), 0}}, Violation::ShortInnerFragment, 0},
        {"new frame early",
         {{fragment(2, 0, 4, 490), 0}, {fragment(1, 0, 5, 5), 66}},
         Violation::NewFrameBeforeComplete,
         1},
        {"incomplete at end", {{fragment(2, 0, 4, 490), 0}}, Violation::IncompleteAtEnd, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameAssembler assembler;
        for (const auto& packet : c.packets) {
            assembler.add(packet.payload, packet.time);
        }
        assembler.finish();
        // Exactly one: after a broken rule the open frame is dropped, so finish does not report it
        // again as incomplete.
        ASSERT_EQ(assembler.violations().size(), 1u) << assembler.describe();
        EXPECT_EQ(assembler.violations()[0].violation, c.expected) << assembler.describe();
        EXPECT_EQ(assembler.violations()[0].packet, c.atPacket);
    }
}

TEST(FrameAssembler, RecoversAtTheNextFrameStart) {
    FrameAssembler assembler;
    assembler.add(fragment(2, 0, 1, 490), 0);
    assembler.add(fragment(2, 0, 2, 490), 66);  // frame 1 never completed
    // The packet that exposed the unfinished frame 1 was also kept as the start of frame 2, so
    // this fragment completes it.
    auto frame = assembler.add(fragment(2, 1, 2, 3), 66);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->frameNumber, 2u);
    EXPECT_EQ(assembler.violations().size(), 1u);
}

}  // namespace
}  // namespace zevr::host
