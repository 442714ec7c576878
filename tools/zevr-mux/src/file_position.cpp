/*
 * Seeks and measures C files with 64-bit offsets, through the calls that Windows and POSIX systems
 * each provide.
 */
#include "file_position.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace zevr::mux {

bool seekFile(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::optional<std::uint64_t> regularFileSize(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
#else
    struct stat status {};
    // Pipes, devices and directories give nothing, as st_size is a byte length to rely on only for
    // regular files.
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
#endif
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace zevr::mux
