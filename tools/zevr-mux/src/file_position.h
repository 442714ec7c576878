#pragma once

#include <cstdint>
#include <cstdio>

namespace zevr::mux {

// Moves a stdio stream to a 64-bit offset from the file's start.
bool seekFile(std::FILE* file, std::uint64_t offset);

}  // namespace zevr::mux
