/*
 * Writes each frame to its own file and recognises such files by name in a folder. Naming and
 * recognition must agree: a change to the pattern in extractedName needs the same change in
 * isExtractedName.
 */
#include "frame_extractor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "zevr/native_text/file_path.h"

namespace zevr::player {

std::string extractedName(rma::UINT32 number, std::span<const std::uint8_t> bytes) {
    const bool jpeg = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    char name[32];
    // Six digits is a minimum: 123 gives 000123, while 1234567 keeps all seven.
    std::snprintf(name, sizeof name, "frame-%06u.%s", static_cast<unsigned>(number), jpeg ? "jpg" : "bin");
    return name;
}

bool isExtractedName(std::string_view name) {
    constexpr std::string_view kPrefix = "frame-";
    constexpr std::size_t kSuffix = 4;  // ".jpg", ".bin"
    // The shortest name has 6 + 6 + 4 = 16 characters; this check also keeps the substr calls
    // below in range.
    if (name.size() < kPrefix.size() + 6 + kSuffix || name.substr(0, kPrefix.size()) != kPrefix) {
        return false;
    }
    const std::string_view suffix = name.substr(name.size() - kSuffix);
    const std::string_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix);
    return (suffix == ".jpg" || suffix == ".bin") &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

FrameFiles frameFilesIn(const std::string& folder) {
    FrameFiles found;
    std::error_code error;
    std::filesystem::directory_iterator entries(native_text::pathOf(folder), error);
    // An error ends the walk, and the names found until then are returned along with its message.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = native_text::utf8Of(entries->path().filename());
        if (isExtractedName(name)) {
            found.names.push_back(std::move(name));
        }
    }
    if (error) {
        found.error = error.message();
    }
    // Text order, which matches number order only among names with equally many digits.
    std::sort(found.names.begin(), found.names.end());
    return found;
}

void FrameExtractor::frame(const player::FrameView& frame) {
    const std::string path = folder_ + "/" + extractedName(frame.frameNumber, frame.bytes);
#ifdef _WIN32
    std::FILE* file = _wfopen(native_text::pathOf(path).c_str(), L"wb");
#else
    std::FILE* file = std::fopen(path.c_str(), "wb");
#endif
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
    // A failed fwrite leaves its reason in errno; a full disk often shows
    // only when the buffer goes out, in fclose.
    errno = 0;
    const bool wrote = std::fwrite(frame.bytes.data(), 1, frame.bytes.size(), file) == frame.bytes.size();
    // Saved now because fclose may change errno.
    int reason = errno;
    // Closed even after a failed write, which releases the file before it is removed.
    const bool closed = std::fclose(file) == 0;
    // After a failed write the first reason stands; fclose's counts only when the write succeeded.
    if (wrote && !closed) {
        reason = errno;
    }
    if (!wrote || !closed) {
        // Half a frame is no frame.
        std::error_code ignored;
        std::filesystem::remove(native_text::pathOf(path), ignored);
        throw std::runtime_error("cannot write " + path + ": " +
                                 (reason != 0 ? std::strerror(reason) : "the write failed"));
    }
    // Reached only once the file is written and closed, so failed frames are not counted.
    ++written_;
}

}  // namespace zevr::player
