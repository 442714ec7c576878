#include "host/fragment_reader.h"

#include "decoders/byte_order.h"

namespace zevr::host {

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
    if (payload.size() > kMaxPacketSize) {
        decoded.error = FragmentError::TooLong;
        return decoded;
    }
    Fragment& fragment = decoded.fragment;
    fragment.marker = payload[0];
    fragment.uncompressed = payload[1];
    // Inside the header, whose ten bytes are there.
    fragment.fragmentCount = *readU16(payload, 2);
    fragment.fragmentNumber = *readU16(payload, 4);
    fragment.frameNumber = *readU32(payload, 6);
    fragment.frameBytes = payload.subspan(kFragmentHeaderSize);
    return decoded;
}

std::vector<std::uint8_t> fragmentPayload(std::uint8_t marker, std::uint8_t uncompressed, std::uint16_t count,
                                          std::uint16_t number, std::uint32_t frame, std::size_t frameBytes,
                                          std::uint8_t fill, std::uint8_t step) {
    std::vector<std::uint8_t> bytes = {marker,
                                       uncompressed,
                                       static_cast<std::uint8_t>(count),
                                       static_cast<std::uint8_t>(count >> 8),
                                       static_cast<std::uint8_t>(number),
                                       static_cast<std::uint8_t>(number >> 8),
                                       static_cast<std::uint8_t>(frame),
                                       static_cast<std::uint8_t>(frame >> 8),
                                       static_cast<std::uint8_t>(frame >> 16),
                                       static_cast<std::uint8_t>(frame >> 24)};
    for (std::size_t i = 0; i < frameBytes; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(fill + i * step));
    }
    return bytes;
}

}  // namespace zevr::host
