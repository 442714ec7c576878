#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "native_file.h"

namespace zevr::player {

NativeFile::Opened NativeFile::open(const std::string& path) {
    Opened opened;
    int fd = -1;
#ifdef O_NOATIME
    // Playing a file is no access worth recording: without the access time
    // every read of a frame skips the kernel's test whether to update it.
    // Only the file's owner may ask for that; anyone else opens it plainly.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
#else
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0) {
        opened.error = std::strerror(errno);
        return opened;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        opened.error = std::strerror(errno);
        ::close(fd);
        return opened;
    }
    if (S_ISDIR(info.st_mode)) {
        opened.error = std::strerror(EISDIR);
        ::close(fd);
        return opened;
    }
    if (!S_ISREG(info.st_mode)) {
        opened.error = "not a regular file";
        ::close(fd);
        return opened;
    }
    // Read from the start to the end, frame after frame: the kernel may read
    // ahead further. Only advice; a refusal changes nothing.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    opened.file.emplace(NativeFile(fd, static_cast<std::uint64_t>(info.st_size)));
    return opened;
}

void NativeFile::closeHandle() noexcept {
    if (open_) {
        ::close(handle_);
        open_ = false;
    }
}

bool NativeFile::seek(std::uint64_t offset) noexcept {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
        return false;
    }
    return ::lseek(handle_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::optional<std::size_t> NativeFile::read(std::uint8_t* out, std::size_t count) noexcept {
    std::size_t done = 0;
    while (done < count) {
        ssize_t got = ::read(handle_, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;  // the end of the file
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace zevr::player

#endif
