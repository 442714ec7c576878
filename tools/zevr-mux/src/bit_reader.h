#pragma once

#include <cstdint>
#include <optional>

#include "bytes.h"

namespace zevr::mux {

// Reads a bitstream most significant bit first, as MPEG headers are coded.
// Every read past the end gives nothing, and so does each one after it.
class BitReader {
public:
    explicit BitReader(Bytes bytes) : bytes_(bytes) {}

    // `count` bits, at most 32.
    std::optional<std::uint32_t> bits(unsigned count);
    bool skip(unsigned count) { return bits(count).has_value(); }
    // Exp-Golomb codes of H.264: ue(v) and se(v).
    std::optional<std::uint32_t> unsignedExpGolomb();
    std::optional<std::int32_t> signedExpGolomb();

private:
    Bytes bytes_;
    std::uint64_t position_ = 0;  // in bits
    bool failed_ = false;
};

}  // namespace zevr::mux
