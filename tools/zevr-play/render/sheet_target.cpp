/*
 * Decides whether the contact sheet may be written to a path, before any work is done on it.
 * Refusals that replace cannot lift come first, then those it can, and an empty result means go
 * ahead.
 */
#include "sheet_target.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zevr::render {

bool startsAsAvi(std::span<const std::uint8_t> firstBytes) {
    // Bytes 4 to 7 hold the RIFF size, which varies, so they are skipped.
    return firstBytes.size() >= 12 && std::memcmp(firstBytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(firstBytes.data() + 8, "AVI ", 4) == 0;
}

bool hasPngSuffix(std::string_view name) {
    constexpr std::string_view kSuffix = ".png";
    if (name.size() <= kSuffix.size()) {
        return false;
    }
    const std::string_view end = name.substr(name.size() - kSuffix.size());
    // Only the name's side is lowered, so ".PNG" matches too. The cast matters because tolower is
    // undefined for negative char values.
    return std::equal(end.begin(), end.end(), kSuffix.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::optional<std::string> refuseSheetTarget(const std::string& target, const std::string& played,
                                             bool replace) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(target, error);
    const bool exists = !error && std::filesystem::exists(status);
    if (exists && std::filesystem::is_directory(status)) {
        return "--thumbnails " + target +
               " is a folder; give the contact sheet's file name, such as sheet.png";
    }
    // Compares the files themselves, not the spelling of the paths, so a link to the recording is
    // caught. It stands before the replace check so that -y cannot overwrite what is being played.
    if (exists && std::filesystem::equivalent(target, played, error)) {
        return "--thumbnails " + target + " is the recording being played";
    }
    if (replace) {
        return std::nullopt;
    }
    if (exists) {
        std::array<std::uint8_t, 12> first{};
        std::ifstream file(target, std::ios::binary);
        file.read(reinterpret_cast<char*>(first.data()), first.size());
        // gcount limits the span to what was read, so a file under 12 bytes is no AVI. Both
        // outcomes refuse; only the message differs.
        if (startsAsAvi(
                std::span<const std::uint8_t>(first.data(), static_cast<std::size_t>(file.gcount())))) {
            return "--thumbnails " + target +
                   " is a recording (an AVI file), not a contact sheet; give -y to replace it";
        }
        return "--thumbnails " + target + " already exists; give -y to replace it";
    }
    if (!hasPngSuffix(target)) {
        return "--thumbnails " + target +
               " does not end in .png; give -y to write the PNG contact sheet there all the same";
    }
    return std::nullopt;
}

}  // namespace zevr::render
