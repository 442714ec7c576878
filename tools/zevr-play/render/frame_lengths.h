// Each frame's own length from a recording's index: the dwChunkLength of
// every 16-byte entry, frame 0 first. A frame's packets carry its chunk's
// pad byte too; a decoder is handed only the frame's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zevr::render {

// Where the index chunk starts: 2044 plus the movi list size that the
// header region holds at 2040; empty for a region too short to hold it.
std::optional<std::uint64_t> indexChunkOffset(std::span<const std::uint8_t> headerRegion);

// The index body's entries' lengths; a last entry cut short is left out.
std::vector<std::uint32_t> frameLengths(std::span<const std::uint8_t> indexBody);

}  // namespace zevr::render
