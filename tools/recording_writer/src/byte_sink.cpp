/*
 * Implements two sinks, one appending to a caller's vector and one to a stdio file. Both bound a
 * patch by what has been appended, which FileSink tracks in size_.
 */
#include "zevr/writer/byte_sink.h"

#include <sys/types.h>
#include <algorithm>

namespace zevr::writer {

bool VectorSink::append(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
}

bool VectorSink::patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    // Subtracting after the first test avoids the wrap that offset + size could have; with 100
    // bytes held, offset 96 takes 4 bytes but not 5.
    if (offset > bytes_.size() || bytes.size() > bytes_.size() - offset) return false;
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

FileSink::FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}

FileSink::~FileSink() {
    close();
}

bool FileSink::append(std::span<const std::uint8_t> bytes) {
    if (file_ == nullptr) return false;
    if (bytes.empty()) return true;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return false;
    size_ += bytes.size();
    return true;
}

bool FileSink::patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (file_ == nullptr) return false;
    if (offset > size_ || bytes.size() > size_ - offset) return false;
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    // Later appends must land at the end again.
    return fseeko(file_, 0, SEEK_END) == 0 && written;
}

bool FileSink::close() {
    if (file_ == nullptr) return true;
    const bool flushed = std::fflush(file_) == 0;
    // Kept apart from the flush so that the file is closed even when flushing failed.
    const bool closed = std::fclose(file_) == 0;
    // Lets the destructor call close() again without closing twice.
    file_ = nullptr;
    return flushed && closed;
}

}  // namespace zevr::writer
