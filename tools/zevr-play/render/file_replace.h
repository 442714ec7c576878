// A file written whole or not at all: the bytes go to a temporary file
// beside it, which is renamed over the name only once every byte is
// written, so that a full disk or a kill leaves whatever file was there
// before untouched and never half a file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zevr::render {

// Empty when written; else "cannot write PATH: " and the system's reason.
// A file replaced keeps its permissions; a new one gets those the umask
// leaves of rw-rw-rw-.
std::optional<std::string> replaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace zevr::render
