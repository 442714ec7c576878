/*
 * Checks that decodeFragment splits a payload into little-endian header fields and the frame bytes
 * after them, and that it draws its size limits at 10 and 500 bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/fragment_reader.h"

namespace zevr::host {
namespace {

TEST(FragmentReader, DecodesLittleEndianHeaderFields) {
    // Ten header bytes come first: marker and uncompressed take one each, count and number two
    // each, the frame number four. 0x02, 0x01 therefore reads as 0x0102.
    std::vector<std::uint8_t> payload = {1, 0, 0x02, 0x01, 0x01, 0x00, 0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB};
    DecodedFragment decoded = decodeFragment(payload);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.fragment.marker, 1u);
    EXPECT_EQ(decoded.fragment.uncompressed, 0u);
    EXPECT_EQ(decoded.fragment.fragmentCount, 0x0102u);
    EXPECT_EQ(decoded.fragment.fragmentNumber, 1u);
    EXPECT_EQ(decoded.fragment.frameNumber, 0x12345678u);
    EXPECT_EQ(
        std::vector<std::uint8_t>(decoded.fragment.frameBytes.begin(), decoded.fragment.frameBytes.end()),
        (std::vector<std::uint8_t>{0xAA, 0xBB}));
}

TEST(FragmentReader, RefusesSizesOutsideTheFormat) {
    struct Case {
        std::size_t size;
        FragmentError error;
    };
    for (Case c :
         {Case{0, FragmentError::TooShort}, Case{9, FragmentError::TooShort}, Case{10, FragmentError::None},
          Case{500, FragmentError::None}, Case{501, FragmentError::TooLong}}) {
        // Ten bytes is a bare header and still decodes; FrameAssembler is what refuses a fragment
        // without frame bytes.
        std::vector<std::uint8_t> payload(c.size, 1);
        EXPECT_EQ(decodeFragment(payload).error, c.error) << c.size << " bytes";
    }
}

}  // namespace
}  // namespace zevr::host
