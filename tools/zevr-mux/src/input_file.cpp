/*
 * Opens a regular file, notes its size once, and serves reads at given offsets that are checked
 * against that size first. readRange allocates a buffer and fills it through readAt, which tracks
 * the stream's position to save seeks.
 */
#include "input_file.h"

#include <cerrno>
#include <cstring>

#include "bytes.h"
#include "file_position.h"
#include "zevr/native_text/wide_path.h"

namespace zevr::mux {

Result<InputFile> InputFile::open(const std::string& path) {
#ifdef _WIN32
    // The wide API opens names in any script; fopen only those of the ANSI code page.
    std::FILE* file = _wfopen(native_text::widen(path).c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (file == nullptr) return Failure{"cannot open " + path + ": " + std::strerror(errno)};
    const auto size = regularFileSize(file);
    // No InputFile owns the handle yet, so it has to be closed by hand on this path.
    if (!size) {
        std::fclose(file);
        return Failure{path + " is not a regular file"};
    }
    return InputFile(file, *size);
}

bool InputFile::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!fits(size_, offset, out.size())) return false;
    // Frames are read in file order, so most reads need no seek.
    if (offset != position_) {
        if (!seekFile(file_.get(), offset)) return false;
        // Set only once the seek has worked, so that position_ keeps matching the stream.
        position_ = offset;
    }
    const std::size_t got = std::fread(out.data(), 1, out.size(), file_.get());
    // A short read moves the stream as well, so the bytes that did arrive are counted even when
    // the call returns false.
    position_ += got;
    return got == out.size();
}

Result<std::vector<std::uint8_t>> InputFile::readRange(std::uint64_t offset, std::uint64_t length,
                                                       const std::string& what) {
    // Checked before the buffer is made: a length from a damaged header fails here instead of
    // asking for gigabytes of memory.
    if (!fits(size_, offset, length)) return Failure{cutShortMessage(size_, what, offset + length)};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (!readAt(offset, bytes)) return Failure{"cannot read " + what};
    return bytes;
}

std::string cutShortMessage(std::uint64_t fileSize, const std::string& what, std::uint64_t neededEnd) {
    return "input is cut short at byte " + std::to_string(fileSize) + ": " + what + " runs to byte " +
           std::to_string(neededEnd);
}

}  // namespace zevr::mux
