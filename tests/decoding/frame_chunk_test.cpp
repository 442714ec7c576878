/*
 * Checks the arithmetic between a stored frame chunk and its packets. A chunk id decides whether
 * the chunk is a frame and of which kind, the chunk length gives the bytes to read, and the
 * payload length gives the number of 490-byte fragments. The read size and the fragment count
 * share one upper limit, 65535 x 490 = 32112150 bytes, because the count has 16 bits.
 */
#include "decoders/frame_chunk.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "packets/fragment_header.h"

namespace zevr {
namespace {

// Copies the id over zeros and stops at whichever ends first, so a total of 7 or 0 yields a
// truncated header.
std::vector<rma::UINT8> chunk(const std::string& id, std::size_t total = 8) {
    std::vector<rma::UINT8> bytes(total, 0);
    for (std::size_t i = 0; i < id.size() && i < total; ++i) {
        bytes[i] = static_cast<rma::UINT8>(id[i]);
    }
    return bytes;
}

TEST(FrameChunkKind, OnlyStreamZeroVideoChunks) {
    const struct {
        std::string id;
        std::size_t size;
        std::optional<rma::UINT32> kind;
    } cases[] = {
        {"00db", 8, 1u},           {"00dc", 8, 0u},           {"00dc", 9, 0u},
        {"01dc", 8, std::nullopt}, {"10dc", 8, std::nullopt}, {"11dc", 8, std::nullopt},
        {"00wb", 8, std::nullopt}, {"00dd", 8, std::nullopt}, {"00DC", 8, std::nullopt},
        {"JUNK", 8, std::nullopt}, {"LIST", 8, std::nullopt}, {"ix00", 8, std::nullopt},
        {"00dc", 7, std::nullopt},  // shorter than a chunk header
        {"00dc", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frameChunkKind(chunk(c.id, c.size)), c.kind) << c.id << " in " << c.size << " bytes";
    }
}

TEST(FrameReadSize, HeaderDataAndPadByte) {
    // Eight header bytes plus the length rounded up to even: 489 needs 8 + 489 + 1 = 498, the same
    // as 490. The odd 32112149 still passes, since its pad byte brings it just to the limit.
    const struct {
        rma::UINT32 length;
        std::optional<rma::UINT32> read;
    } cases[] = {
        {0, 8u},
        {1, 10u},
        {489, 498u},
        {490, 498u},
        {491, 500u},
        {1000, 1008u},
        {32112150, 32112158u},
        {32112149, 32112158u},
        {32112151, std::nullopt},
        {0xFFFFFFFF, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frameReadSize(c.length), c.read) << c.length;
    }
}

TEST(FragmentCount, FourHundredNinetyBytesEach) {
    // The division rounds up: 1000 bytes make two full fragments and a third of 20.
    const struct {
        rma::UINT32 payload;
        std::optional<rma::UINT16> count;
    } cases[] = {
        {0, 0},
        {1, 1},
        {2, 1},
        {490, 1},
        {491, 2},
        {1000, 3},
        {980, 2},
        {32112150, 65535},
        {32112151, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fragmentCountFor(c.payload), c.count) << c.payload;
    }
}

TEST(FragmentHeader, CountBeforeNumberLittleEndian) {
    std::array<rma::UINT8, 10> out{};
    FragmentHeader header;
    header.uncompressed = 7;  // any non-zero value is written as 1
    header.fragmentCount = 0x0302;
    header.fragmentNumber = 0x0504;
    header.frameNumber = 0x09080706;
    encodeFragmentHeader(header, out);
    EXPECT_EQ(out, (std::array<rma::UINT8, 10>{1, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Reusing the filled array shows that zero fields are written and not skipped.
    encodeFragmentHeader(FragmentHeader{}, out);
    EXPECT_EQ(out, (std::array<rma::UINT8, 10>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace zevr
