/*
 * Assembles small JPEG streams byte by byte and checks what readJpegLayout makes of them: the
 * refusal text, the picture size, the sampling and the Huffman tables. The streams stop at the
 * scan header and hold no picture data, so the layout has to be settled from the segments before
 * it. The tables found are then compared with the standard set through usesTables, and
 * recodeToStandardTables is given input without a picture.
 */
#include "jpeg_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "huffman_recode.h"

namespace zevr::serve {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte by byte: GCC 12 at -O3 warns falsely about inserting a braced list.
void append(Bytes& bytes, std::initializer_list<std::uint8_t> more) {
    for (std::uint8_t byte : more) {
        bytes.push_back(byte);
    }
}

void append(Bytes& bytes, const Bytes& more) {
    for (std::uint8_t byte : more) {
        bytes.push_back(byte);
    }
}

// A frame header segment: marker, precision, size, three components.
Bytes frameHeader(std::uint8_t marker, std::uint8_t precision, std::uint16_t width, std::uint16_t height,
                  std::uint8_t luma, std::uint8_t chroma = 0x11, std::uint8_t components = 3) {
    Bytes b;
    // The length counts itself but not the marker: 8 + 3 * 3 = 17 for three components. JPEG puts
    // the height before the width, both high byte first.
    append(b, {0xff, marker, 0, static_cast<std::uint8_t>(8 + 3 * components), precision,
               static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
               static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), components});
    for (std::uint8_t i = 0; i < components; ++i) {
        // Component ids start at 1. The sampling byte holds the horizontal factor in its high four
        // bits and the vertical one in its low four, so 0x22 is two by two and 0x21 two by one.
        // The last byte picks the quantization table: 0 for the first component, 1 for the others.
        append(b, {static_cast<std::uint8_t>(i + 1), i == 0 ? luma : chroma,
                   static_cast<std::uint8_t>(i == 0 ? 0 : 1)});
    }
    return b;
}

// `before` goes between the start of image and the frame header, which is where the tests put
// table and application segments.
Bytes frame(const Bytes& header, const Bytes& before = {}) {
    Bytes b;
    append(b, {0xff, 0xd8});
    append(b, before);
    append(b, header);
    append(b, {0xff, 0xda, 0, 2});
    return b;
}

struct LayoutCase {
    const char* name;
    Bytes bytes;
    const char* refusal;  // part of the reason; "" when carried
};

TEST(JpegLayout, WhatThePayloadCarries) {
    // Each refused stream departs from an accepted one in one respect or breaks off early. The
    // size limit is tried on both sides, at 2040 and 2041 wide. A segment length includes its own
    // two bytes, so a length of 1 is impossible; in "cut short" the header announces 17 bytes and
    // only three are there.
    const LayoutCase cases[] = {
        {"baseline 4:2:0", frame(frameHeader(0xc0, 8, 320, 240, 0x22)), ""},
        {"baseline 4:2:2", frame(frameHeader(0xc0, 8, 320, 240, 0x21)), ""},
        {"extended 8-bit", frame(frameHeader(0xc1, 8, 320, 240, 0x22)), ""},
        {"2040 wide", frame(frameHeader(0xc0, 8, 2040, 16, 0x22)), ""},
        {"2041 wide", frame(frameHeader(0xc0, 8, 2041, 16, 0x22)), "more than 2040"},
        {"2048 tall", frame(frameHeader(0xc0, 8, 16, 2048, 0x22)), "more than 2040"},
        {"4:4:4", frame(frameHeader(0xc0, 8, 320, 240, 0x11)), "sampling"},
        {"chroma subsampled", frame(frameHeader(0xc0, 8, 320, 240, 0x22, 0x21)), "sampling"},
        {"12-bit", frame(frameHeader(0xc1, 12, 320, 240, 0x22)), "12-bit"},
        {"progressive", frame(frameHeader(0xc2, 8, 320, 240, 0x22)), "progressive"},
        {"lossless", frame(frameHeader(0xc3, 8, 320, 240, 0x22)), "lossless"},
        {"arithmetic", frame(frameHeader(0xc9, 8, 320, 240, 0x22)), "arithmetic"},
        {"grey", frame(frameHeader(0xc0, 8, 320, 240, 0x11, 0x11, 1)), "1 colour components"},
        {"no size", frame(frameHeader(0xc0, 8, 0, 240, 0x22)), "no picture size"},
        {"no start of image", Bytes{0xff, 0xd9, 0, 0}, "start of image"},
        {"empty", Bytes{}, "start of image"},
        {"cut short", Bytes{0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 8}, "cut short"},
        {"length below 2", Bytes{0xff, 0xd8, 0xff, 0xe0, 0x00, 0x01}, "cut short"},
        {"scan first", Bytes{0xff, 0xd8, 0xff, 0xda, 0, 2}, "scan before"},
        {"no scan", Bytes{0xff, 0xd8, 0xff, 0xe0, 0, 2}, "no start of scan"},
        {"not a marker", Bytes{0xff, 0xd8, 0x00, 0xe0, 0, 2}, "broken marker"},
        {"application segment first",
         frame(frameHeader(0xc0, 8, 64, 64, 0x22), Bytes{0xff, 0xe0, 0, 4, 'J', 'F'}), ""},
    };
    for (const LayoutCase& c : cases) {
        const JpegLayout layout = readJpegLayout(c.bytes);
        // A carried frame must leave the refusal exactly empty; for the others a part of the text
        // is enough, so the wording around it may change.
        if (c.refusal[0] == '\0') {
            EXPECT_EQ(layout.refusal, "") << c.name;
        } else {
            EXPECT_NE(layout.refusal.find(c.refusal), std::string::npos) << c.name << ": " << layout.refusal;
        }
    }
    // Width and height differ, so that swapping them would show.
    const JpegLayout size = readJpegLayout(frame(frameHeader(0xc0, 8, 320, 240, 0x21)));
    EXPECT_EQ(size.width, 320);
    EXPECT_EQ(size.height, 240);
    EXPECT_TRUE(size.subsampled422);
}

