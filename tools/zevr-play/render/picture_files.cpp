/*
 * Turns decoded pictures into numbered PNG files through an encoder that may hand a file back
 * later than its picture went in. Each call therefore writes whatever files are ready, found by
 * their tags, and finish() must be called last to collect the rest. Errors come out as exceptions
 * from picture() but as a returned text from finish().
 */
#include "picture_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "file_replace.h"

namespace zevr::render {

std::string pictureFileName(std::uint32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", static_cast<unsigned>(number));
    return name;
}

bool isPictureFileName(std::string_view name) {
    constexpr std::string_view kPrefix = "frame-";
    constexpr std::string_view kSuffix = ".png";
    // The length test comes first, so the subtraction below cannot wrap and at least six digits
    // are left between prefix and suffix.
    if (name.size() < kPrefix.size() + 6 + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view digits =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

PictureFileNames pictureFilesIn(const std::string& folder) {
    PictureFileNames found;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // Both calls report through the error code instead of throwing; names found before a failure
    // are still returned beside the error.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (isPictureFileName(name)) {
            found.names.push_back(std::move(name));
        }
    }
    if (error) {
        found.error = error.message();
    }
    // Sorted as text: frame-1000000.png comes before frame-999999.png.
    std::sort(found.names.begin(), found.names.end());
    return found;
}

void PictureFiles::picture(const DecodedPicture& picture) {
    std::vector<PngEncoder::Encoded> files;
    const bool encoded = encoder_.add(picture.picture, picture.number, files);
    // Written even when the encoder failed, because the list may hold finished files of earlier
    // pictures.
    if (auto error = write(files)) {
        throw std::runtime_error(*error);
    }
    if (!encoded) {
        throw std::runtime_error("cannot encode " + folder_ + "/" + pictureFileName(picture.number) + ": " +
                                 encoder_.error());
    }
}

std::optional<std::string> PictureFiles::finish() {
    std::vector<PngEncoder::Encoded> files;
    const bool encoded = encoder_.finish(files);
    if (auto error = write(files)) {
        return error;
    }
    if (!encoded) {
        return "cannot encode the last pictures: " + encoder_.error();
    }
    return std::nullopt;
}

std::optional<std::string> PictureFiles::write(const std::vector<PngEncoder::Encoded>& files) {
    for (const PngEncoder::Encoded& file : files) {
        // The first failure ends the loop, so written_ counts just the files that are in place.
        if (auto error = replaceFile(folder_ + "/" + pictureFileName(static_cast<std::uint32_t>(file.tag)),
                                     file.bytes)) {
            return error;
        }
        ++written_;
    }
    return std::nullopt;
}

}  // namespace zevr::render
