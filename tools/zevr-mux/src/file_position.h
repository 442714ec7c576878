#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

namespace zevr::mux {

// Moves a stdio stream to a 64-bit offset from the file's start.
bool seekFile(std::FILE* file, std::uint64_t offset);

// The length of an open regular file; empty for anything else.
std::optional<std::uint64_t> regularFileSize(std::FILE* file);

}  // namespace zevr::mux
