/*
 * Writes a byte stream to a C stream and keeps the first failure, after which append and patch
 * refuse further work. size_ counts the bytes appended and is where the next append lands; patch
 * goes back over bytes already counted and then restores that position. With a finished header
 * given, append swaps it in over the leading bytes and patch only compares. The destructor drops
 * the result of close, so a caller that needs the verdict must call close itself.
 */
#include "output_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_position.h"

namespace zevr::mux {

OutputSink::~OutputSink() {
    close();
}

bool OutputSink::fail(std::string reason) {
    if (!failure_) failure_ = std::move(reason);
    return false;
}

bool OutputSink::append(std::span<const std::uint8_t> bytes) {
    if (file_ == nullptr || failure_) return false;
    if (bytes.empty()) return true;
    std::span<const std::uint8_t> out = bytes;
    std::vector<std::uint8_t> replaced;
    if (size_ < finishedHeader_.size()) {
        // The part of the provisional header that this append covers, from the finished one.
        replaced.assign(bytes.begin(), bytes.end());
        // With a finished header of 100 bytes, size_ at 90 and 30 bytes coming in, from is 90 and
        // count is 10: ten bytes are replaced and twenty pass unchanged.
        const std::size_t from = static_cast<std::size_t>(size_);
        const std::size_t count = std::min(replaced.size(), finishedHeader_.size() - from);
        std::copy_n(finishedHeader_.begin() + static_cast<std::ptrdiff_t>(from), count, replaced.begin());
        out = replaced;
    }
    errno = 0;
    if (std::fwrite(out.data(), 1, out.size(), file_) != out.size())
        return fail(errno != 0 ? std::strerror(errno) : "the write failed");
    size_ += out.size();
    return true;
}

bool OutputSink::patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (file_ == nullptr || failure_) return false;
    // Subtracting after the first test avoids offset + size, which could wrap.
    if (offset > size_ || bytes.size() > size_ - offset) return fail("a header field lies past the output");
    if (!finishedHeader_.empty()) {
        const bool agrees = offset <= finishedHeader_.size() &&
                            bytes.size() <= finishedHeader_.size() - offset &&
                            std::equal(bytes.begin(), bytes.end(),
                                       finishedHeader_.begin() + static_cast<std::ptrdiff_t>(offset));
        return agrees ||
               fail("the frames differ from what the index announced, and the header is already written");
    }
    errno = 0;
    if (!seekFile(file_, offset)) return fail(std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    if (!written) return fail(errno != 0 ? std::strerror(errno) : "the write failed");
    // Later appends must land at the end again.
    if (!seekFile(file_, size_)) return fail(std::strerror(errno));
    return true;
}

bool OutputSink::close() {
    if (file_ == nullptr) return !failure_;
    errno = 0;
    const bool flushed = std::fflush(file_) == 0;
    if (!flushed) fail(errno != 0 ? std::strerror(errno) : "the write failed");
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    if (!closed) fail(errno != 0 ? std::strerror(errno) : "closing failed");
    // The pointer is invalid after fclose even when that fails; null makes a repeated close return
    // the same verdict.
    file_ = nullptr;
    return !failure_;
}

}  // namespace zevr::mux
