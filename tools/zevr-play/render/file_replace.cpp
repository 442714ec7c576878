/*
 * Creates a temporary file, sets its mode, writes, closes and renames it, in that order. `reason`
 * holds the first failure, 0 meaning none so far, and stops the writing and the rename; the close
 * still happens, and the temporary is then unlinked.
 */
#include "file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zevr::render {

namespace {

// The permissions a new file gets: read once, since the umask is only
// read by setting it.
mode_t newFileMode() {
    static const mode_t mode = [] {
        // umask returns the old mask while setting a new one, hence the second call to put it
        // back. A mask of 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

std::string failure(const std::string& path, int reason) {
    return "cannot write " + path + ": " + std::strerror(reason);
}

}  // namespace

std::optional<std::string> replaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // In the target's own folder, because rename cannot move a file across file systems.
    std::string temporary = folder + "." + name + ".XXXXXX";
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return failure(path, errno);
    }
    temporary = pattern.data();
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : newFileMode();
    // mkstemp creates the file as 0600, and fchmod, unlike open, is not subject to the umask.
    int reason = ::fchmod(fd, mode) == 0 ? 0 : errno;
    for (std::size_t done = 0; reason == 0 && done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            // A write that returns 0 sets no errno; treating it as a full disk keeps the loop from
            // spinning.
            reason = wrote < 0 ? errno : ENOSPC;
            break;
        }
        // A write may take only part of the bytes; the next round goes on from there.
        done += static_cast<std::size_t>(wrote);
    }
    // A file system may tell of a full disk only when the file is closed.
    if (::close(fd) != 0 && reason == 0) {
        reason = errno;
    }
    if (reason == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = errno;
    }
    if (reason != 0) {
        ::unlink(temporary.c_str());
        return failure(path, reason);
    }
    return std::nullopt;
}

}  // namespace zevr::render
