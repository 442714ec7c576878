#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace zevr::writer {

// Where a recording goes. Bytes are appended in order; the few size fields
// that are known only at the end are patched in place afterwards.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool append(std::span<const std::uint8_t> bytes) = 0;
    // Overwrites bytes already appended; never extends the output.
    virtual bool patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
};

class VectorSink final : public ByteSink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& target) : bytes_(target) {}
    bool append(std::span<const std::uint8_t> bytes) override;
    bool patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;

private:
    std::vector<std::uint8_t>& bytes_;
};

// Writes to a file that it creates (or truncates). Check isOpen() before use.
class FileSink final : public ByteSink {
public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    bool append(std::span<const std::uint8_t> bytes) override;
    bool patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    // Flushes and closes; false when any buffered byte could not be written.
    bool close();

private:
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
};

}  // namespace zevr::writer
