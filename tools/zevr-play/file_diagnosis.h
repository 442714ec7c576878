// Why a file that the module refused as "Invalid file format" is not a
// recording, in words a user can act on: an empty file, one too short to
// hold a recording's header region, or an AVI file without the recording
// signature, which zevr-mux converts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zevr::player {

// `firstBytes` are the file's first bytes (up to 88), `size` its length.
std::optional<std::string> diagnoseRefusedFile(const std::string& path, std::uint64_t size,
                                               std::span<const std::uint8_t> firstBytes);

}  // namespace zevr::player
