#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zevr::writer {

// A four-character code: four bytes in file order, no terminator.
struct FourCC {
    std::array<std::uint8_t, 4> bytes{};

    constexpr FourCC() = default;
    // Implicit on purpose, so that fixtures read `frame.chunkId = "01wb"`.
    constexpr FourCC(const char (&text)[5])  // NOLINT(google-explicit-constructor)
        : bytes{static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
                static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])} {}
    static FourCC fromBytes(std::span<const std::uint8_t, 4> raw);

    friend bool operator==(const FourCC&, const FourCC&) = default;

    // Printable characters as they are, anything else as \xNN.
    std::string printable() const;
};

}  // namespace zevr::writer
