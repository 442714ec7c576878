// Decoding of one packet payload of stream 0: a 10-byte fragment header and
// the frame bytes behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The fragment's sizes, kFragmentHeaderSize, kFragmentPayloadMax and
// kMaxPacketSize, as the module defines them.
#include "decoders/frame_chunk.h"

namespace zevr::host {

struct Fragment {
    std::uint8_t marker = 0;
    std::uint8_t uncompressed = 0;
    std::uint16_t fragmentCount = 0;
    std::uint16_t fragmentNumber = 0;
    std::uint32_t frameNumber = 0;
    std::span<const std::uint8_t> frameBytes;  // points into the decoded payload
};

enum class FragmentError {
    None,
    TooShort,  // fewer than the 10 header bytes
    TooLong,   // more than 500 bytes
};

const char* fragmentErrorName(FragmentError error) noexcept;

struct DecodedFragment {
    FragmentError error = FragmentError::None;
    Fragment fragment;  // meaningful only without an error
    bool ok() const noexcept { return error == FragmentError::None; }
};

// Reads the header fields as they stand; whether they obey the renderer's
// rules is the FrameAssembler's question.
DecodedFragment decodeFragment(std::span<const std::uint8_t> payload) noexcept;

// The other way round, for test fixtures: a payload of the header fields as
// given, any of them out of the rules, followed by `frameBytes` bytes that
// count up from `fill` by `step`.
std::vector<std::uint8_t> fragmentPayload(std::uint8_t marker, std::uint8_t uncompressed, std::uint16_t count,
                                          std::uint16_t number, std::uint32_t frame, std::size_t frameBytes,
                                          std::uint8_t fill, std::uint8_t step = 0);

}  // namespace zevr::host