Bytes tableSegment(const HuffmanTable& table) {
    // Two length bytes, one for class and id, sixteen counts and the values: the luminance DC
    // table with its 12 values gives 31.
    const auto length = static_cast<std::uint16_t>(2 + 1 + 16 + table.values.size());
    Bytes b;
    append(b, {0xff, 0xc4, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
               static_cast<std::uint8_t>(table.tableClass << 4 | table.id)});
    append(b, Bytes(table.counts.begin(), table.counts.end()));
    append(b, table.values);
    return b;
}

TEST(JpegLayout, StandardTablesAreKnown) {
    const std::vector<HuffmanTable>& standard = standardHuffmanTables();
    // The checks below rely on the order: index 0 is the luminance DC table, and index 1, with 162
    // values, is an AC table.
    ASSERT_EQ(standard.size(), 4u);
    // The luminance DC table: one code of length 2, five of length 3, ...
    EXPECT_EQ(standard[0].counts[1], 1);
    EXPECT_EQ(standard[0].values.size(), 12u);
    EXPECT_EQ(standard[1].values.size(), 162u);

    Bytes all;
    for (const HuffmanTable& table : standard) {
        const Bytes segment = tableSegment(table);
        append(all, segment);
    }
    const JpegLayout withStandard = readJpegLayout(frame(frameHeader(0xc0, 8, 64, 64, 0x22), all));
    ASSERT_EQ(withStandard.refusal, "");
    EXPECT_EQ(withStandard.tables.size(), 4u);
    EXPECT_TRUE(usesTables(withStandard, standard));

    // A frame that brings no Huffman tables at all counts as using the standard ones.
    EXPECT_TRUE(usesTables(readJpegLayout(frame(frameHeader(0xc0, 8, 64, 64, 0x22))), standard));

    HuffmanTable changed = standard[0];
    // The standard values here run from 0 to 11, so this swaps the first and the sixth. The counts
    // and the set of values stay the same, and only a comparison of the values in order can tell
    // the tables apart.
    changed.values[0] = 5;
    changed.values[5] = 0;
    const JpegLayout withOwn =
        readJpegLayout(frame(frameHeader(0xc0, 8, 64, 64, 0x22), tableSegment(changed)));
    ASSERT_EQ(withOwn.refusal, "");
    EXPECT_FALSE(usesTables(withOwn, standard));

    Bytes cut = tableSegment(standard[0]);
    // The length drops from 31 to 27 along with the last four bytes, so the segment itself is
    // consistent. Its counts still promise 12 values while only 8 are left, and that is what has
    // to be noticed.
    cut[3] = static_cast<std::uint8_t>(cut[3] - 4);
    cut.resize(cut.size() - 4);
    EXPECT_NE(readJpegLayout(frame(frameHeader(0xc0, 8, 64, 64, 0x22), cut)).refusal.find("cut short"),
              std::string::npos);
}

// The first stream is a start of image followed at once by the end of image; the second lacks even
// the start marker. Both must come back to the caller as an empty optional.
TEST(HuffmanRecode, RefusesWhatLibjpegCannotRead) {
    EXPECT_FALSE(recodeToStandardTables(Bytes{0xff, 0xd8, 0xff, 0xd9}).has_value());
    EXPECT_FALSE(recodeToStandardTables(Bytes{1, 2, 3}).has_value());
}

}  // namespace
}  // namespace zevr::serve
