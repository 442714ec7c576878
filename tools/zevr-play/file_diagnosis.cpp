/*
 * Explains a refused file by testing its size and three markers in its first bytes; the order of
 * the tests decides which explanation wins.
 */
#include "file_diagnosis.h"

#include <cstring>

namespace zevr::player {

namespace {

// A recording's header region takes the file's first 2048 bytes.
constexpr std::uint64_t kHeaderRegionSize = 2048;
constexpr std::size_t kSignatureOffset = 72;

}  // namespace

std::optional<std::string> diagnoseRefusedFile(const std::string& path, std::uint64_t size,
                                               std::span<const std::uint8_t> firstBytes) {
    if (size == 0) {
        return path + " is empty";
    }
    // At least 76 bytes must be there before any comparison, since the signature occupies bytes 72
    // to 75.
    const bool avi = firstBytes.size() >= kSignatureOffset + 4 &&
                     std::memcmp(firstBytes.data(), "RIFF", 4) == 0 &&
                     std::memcmp(firstBytes.data() + 8, "AVI ", 4) == 0;
    const bool signed_ = avi && std::memcmp(firstBytes.data() + kSignatureOffset, "ZVR ", 4) == 0;
    // Tested before the length, so an unsigned AVI of 500 bytes gets the conversion hint, not "too
    // short".
    if (avi && !signed_) {
        return path +
               " is an AVI file without the recording signature; zevr-mux converts it into a recording: "
               "zevr-mux " +
               path + " OUT.zevr";
    }
    if (size < kHeaderRegionSize) {
        return path + " is too short for a recording: " + std::to_string(size) +
               " bytes, where a recording's header region alone takes 2048";
    }
    // No explanation fits: 2048 bytes or more, and either signed or not an AVI file.
    return std::nullopt;
}

}  // namespace zevr::player
