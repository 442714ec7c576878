/*
 * Finds NAL units in an H.264 frame, either to tell whether its picture is an IDR picture or to
 * hand out the first unit of a given type. nalFramingOf reads the framing once from the stream's
 * format, and the two public searches use it to choose between a scan for start codes and a walk
 * along length prefixes. All of them return views or verdicts on the caller's bytes and copy
 * nothing.
 */
#include "h264_nal.h"

namespace zevr::mux {

namespace {

constexpr std::size_t kBitmapInfoSize = 40;
constexpr std::uint8_t kNalTypeMask = 0x1F;
constexpr std::uint8_t kNonIdrSlice = 1;
constexpr std::uint8_t kIdrSlice = 5;

bool startsWithStartCode(Bytes frame) {
    return (frame.size() >= 3 && frame[0] == 0 && frame[1] == 0 && frame[2] == 1) ||
           (frame.size() >= 4 && frame[0] == 0 && frame[1] == 0 && frame[2] == 0 && frame[3] == 1);
}

// The verdict of one NAL header byte: empty until a slice decides it.
std::optional<bool> sliceVerdict(std::uint8_t header) {
    // The low five bits hold the type: 0x65 gives 5, an IDR slice, and 0x67 gives 7, which decides
    // nothing.
    const std::uint8_t type = header & kNalTypeMask;
    if (type == kIdrSlice) return true;
    if (type == kNonIdrSlice) return false;
    return std::nullopt;
}

bool idrInAnnexB(Bytes frame) {
    // The size test guards the unsigned size() - 4 against wrapping. Stopping four bytes before
    // the end keeps the header byte at `at + 3` within the frame.
    for (std::size_t at = 0; frame.size() >= 4 && at <= frame.size() - 4; ++at) {
        if (frame[at] != 0 || frame[at + 1] != 0 || frame[at + 2] != 1) continue;
        // The first slice settles the frame, as the slices of an IDR picture are all of type 5.
        // Other units, such as parameter sets, let the scan go on.
        if (const auto verdict = sliceVerdict(frame[at + 3])) return *verdict;
        // With the loop's own ++at this makes 3, so the scan resumes at the header byte.
        at += 2;
    }
    return false;
}

bool idrInLengthPrefixed(Bytes frame, std::uint8_t lengthSize) {
    std::size_t at = 0;
    // Asks for the prefix and at least one byte behind it, the unit's header.
    while (fits(frame.size(), at, lengthSize + std::uint64_t{1})) {
        std::uint64_t length = 0;
        // Big-endian: the prefix 00 00 01 2C gives 300.
        for (std::uint8_t i = 0; i < lengthSize; ++i) length = (length << 8) | frame[at + i];
        at += lengthSize;
        // An empty unit has no header byte to read, and one that runs past the frame shows that
        // the prefixes cannot be followed further.
        if (length == 0 || !fits(frame.size(), at, length)) return false;
        if (const auto verdict = sliceVerdict(frame[at])) return *verdict;
        at += static_cast<std::size_t>(length);
    }
    return false;
}

std::optional<Bytes> nalOfTypeInAnnexB(Bytes frame, std::uint8_t type) {
    for (std::size_t at = 0; frame.size() >= 4 && at <= frame.size() - 4; ++at) {
        if (frame[at] != 0 || frame[at + 1] != 0 || frame[at + 2] != 1) continue;
        const std::size_t begin = at + 3;
        if ((frame[begin] & kNalTypeMask) != type) {
            at += 2;
            continue;
        }
        // The unit runs to the next 00 00 00 or 00 00 01, which no unit holds.
        std::size_t end = begin + 1;
        // Stops at the first zero of the next start code, so the extra zero of a four-byte code
        // stays out of the unit. In 00 00 01 67 42 00 00 01 68 the unit found first is 67 42.
        while (end + 2 < frame.size() && !(frame[end] == 0 && frame[end + 1] == 0 && frame[end + 2] <= 1))
            ++end;
        // No start code followed, so the last unit takes the bytes up to the frame's end,
        // including the two that the loop could not test.
        if (end + 2 >= frame.size()) end = frame.size();
        return frame.subspan(begin, end - begin);
    }
    return std::nullopt;
}

std::optional<Bytes> nalOfTypeLengthPrefixed(Bytes frame, std::uint8_t lengthSize, std::uint8_t type) {
    std::size_t at = 0;
    while (fits(frame.size(), at, lengthSize + std::uint64_t{1})) {
        std::uint64_t length = 0;
        for (std::uint8_t i = 0; i < lengthSize; ++i) length = (length << 8) | frame[at + i];
        at += lengthSize;
        if (length == 0 || !fits(frame.size(), at, length)) return std::nullopt;
        // The returned span starts at the header byte, without the length prefix.
        if ((frame[at] & kNalTypeMask) == type) return frame.subspan(at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

}  // namespace

NalFraming nalFramingOf(Bytes bitmapInfo) {
    // avcC: configurationVersion 1, profile, compatibility, level, then
    // six reserved bits and lengthSizeMinusOne.
    if (bitmapInfo.size() < kBitmapInfoSize + 5 || bitmapInfo[kBitmapInfoSize] != 1)
        return NalFraming::annexB();
    // The low two bits hold the size less one: 0xFF gives 4, 0xFC gives 1.
    const auto lengthSize = static_cast<std::uint8_t>((bitmapInfo[kBitmapInfoSize + 4] & 0x03) + 1);
    if (lengthSize == 3) return NalFraming::annexB();  // not a size avcC allows
    return NalFraming::lengthPrefixed(lengthSize);
}

bool holdsIdrSlice(Bytes frame, NalFraming framing) {
    if (framing.lengthSize == 0 || startsWithStartCode(frame)) return idrInAnnexB(frame);
    return idrInLengthPrefixed(frame, framing.lengthSize);
}

}  // namespace zevr::mux

namespace zevr::mux {

std::optional<Bytes> firstNalOfType(Bytes frame, NalFraming framing, std::uint8_t type) {
    if (framing.lengthSize == 0 || startsWithStartCode(frame)) return nalOfTypeInAnnexB(frame, type);
    return nalOfTypeLengthPrefixed(frame, framing.lengthSize, type);
}

}  // namespace zevr::mux
