// Reads a fuzz input as a stream of small decisions. Past the end every read
// gives 0, so any input, however short, is a complete program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zevr::fuzz {

class FuzzInput {
public:
    explicit FuzzInput(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    bool empty() const noexcept { return position_ >= bytes_.size(); }
    std::size_t left() const noexcept { return empty() ? 0 : bytes_.size() - position_; }

    std::uint8_t u8() noexcept { return empty() ? 0 : bytes_[position_++]; }
    std::uint16_t u16() noexcept {
        const auto low = u8();
        return static_cast<std::uint16_t>(low | (u8() << 8));
    }
    std::uint32_t u32() noexcept {
        const std::uint32_t low = u16();
        return low | (static_cast<std::uint32_t>(u16()) << 16);
    }
    // The next n bytes, fewer at the end.
    std::span<const std::uint8_t> take(std::size_t n) noexcept {
        const std::size_t count = n < left() ? n : left();
        auto part = bytes_.subspan(empty() ? bytes_.size() : position_, count);
        position_ += count;
        return part;
    }
    std::span<const std::uint8_t> rest() noexcept { return take(left()); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace zevr::fuzz
