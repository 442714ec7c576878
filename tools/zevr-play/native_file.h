// A file opened for reading with the operating system's own calls: POSIX
// open/read/lseek, or CreateFileA/ReadFile/SetFilePointer on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zevr::player {

class NativeFile {
public:
    struct Opened;

    // The file, or the reason it cannot be read ("No such file or
    // directory", "Permission denied", "Is a directory").
    static Opened open(const std::string& path);

    NativeFile(NativeFile&& other) noexcept;
    NativeFile& operator=(NativeFile&& other) noexcept;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;
    ~NativeFile();

    // The size when the file was opened.
    std::uint64_t size() const noexcept { return size_; }
    // Moves the position to `offset` from the start; false when refused.
    bool seek(std::uint64_t offset) noexcept;
    // One read of up to `count` bytes at the position, repeated only when
    // the system delivers less before the end; the bytes read, or nothing
    // on an error.
    std::optional<std::size_t> read(std::uint8_t* out, std::size_t count) noexcept;

private:
#ifdef _WIN32
    using Handle = void*;
#else
    using Handle = int;
#endif
    NativeFile(Handle handle, std::uint64_t size) noexcept : handle_(handle), size_(size) {}
    void closeHandle() noexcept;

    Handle handle_;
    std::uint64_t size_ = 0;
    bool open_ = true;
};

struct NativeFile::Opened {
    std::optional<NativeFile> file;
    std::string error;  // when `file` is empty
};

}  // namespace zevr::player
