/*
 * Checks two separate uses of the 84-byte main header: accepting or refusing it by signature and
 * version, and decoding its fields from fixed offsets. headerWith and putU32 write into a zeroed
 * array, so a case sets just the bytes it is about. Decoding does not depend on acceptance: the
 * field test uses a header with no signature, and even a short one decodes.
 */
#include "decoders/main_header.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace zevr {
namespace {

using Header = std::array<rma::UINT8, 84>;

Header headerWith(const char* signature, rma::UINT8 major, rma::UINT8 minor) {
    Header h{};
    // Copies four bytes whatever they are, so a signature with a zero byte in it, such as "ZVR\0",
    // reaches the check intact.
    std::memcpy(h.data() + 72, signature, 4);
    h[76] = major;
    h[77] = minor;
    return h;
}

void putU32(Header& h, std::size_t offset, rma::UINT32 value) {
    for (int i = 0; i < 4; ++i) {
        h[offset + static_cast<std::size_t>(i)] = static_cast<rma::UINT8>(value >> (8 * i));
    }
}

TEST(MainHeader, VersionNotAboveOnePointZeroIsAccepted) {
    // Major is compared before minor: 0.255 lies below 1.0 and passes, while 1.1 lies above it and
    // fails.
    const struct {
        rma::UINT8 major, minor;
        bool accepted;
    } cases[] = {{0, 0, true},  {0, 9, true},    {0, 255, true}, {1, 0, true},
                 {1, 1, false}, {1, 255, false}, {2, 0, false},  {255, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isAcceptedVersion(c.major, c.minor), c.accepted) << int(c.major) << "." << int(c.minor);
        EXPECT_EQ(isAcceptedMainHeader(headerWith("ZVR ", c.major, c.minor)), c.accepted);
    }
}

TEST(MainHeader, SignatureMustMatchByteForByte) {
    const struct {
        const char* signature;
        bool accepted;
    } cases[] = {{"ZVR ", true}, {"zvr ", false}, {"ZVR\0", false}, {"ZVRX", false}, {" RVZ", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isAcceptedMainHeader(headerWith(c.signature, 1, 0)), c.accepted) << c.signature;
    }
}

TEST(MainHeader, OnlySignatureAndVersionDecide) {
    Header h = headerWith("ZVR ", 1, 0);
    for (std::size_t i = 0; i < 72; ++i) {
        h[i] = 0xEE;  // no "RIFF", no "AVI "
    }
    // These two bytes lie between the version and the preroll field at offset 80, and must not
    // affect the answer either.
    h[78] = 0xAB;
    h[79] = 0xCD;
    EXPECT_TRUE(isAcceptedMainHeader(h));
}

TEST(MainHeader, FewerThanEightyFourBytesAreRefused) {
    const Header h = headerWith("ZVR ", 1, 0);
    // Signature and version are complete in these 83 bytes; the missing last byte alone causes the
    // refusal.
    EXPECT_FALSE(isAcceptedMainHeader(Bytes(h.data(), 83)));
    EXPECT_FALSE(isAcceptedMainHeader(Bytes{}));
}

TEST(MainHeader, FieldsAtTheirFileOffsets) {
    Header h{};
    putU32(h, 4, 1000000);
    putU32(h, 32, 66666);
    putU32(h, 48, 300);
    putU32(h, 64, 320);
    putU32(h, 68, 240);
    putU32(h, 80, 1000);
    const MainHeaderFields f = decodeMainHeader(h);
    EXPECT_EQ(f.riffSize, 1000000u);
    EXPECT_EQ(f.microSecPerFrame, 66666u);
    EXPECT_EQ(f.totalFrames, 300u);
    EXPECT_EQ(f.width, 320u);
    EXPECT_EQ(f.height, 240u);
    EXPECT_EQ(f.preroll, 1000u);
    // A short header reads as zero where it has no bytes.
    EXPECT_EQ(decodeMainHeader(Bytes(h.data(), 50)).width, 0u);
    EXPECT_EQ(decodeMainHeader(Bytes(h.data(), 50)).microSecPerFrame, 66666u);
}

TEST(MainHeader, FramePeriodDropsTheRemainder) {
    EXPECT_EQ(framePeriod(66666), 66u);
    EXPECT_EQ(framePeriod(1999), 1u);
    // A period of 0 is a possible result, so code that divides by it must handle that, as
    // targetFrame does by giving no value.
    EXPECT_EQ(framePeriod(999), 0u);
    EXPECT_EQ(framePeriod(0xFFFFFFFF), 4294967u);
}

}  // namespace
}  // namespace zevr
