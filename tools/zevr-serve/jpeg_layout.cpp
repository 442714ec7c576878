/*
 * Walks a JPEG frame's marker segments up to the first scan and collects its picture size, chroma
 * subsampling and Huffman tables. The first thing that does not fit ends the walk with a refusal
 * text in place of a usable layout, so callers must look at the refusal before the other fields.
 * usesTables then compares the collected tables with a given set. Entropy-coded data is not
 * examined.
 */
#include "jpeg_layout.h"

#include <algorithm>

namespace zevr::serve {

namespace {

constexpr std::uint16_t kMaxDimension = 2040;

// Reads the high byte first: 0x07 0xf8 gives 2040. The caller must have made sure that at + 1 lies
// inside the bytes.
std::uint16_t be16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

JpegLayout refused(std::string reason) {
    JpegLayout layout;
    layout.refusal = std::move(reason);
    return layout;
}

// The frame header's body: precision, height, width, components.
std::string readFrameHeader(std::span<const std::uint8_t> body, JpegLayout& layout) {
    if (body.size() < 6) {
        return "a frame header cut short";
    }
    if (body[0] != 8) {
        return std::to_string(body[0]) + "-bit samples";
    }
    layout.height = be16(body, 1);
    layout.width = be16(body, 3);
    const std::uint8_t components = body[5];
    if (components != 3) {
        return std::to_string(components) + " colour components";
    }
    if (body.size() < 6 + 3u * components) {
        return "a frame header cut short";
    }
    // Component entries are three bytes long and start at offset 6, with the sampling factors in
    // the second byte, hence 7, 10 and 13. The high half is horizontal, the low half vertical:
    // luma 0x22 with chroma 0x11 is 4:2:0, luma 0x21 is 4:2:2.
    const std::uint8_t luma = body[7];
    const std::uint8_t cb = body[10];
    const std::uint8_t cr = body[13];
    if (cb != 0x11 || cr != 0x11 || (luma != 0x22 && luma != 0x21)) {
        return "sampling other than 4:2:0 or 4:2:2";
    }
    layout.subsampled422 = luma == 0x21;
    if (layout.width == 0 || layout.height == 0) {
        return "no picture size";
    }
    if (layout.width > kMaxDimension || layout.height > kMaxDimension) {
        return "a picture of " + std::to_string(layout.width) + "x" + std::to_string(layout.height) +
               ", more than 2040 pixels";
    }
    return {};
}

std::string readTables(std::span<const std::uint8_t> body, JpegLayout& layout) {
    std::size_t at = 0;
    while (at < body.size()) {
        // One byte for class and id plus 16 counts make 17; the values follow, as many as the
        // counts add up to. One segment may hold several tables.
        if (body.size() - at < 17) {
            return "a Huffman table cut short";
        }
        HuffmanTable table;
        table.tableClass = static_cast<std::uint8_t>(body[at] >> 4);
        table.id = static_cast<std::uint8_t>(body[at] & 0x0f);
        std::size_t total = 0;
        for (std::size_t i = 0; i < 16; ++i) {
            table.counts[i] = body[at + 1 + i];
            total += table.counts[i];
        }
        at += 17;
        if (body.size() - at < total) {
            return "a Huffman table cut short";
        }
        table.values.assign(body.begin() + static_cast<std::ptrdiff_t>(at),
                            body.begin() + static_cast<std::ptrdiff_t>(at + total));
        at += total;
        // A later definition of the same table replaces the earlier one.
        std::erase_if(layout.tables, [&](const HuffmanTable& t) {
            return t.tableClass == table.tableClass && t.id == table.id;
        });
        layout.tables.push_back(std::move(table));
    }
    return {};
}

}  // namespace

JpegLayout readJpegLayout(std::span<const std::uint8_t> frame) {
    if (frame.size() < 4 || frame[0] != 0xff || frame[1] != 0xd8) {
        return refused("no JPEG start of image");
    }
    JpegLayout layout;
    bool haveFrame = false;
    std::size_t at = 2;
    while (true) {
        // `at` never passes the end of the frame, so this subtraction cannot wrap: it starts at 2
        // of at least 4 bytes and moves on only over bytes already checked.
        if (frame.size() - at < 2) {
            return refused("no start of scan");
        }
        if (frame[at] != 0xff) {
            return refused("a broken marker");
        }
        const std::uint8_t marker = frame[at + 1];
        if (marker == 0xff) {  // fill byte
            // Advances by one byte only, as the second 0xff may itself begin the marker.
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            continue;  // no length follows
        }
        if (frame.size() - at < 2) {
            return refused("a marker segment cut short");
        }
        const std::uint16_t length = be16(frame, at);
        // The length counts its own two bytes, so anything below 2 is invalid and would make the
        // body size below wrap. A length of 17 leaves a body of 15 bytes, just enough for three
        // components.
        if (length < 2 || frame.size() - at < length) {
            return refused("a marker segment cut short");
        }
        const std::span<const std::uint8_t> body = frame.subspan(at + 2, length - 2u);
        at += length;
        std::string problem;
        if (marker == 0xc0 || marker == 0xc1) {
            problem = readFrameHeader(body, layout);
            haveFrame = true;
        } else if (marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce) {
            problem = "a progressive picture";
        } else if (marker == 0xc3 || marker == 0xc7 || marker == 0xcb || marker == 0xcf) {
            problem = "a lossless picture";
        } else if (marker == 0xc5 || marker == 0xc9 || marker == 0xcd) {
            problem = "arithmetic coding";
        } else if (marker == 0xc4) {
            problem = readTables(body, layout);
        } else if (marker == 0xda) {
            if (!haveFrame) {
                problem = "a scan before the frame header";
            } else {
                // The layout is complete at the first scan; tables defined later in the frame are
                // not collected.
                return layout;
            }
        }
        if (!problem.empty()) {
            return refused(problem);
        }
    }
}

// A table matches only with the same class, id, counts and values. A frame that defines no tables
// passes, as there is nothing in it that differs.
bool usesTables(const JpegLayout& layout, std::span<const HuffmanTable> standard) {
    return std::all_of(layout.tables.begin(), layout.tables.end(), [&](const HuffmanTable& table) {
        return std::any_of(standard.begin(), standard.end(), [&](const HuffmanTable& s) {
            return s.tableClass == table.tableClass && s.id == table.id && s.counts == table.counts &&
                   s.values == table.values;
        });
    });
}

}  // namespace zevr::serve
