// The fragment checker takes two short cuts: a fragment that
// continues its frame is recognised by comparing its whole header with the
// one it must carry, and a frame's first fragment is tested in place. Both
// must decide exactly as the full tests do, which add() with a decoded
// fragment always takes. Streams of well-formed frames with faults mixed in
// are fed to two checkers, one through each door; they must agree on every
// frame and every fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/fragment_checker.h"
#include "host/fragment_reader.h"

namespace zevr::test {
namespace {

using host::FragmentChecker;
using host::FragmentFault;
using host::FrameView;

struct Packet {
    std::vector<std::uint8_t> payload;
    std::uint32_t time = 0;
};

std::vector<std::uint8_t> fragmentOf(std::uint32_t frame, bool uncompressed, std::uint16_t count,
                                     std::uint16_t number, std::size_t bytes, std::uint8_t fill) {
    return host::fragmentPayload(1, uncompressed ? 1 : 0, count, number, frame, bytes, fill, 1);
}

// Frames of 1 to 2,000 bytes cut into fragments as the module cuts them;
// then, packet by packet, now and then one of the faults a broken module
// could make.
std::vector<Packet> streamWithFaults(std::mt19937& random, unsigned frames) {
    std::vector<Packet> packets;
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const std::size_t length = 1 + random() % 2000;
        const auto count = static_cast<std::uint16_t>((length + 489) / 490);
        const bool uncompressed = random() % 4 == 0;
        for (std::uint16_t number = 0; number < count; ++number) {
            const std::size_t bytes = number + 1 == count ? length - 490u * number : 490u;
            packets.push_back({fragmentOf(frame, uncompressed, count, number, bytes,
                                          static_cast<std::uint8_t>(frame * 7 + number)),
                               frame * 66});
        }
    }
    std::vector<Packet> faulty;
    for (const Packet& packet : packets) {
        Packet p = packet;
        switch (random() % 40) {
            case 0: p.payload[random() % 10] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
            case 1: p.time += 1; break;
            case 2: continue;                    // lost
            case 3: faulty.push_back(p); break;  // sent twice
            case 4: p.payload.resize(random() % 11); break;
            case 5: p.payload.resize(501, 0xAB); break;
            case 6: p.payload.resize(10); break;  // no frame bytes
            case 7:
                if (p.payload.size() > 11) {
                    p.payload.pop_back();  // an inner fragment one byte short
                }
                break;
            default: break;
        }
        faulty.push_back(std::move(p));
    }
    return faulty;
}

struct Outcome {
    std::vector<std::string> events;  // frames and faults, in the order they came
};

// With `withBytes`, the frame's bytes too.
std::string describeFrame(const FrameView& frame, bool withBytes = true) {
    std::string text = "frame " + std::to_string(frame.frameNumber) + " at " + std::to_string(frame.time) +
                       (frame.uncompressed ? " uncompressed" : "") + " of " +
                       std::to_string(frame.fragmentCount) + ", " + std::to_string(frame.size) + " bytes";
    if (withBytes) {
        text += ":";
        for (std::uint8_t byte : frame.bytes) {
            text += std::to_string(byte) + ",";
        }
    }
    return text;
}

template <class Feed>
Outcome run(const std::vector<Packet>& packets, Feed feed, bool wantFrames = true) {
    Outcome outcome;
    FragmentChecker checker(
        [&](const FragmentFault& fault) {
            outcome.events.push_back("fault " + std::string(host::violationName(fault.violation)) +
                                     " at packet " + std::to_string(fault.packet) + ": " + fault.detail);
        },
        wantFrames);
    for (const Packet& packet : packets) {
        if (const FrameView* frame = feed(checker, packet)) {
            if (!wantFrames) {
                EXPECT_TRUE(frame->bytes.empty());
            }
            outcome.events.push_back(describeFrame(*frame, wantFrames));
        }
    }
    checker.finish();
    return outcome;
}

Outcome runDirect(const std::vector<Packet>& packets, bool wantFrames) {
    return run(
        packets,
        [](FragmentChecker& checker, const Packet& packet) {
            return checker.add(packet.payload, packet.time);
        },
        wantFrames);
}

// The same outcome without the frames' bytes.
Outcome withoutBytes(const Outcome& outcome) {
    Outcome stripped;
    for (const std::string& event : outcome.events) {
        stripped.events.push_back(event.starts_with("frame") ? event.substr(0, event.find(':')) : event);
    }
    return stripped;
}

TEST(FragmentChecker, ShortCutsDecideAsTheFullTestsDo) {
    std::mt19937 random(20261231);
    std::size_t frames = 0;
    std::size_t faults = 0;
    for (int stream = 0; stream < 400; ++stream) {
        const std::vector<Packet> packets = streamWithFaults(random, 1 + random() % 12);
        const Outcome direct = run(packets, [](FragmentChecker& checker, const Packet& packet) {
            return checker.add(packet.payload, packet.time);
        });
        const Outcome decoded = run(packets, [](FragmentChecker& checker, const Packet& packet) {
            return checker.add(host::decodeFragment(packet.payload), packet.payload.size(), packet.time);
        });
        ASSERT_EQ(direct.events, decoded.events) << "stream " << stream;
        for (const std::string& event : direct.events) {
            (event.starts_with("fault") ? faults : frames) += 1;
        }
    }
    // Both kinds of outcome were met often, so the comparison meant something.
    EXPECT_GT(frames, 1000u);
    EXPECT_GT(faults, 500u);
}

// A checker that copies no frame byte decides every fragment as one that
// reassembles the frames, and tells each frame's size all the same.
TEST(FragmentChecker, WithoutFramesChecksEveryFragmentAlike) {
    std::mt19937 random(4711);
    std::size_t frames = 0;
    std::size_t faults = 0;
    for (int stream = 0; stream < 200; ++stream) {
        const std::vector<Packet> packets = streamWithFaults(random, 1 + random() % 12);
        const Outcome full = runDirect(packets, true);
        const Outcome sizesOnly = runDirect(packets, false);
        ASSERT_EQ(sizesOnly.events, withoutBytes(full).events) << "stream " << stream;
        for (const std::string& event : full.events) {
            (event.starts_with("fault") ? faults : frames) += 1;
        }
    }
    EXPECT_GT(frames, 500u);
    EXPECT_GT(faults, 250u);
}

// The faults the short cuts must not let through, one fragment each, after
// fragment 0 of a frame of three.
TEST(FragmentChecker, ContinuingFragmentThatBreaksTheFrameIsAFault) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> second;
        std::uint32_t time;
        host::Violation expected;
    };
    const std::vector<Case> cases = {
        {"number skipped", fragmentOf(5, false, 3, 2, 490, 0), 330, host::Violation::NumberOutOfOrder},
        {"other frame", fragmentOf(6, false, 3, 1, 490, 0), 330, host::Violation::FrameNumberChanged},
        {"other time", fragmentOf(5, false, 3, 1, 490, 0), 396, host::Violation::TimeChanged},
        {"other count", fragmentOf(5, false, 4, 1, 490, 0), 330, host::Violation::CountChanged},
        {"other flag", fragmentOf(5, true, 3, 1, 490, 0), 330, host::Violation::UncompressedChanged},
        {"short inner", fragmentOf(5, false, 3, 1, 489, 0), 330, host::Violation::ShortInnerFragment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FragmentFault> seen;
        FragmentChecker checker([&](const FragmentFault& fault) { seen.push_back(fault); });
        EXPECT_EQ(checker.add(fragmentOf(5, false, 3, 0, 490, 0), 330), nullptr);
        EXPECT_EQ(checker.add(c.second, c.time), nullptr);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front().violation, c.expected);
        EXPECT_EQ(seen.front().packet, 1u);
    }
}

}  // namespace
}  // namespace zevr::test
