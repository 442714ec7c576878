#pragma once

// Reads recording bytes for the checks, independently of the writer's own code.

#include <cstdint>
#include <string>
#include <vector>

namespace zevr::writer::testing {

using Bytes = std::vector<std::uint8_t>;

// Both return an impossible value past the end, so that a short file fails the
// comparison instead of reading out of bounds.
inline std::uint64_t u32At(const Bytes& file, std::size_t offset) {
    if (offset > file.size() || file.size() - offset < 4) return ~std::uint64_t{0};
    return std::uint64_t{file[offset]} | std::uint64_t{file[offset + 1]} << 8 |
           std::uint64_t{file[offset + 2]} << 16 | std::uint64_t{file[offset + 3]} << 24;
}

inline std::string codeAt(const Bytes& file, std::size_t offset) {
    if (offset > file.size() || file.size() - offset < 4) return "<past end>";
    return std::string(file.begin() + static_cast<std::ptrdiff_t>(offset),
                       file.begin() + static_cast<std::ptrdiff_t>(offset + 4));
}

}  // namespace zevr::writer::testing
