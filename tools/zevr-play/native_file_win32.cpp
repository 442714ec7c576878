/*
 * Implements opening, seeking, reading and closing for Windows. An opened handle and its size go
 * into a NativeFile, whose closeHandle gives the handle back once; a failure on the way yields a
 * message instead and leaves nothing open. Seeks and reads share the system's file position, so a
 * read continues where the last seek or read stopped.
 */
#ifdef _WIN32

#include <windows.h>

#include <string>

#include "native_file.h"
#include "zevr/native_text/wide_path.h"

namespace zevr::player {

namespace {

// The system's message for an error code, in English where the system has
// it, without the trailing line break.
std::string systemMessage(DWORD code) {
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    // The system ends its messages with a full stop and CR LF; the loop takes them off from the
    // end, and a failed lookup, with length 0, skips it.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) {
        --length;
    }
    if (length == 0) {
        return "error " + std::to_string(code);
    }
    return std::string(text, length);
}

}  // namespace

NativeFile::Opened NativeFile::open(const std::string& path) {
    Opened opened;
    // The wide API, so that names in any script open.
    const std::wstring wide = native_text::widen(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // Tested first because CreateFileW refuses a plain open of a folder as access denied, which
    // would mislead. A path without attributes goes on, so that CreateFileW supplies the reason.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        opened.error = "Is a directory";
        return opened;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        opened.error = systemMessage(GetLastError());
        return opened;
    }
    DWORD high = 0;
    DWORD low = GetFileSize(handle, &high);
    // 0xFFFFFFFF is also a valid low half, so only the error code tells a failure from such a
    // size.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        opened.error = systemMessage(GetLastError());
        CloseHandle(handle);
        return opened;
    }
    std::uint64_t size = (static_cast<std::uint64_t>(high) << 32) | low;
    opened.file.emplace(NativeFile(handle, size));
    return opened;
}

void NativeFile::closeHandle() noexcept {
    if (open_) {
        CloseHandle(static_cast<HANDLE>(handle_));
        open_ = false;
    }
}

bool NativeFile::seek(std::uint64_t offset) noexcept {
    // The offset travels in two halves: 5 GiB is high 1 and low 0x40000000. The call may also
    // write to high, so it must be a variable.
    LONG high = static_cast<LONG>(offset >> 32);
    DWORD low = SetFilePointer(static_cast<HANDLE>(handle_), static_cast<LONG>(offset & 0xFFFFFFFFu), &high,
                               FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

std::optional<std::size_t> NativeFile::read(std::uint8_t* out, std::size_t count) noexcept {
    std::size_t done = 0;
    while (done < count) {
        DWORD chunk = static_cast<DWORD>(count - done);
        DWORD got = 0;
        if (!ReadFile(static_cast<HANDLE>(handle_), out + done, chunk, &got, nullptr)) {
            return std::nullopt;
        }
        if (got == 0) {
            break;  // the end of the file
        }
        done += got;
    }
    return done;
}

}  // namespace zevr::player

#endif
