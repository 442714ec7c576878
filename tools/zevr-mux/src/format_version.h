#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zevr::mux {

struct FormatVersion {
    std::uint8_t major = 1;
    std::uint8_t minor = 0;
};

// "MAJOR.MINOR", each 0 to 255.
std::optional<FormatVersion> parseFormatVersion(std::string_view text);

// Players accept every 0.x version and 1.0, nothing later.
bool isPlayableVersion(FormatVersion version);

}  // namespace zevr::mux
