#include "host/fragment_reader.h"

namespace zevr::host {

namespace {

std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

}  // namespace

const char* fragmentErrorName(FragmentError error) noexcept {
    switch (error) {
        case FragmentError::None: return "none";
        case FragmentError::TooShort: return "shorter than the fragment header";
        case FragmentError::TooLong: return "longer than 500 bytes";
    }
    return "?";
}

DecodedFragment decodeFragment(std::span<const std::uint8_t> payload) noexcept {
    DecodedFragment decoded;
    if (payload.size() < kFragmentHeaderSize) {
        decoded.error = FragmentError::TooShort;
        return decoded;
    }
    if (payload.size() > kMaxFragmentSize) {
        decoded.error = FragmentError::TooLong;
        return decoded;
    }
    Fragment& fragment = decoded.fragment;
    fragment.marker = payload[0];
    fragment.uncompressed = payload[1];
    fragment.fragmentCount = readU16(payload, 2);
    fragment.fragmentNumber = readU16(payload, 4);
    fragment.frameNumber = readU32(payload, 6);
    fragment.frameBytes = payload.subspan(kFragmentHeaderSize);
    return decoded;
}

}  // namespace zevr::host
