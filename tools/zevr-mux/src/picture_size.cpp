/*
 * Finds a picture's width and height in the headers of a compressed frame, for JPEG, MPEG-4 Part 2
 * and H.264. The JPEG path hops from segment to segment by their lengths, while the other two
 * locate one header and parse it through a BitReader. Those bit fields have no byte alignment, so
 * each field ahead of the size must be consumed at exactly its own width, or the size is misread.
 * A header that is cut short or gives a zero side yields an empty result, never a partial one.
 */
#include "picture_size.h"

#include <vector>

#include "bit_reader.h"

namespace zevr::mux {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kSequenceParameterSet = 7;

// The caller must have checked that at + 1 lies inside bytes.
std::uint32_t bigEndian16(Bytes bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 8) | bytes[at + 1];
}

// SOF0 to SOF15; C4 (DHT), C8 (JPG) and CC (DAC) share the range but are not frame headers.
bool isFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM and RST0 to RST7.
bool standsAlone(std::uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

std::optional<PictureSize> nonZero(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    return PictureSize{width, height};
}

// The RBSP of a NAL unit: its bytes behind the header, 00 00 03 read as 00 00.
std::vector<std::uint8_t> payloadOf(Bytes unit) {
    std::vector<std::uint8_t> payload;
    payload.reserve(unit.size());
    std::size_t zeros = 0;
    for (std::size_t at = 1; at < unit.size(); ++at) {
        if (zeros >= 2 && unit[at] == 3) {
            // The count restarts behind a dropped 03, so 00 00 03 00 00 03 01 loses both and
            // becomes 00 00 00 00 01.
            zeros = 0;
            continue;
        }
        zeros = unit[at] == 0 ? zeros + 1 : 0;
        payload.push_back(unit[at]);
    }
    return payload;
}

// Profiles whose sequence parameter sets carry the chroma format and bit depths.
bool hasChromaFields(std::uint32_t profile) {
    for (const std::uint32_t listed :
         {100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u})
        if (profile == listed) return true;
    return false;
}

// Only the reader's position matters here, but the values must still be computed, because a next
// of 0 ends the coded deltas early. A first delta of -8 gives (8 - 8 + 256) % 256 = 0, and the
// other entries then take no bits at all.
bool skipScalingList(BitReader& reader, unsigned size) {
    std::int32_t last = 8;
    std::int32_t next = 8;
    for (unsigned k = 0; k < size; ++k) {
        if (next != 0) {
            const auto delta = reader.signedExpGolomb();
            if (!delta) return false;
            next = (last + *delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
    return true;
}

std::optional<PictureSize> readSequenceParameterSet(BitReader& reader) {
    const auto profile = reader.bits(8);
    if (!profile || !reader.skip(16) || !reader.unsignedExpGolomb()) return std::nullopt;  // flags, level, id
    // Profiles without the chroma fields are 4:2:0, which is format 1; the cropping units below
    // depend on it.
    std::uint32_t chromaFormat = 1;
    bool separatePlanes = false;
    if (hasChromaFields(*profile)) {
        const auto format = reader.unsignedExpGolomb();
        if (!format || *format > 3) return std::nullopt;
        chromaFormat = *format;
        if (chromaFormat == 3) {
            const auto separate = reader.bits(1);
            if (!separate) return std::nullopt;
            separatePlanes = *separate == 1;
        }
        // Luma and chroma bit depth, then the lossless bypass flag.
        if (!reader.unsignedExpGolomb() || !reader.unsignedExpGolomb() || !reader.skip(1))
            return std::nullopt;
        const auto matrices = reader.bits(1);
        if (!matrices) return std::nullopt;
        if (*matrices == 1) {
            // The first six lists are 4x4 with 16 entries, the rest 8x8 with 64; 4:4:4 has six of
            // the large ones instead of two.
            for (unsigned k = 0; k < (chromaFormat != 3 ? 8u : 12u); ++k) {
                const auto present = reader.bits(1);
                if (!present) return std::nullopt;
                if (*present == 1 && !skipScalingList(reader, k < 6 ? 16 : 64)) return std::nullopt;
            }
        }
    }
    if (!reader.unsignedExpGolomb()) return std::nullopt;  // log2_max_frame_num_minus4
    const auto orderType = reader.unsignedExpGolomb();
    if (!orderType) return std::nullopt;
    // Picture order type 2 carries no fields of its own, so it falls through both branches.
    if (*orderType == 0) {
        if (!reader.unsignedExpGolomb()) return std::nullopt;
    } else if (*orderType == 1) {
        if (!reader.skip(1) || !reader.signedExpGolomb() || !reader.signedExpGolomb()) return std::nullopt;
        const auto cycle = reader.unsignedExpGolomb();
        // The limit also bounds the loop below when the data is damaged.
        if (!cycle || *cycle > 255) return std::nullopt;
        for (std::uint32_t k = 0; k < *cycle; ++k)
            if (!reader.signedExpGolomb()) return std::nullopt;
    }
    if (!reader.unsignedExpGolomb() || !reader.skip(1)) return std::nullopt;  // reference frames, gaps
    const auto widthInBlocks = reader.unsignedExpGolomb();
    const auto heightInUnits = reader.unsignedExpGolomb();
    const auto framesOnly = reader.bits(1);
    if (!widthInBlocks || !heightInUnits || !framesOnly) return std::nullopt;
    if (*framesOnly == 0 && !reader.skip(1)) return std::nullopt;  // mb_adaptive_frame_field_flag
    // The skipped bit is direct_8x8_inference_flag; if it is missing, the cropping flag counts as
    // missing too.
    const auto cropping = reader.skip(1) ? reader.bits(1) : std::nullopt;
    if (!cropping) return std::nullopt;
    std::uint64_t crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
    if (*cropping == 1) {
        for (std::uint64_t& side : crop) {
            const auto value = reader.unsignedExpGolomb();
            if (!value) return std::nullopt;
            side = *value;
        }
    }
    // When pictures may be coded as fields, the height and the vertical cropping are counted per
    // field, so both are doubled to give frame lines.
    const std::uint64_t fieldFactor = 2 - *framesOnly;
    const bool monochrome = chromaFormat == 0 || separatePlanes;
    // Cropping is coded in chroma steps: 4:2:0 crops by 2 in both directions, 4:2:2 by 2 across
    // and 1 down, 4:4:4 by 1. Monochrome and separately coded planes crop by single samples.
    const std::uint64_t cropX = monochrome ? 1 : (chromaFormat == 3 ? 1 : 2);
    const std::uint64_t cropY = (monochrome ? 1 : (chromaFormat == 1 ? 2 : 1)) * fieldFactor;
    const std::uint64_t width = (std::uint64_t{*widthInBlocks} + 1) * 16;
    // A stored width of 119 gives 120 * 16 = 1920. A stored height of 67 with frames only gives 68
    // * 16 = 1088, and a bottom crop of 4 in 4:2:0 removes 2 * 4 lines, which leaves 1080.
    const std::uint64_t height = (std::uint64_t{*heightInUnits} + 1) * 16 * fieldFactor;
    const std::uint64_t cropWidth = cropX * (crop[0] + crop[1]);
    const std::uint64_t cropHeight = cropY * (crop[2] + crop[3]);
    // Refusing a crop as large as the picture keeps the subtractions below from wrapping, and the
    // upper limits keep the casts from losing bits.
    if (cropWidth >= width || cropHeight >= height || width > UINT32_MAX || height > UINT32_MAX)
        return std::nullopt;
    return nonZero(static_cast<std::uint32_t>(width - cropWidth),
                   static_cast<std::uint32_t>(height - cropHeight));
}

std::optional<PictureSize> readVideoObjectLayer(BitReader& reader) {
    // random_accessible_vol, video_object_type_indication
    if (!reader.skip(9)) return std::nullopt;
    // Version 1 holds when the layer does not identify itself; it decides whether a grayscale
    // shape has four extra bits below.
    unsigned layerVersion = 1;
    const auto identified = reader.bits(1);
    if (!identified) return std::nullopt;
    if (*identified == 1) {
        const auto version = reader.bits(4);
        if (!version || !reader.skip(3)) return std::nullopt;  // and the priority
        layerVersion = *version;
    }
    const auto aspect = reader.bits(4);
    if (!aspect) return std::nullopt;
    if (*aspect == 0xF && !reader.skip(16)) return std::nullopt;  // extended pixel aspect ratio
    const auto control = reader.bits(1);
    if (!control) return std::nullopt;
    if (*control == 1) {
        if (!reader.skip(3)) return std::nullopt;  // chroma_format, low_delay
        const auto buffer = reader.bits(1);
        if (!buffer) return std::nullopt;
        // Bit rate, buffer size and occupancy with their marker bits.
        if (*buffer == 1 && !reader.skip(79)) return std::nullopt;
    }
    const auto shape = reader.bits(2);
    if (!shape) return std::nullopt;
    if (*shape == 3 && layerVersion != 1 && !reader.skip(4)) return std::nullopt;
    const auto resolution = reader.skip(1) ? reader.bits(16) : std::nullopt;  // behind a marker bit
    if (!resolution || *resolution == 0 || !reader.skip(1)) return std::nullopt;
    const auto fixedRate = reader.bits(1);
    if (!fixedRate) return std::nullopt;
    if (*fixedRate == 1) {
        // The increment takes the fewest bits, at least one, that can count up to the resolution:
        // 25 needs 5 because 2^5 = 32, and 30000 needs 15. A 16-bit resolution ends the loop at 16
        // at the latest.
        unsigned increment = 1;
        while ((1u << increment) < *resolution) ++increment;
        if (!reader.skip(increment)) return std::nullopt;
    }
    if (*shape != 0) return std::nullopt;  // only a rectangular layer gives its size
    const auto width = reader.skip(1) ? reader.bits(13) : std::nullopt;
    const auto height = reader.skip(1) ? reader.bits(13) : std::nullopt;
    if (!width || !height) return std::nullopt;
    return nonZero(*width, *height);
}

}  // namespace

std::optional<PictureSize> jpegPictureSize(Bytes frame) {
    if (frame.size() < 2 || frame[0] != kMarker || frame[1] != kStartOfImage) return std::nullopt;
    std::size_t at = 2;
    // Four bytes cover a marker and its length field, so both can be read without further checks.
    while (fits(frame.size(), at, 4)) {
        if (frame[at] != kMarker) return std::nullopt;
        const std::uint8_t marker = frame[at + 1];
        if (marker == kMarker || standsAlone(marker)) {
            // A fill byte moves on by one only, since the FF behind it may be the one that starts
            // the real marker.
            at += marker == kMarker ? 1 : 2;  // a fill byte, or a marker without a segment
            continue;
        }
        // Behind a scan header comes entropy-coded data, which cannot be walked by segment
        // lengths.
        if (marker == kStartOfScan || marker == kEndOfImage) return std::nullopt;
        const std::uint32_t length = bigEndian16(frame, at + 2);
        // The length counts its own two bytes, so it is measured from at + 2 and cannot be below
        // 2.
        if (length < 2 || !fits(frame.size(), at + 2, length)) return std::nullopt;
        if (isFrameHeader(marker)) {
            // Length, sample precision, then the number of lines and of samples per line.
            if (length < 7) return std::nullopt;
            // The height comes first in the segment, so the width is read behind it. Its last byte
            // is at + 8, just what a length of 7 covers.
            return nonZero(bigEndian16(frame, at + 7), bigEndian16(frame, at + 5));
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// The size test ahead of the subtraction keeps a frame under four bytes from wrapping the bound.
// The first layer header found decides: if it cannot be read, no later one is tried.
std::optional<PictureSize> mpeg4PictureSize(Bytes frame) {
    // A VOL start code is 00 00 01 and a code byte of 0x20 to 0x2F.
    for (std::size_t at = 0; frame.size() >= 4 && at <= frame.size() - 4; ++at) {
        if (frame[at] != 0 || frame[at + 1] != 0 || frame[at + 2] != 1) continue;
        if ((frame[at + 3] & 0xF0) != 0x20) continue;
        BitReader reader(frame.subspan(at + 4));
        return readVideoObjectLayer(reader);
    }
    return std::nullopt;
}

std::optional<PictureSize> h264PictureSize(Bytes frame, NalFraming framing) {
    const auto unit = firstNalOfType(frame, framing, kSequenceParameterSet);
    if (!unit) return std::nullopt;
    // The escape bytes must go before parsing, since one left in would shift the fields behind it
    // by eight bits.
    const std::vector<std::uint8_t> payload = payloadOf(*unit);
    BitReader reader(payload);
    return readSequenceParameterSet(reader);
}

}  // namespace zevr::mux
