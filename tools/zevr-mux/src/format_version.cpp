/*
 * Splits a version at its first dot, reads each side as a whole decimal byte, and tells which
 * versions play.
 */
#include "format_version.h"

#include <charconv>

namespace zevr::mux {

namespace {

std::optional<std::uint8_t> parseByte(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit, so the end test refuses trailing text: "1.0.2"
    // fails because the minor part "0.2" stops at its dot. 256 fails the range test.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<FormatVersion> parseFormatVersion(std::string_view text) {
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto major = parseByte(text.substr(0, dot));
    const auto minor = parseByte(text.substr(dot + 1));
    if (!major || !minor) return std::nullopt;
    return FormatVersion{*major, *minor};
}

bool isPlayableVersion(FormatVersion version) {
    return version.major == 0 || (version.major == 1 && version.minor == 0);
}

}  // namespace zevr::mux
