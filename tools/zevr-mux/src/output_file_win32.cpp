// The output on Windows: links followed to their final path, the kind of an
// existing output told by GetFileType, the temporary file made with
// CREATE_NEW beside it and put in place with ReplaceFile (which keeps the
// replaced file's security) or MoveFileEx, the replaced file's attributes
// (read-only among them) put back afterwards. Every name goes through the
// wide API, so that names in any script work. A new file is moved without
// MOVEFILE_REPLACE_EXISTING, so that one another run finished meanwhile stays.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output_file.h"
#include "temporary_name.h"
#include "zevr/native_text/wide_path.h"

namespace zevr::mux {

namespace {

constexpr int kMostTries = 100;
constexpr std::size_t kNameMax = 255;

// The one temporary file a run has, for the console's interrupt handler.
wchar_t pendingPath[MAX_PATH + 1];
volatile LONG pendingSet = 0;

// Held while the temporary file is made and named, so that an interrupt
// (whose handler runs in a thread of its own) waits for the name.
SRWLOCK pendingLock = SRWLOCK_INIT;

BOOL WINAPI removePendingOnInterrupt(DWORD) {
    AcquireSRWLockExclusive(&pendingLock);
    if (pendingSet != 0) DeleteFileW(pendingPath);
    pendingSet = 0;
    ReleaseSRWLockExclusive(&pendingLock);
    return FALSE;  // the default handler ends the process
}

void setPending(const std::string& path) {
    pendingSet = 0;
    const std::wstring wide = native_text::widen(path);
    const std::size_t length = wide.size() < MAX_PATH ? wide.size() : MAX_PATH;
    wide.copy(pendingPath, length);
    pendingPath[length] = L'\0';
    pendingSet = 1;
}

std::wstring wide(const std::string& path) {
    return native_text::widen(path);
}

// The reasons users of the POSIX build read, for the errors both systems have.
std::string systemReason(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "No such file or directory";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return "Permission denied";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "No space left on device";
        case ERROR_FILENAME_EXCED_RANGE: return "File name too long";
        default: break;
    }
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.'))
        --length;
    if (length == 0) return "error " + std::to_string(code);
    return std::string(text, length);
}

std::string lastReason() {
    return systemReason(GetLastError());
}

std::size_t lastSeparator(const std::string& path) {
    return path.find_last_of("\\/");
}

std::string directoryOf(const std::string& path) {
    const auto slash = lastSeparator(path);
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash + 1 == path.size() ? slash + 1 : slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = lastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// An existing file, device or pipe, opened only to ask about it.
HANDLE openToQuery(const std::string& path) {
    return CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool sameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// The file that a symbolic link or junction leads to, without the "\\?\" prefix.
std::string finalPath(HANDLE handle, const std::string& fallback) {
    wchar_t path[MAX_PATH + 8] = {};
    const DWORD size = sizeof path / sizeof path[0];
    const DWORD length = GetFinalPathNameByHandleW(handle, path, size, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= size) return fallback;
    std::string text = native_text::narrow(std::wstring_view(path, length));
    if (text.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + text.substr(8);
    if (text.rfind("\\\\?\\", 0) == 0) return text.substr(4);
    return text;
}

std::size_t nameRoom(const std::string& directory) {
    const std::size_t used = wide(directory).size() + 1;
    const std::size_t pathRoom = used < MAX_PATH - 1 ? MAX_PATH - 1 - used : 0;
    return kNameMax < pathRoom ? kNameMax : pathRoom;
}

// A FILE* over a handle, which the FILE then owns.
std::FILE* streamOver(HANDLE handle) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) _close(descriptor);
    return file;
}

}  // namespace

void removePendingTemporary() {
    if (pendingSet != 0) DeleteFileW(pendingPath);
    pendingSet = 0;
}

Result<OutputTarget> resolveOutput(const std::string& input, const std::string& output, bool overwrite) {
    OutputTarget target{output, output, OutputTarget::Kind::New};
    if (output == kStandardOutputName) {
        DWORD mode = 0;
        if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
            return Failure{"standard output is a terminal; send it to a file or a pipe, or name the output"};
        }
        target.kind = OutputTarget::Kind::Stream;
        target.isStandardOutput = true;
        return target;
    }
    const DWORD attributes = GetFileAttributesW(wide(output).c_str());
    Handle existing(openToQuery(output));
    if (!existing.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return target;
        if (attributes == INVALID_FILE_ATTRIBUTES) return target;  // left to the creation to explain
        return Failure{"cannot open " + output + ": " + systemReason(error)};
    }
    Handle source(openToQuery(input));
    if (source.valid() && sameFile(source.get(), existing.get())) {
        return Failure{"the output " + output + " is the input"};
    }
    const DWORD type = GetFileType(existing.get());
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        target.kind = OutputTarget::Kind::Stream;
        return target;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Failure{"the output " + output +
                       " is a directory; zevr-mux writes only files, devices and pipes"};
    }
    if (type != FILE_TYPE_DISK) {
        return Failure{"the output " + output +
                       " is not a regular file; zevr-mux writes only files, devices and pipes"};
    }
    if (!overwrite) return Failure{alreadyExistsMessage(output)};
    target.kind = OutputTarget::Kind::RegularFile;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        target.path = finalPath(existing.get(), output);  // a link: replace the file it names
    }
    return target;
}

RecordingOutput::RecordingOutput(OutputTarget target, std::string temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {}

Result<std::unique_ptr<RecordingOutput>> RecordingOutput::open(const OutputTarget& target,
                                                               std::vector<std::uint8_t> finishedHeader) {
    if (target.kind == OutputTarget::Kind::Stream) {
        HANDLE handle = INVALID_HANDLE_VALUE;
        if (target.name == kStandardOutputName) {
            // A handle of its own, so that closing the recording leaves standard output open.
            if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(),
                                 &handle, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
                handle = INVALID_HANDLE_VALUE;
            }
        } else {
            handle = CreateFileW(wide(target.path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        if (handle == INVALID_HANDLE_VALUE)
            return Failure{"cannot write " + target.name + ": " + lastReason()};
        std::FILE* file = streamOver(handle);
        if (file == nullptr) return Failure{"cannot write " + target.name + ": " + std::strerror(errno)};
        std::unique_ptr<RecordingOutput> output(new RecordingOutput(target, ""));
        output->sink_ = std::make_unique<OutputSink>(file, std::move(finishedHeader));
        return output;
    }

    const std::string directory = directoryOf(target.path);
    const std::string pattern = temporaryName(nameOf(target.path), nameRoom(directory));
    const std::string prefix = directory + (directory.back() == '\\' || directory.back() == '/' ? "" : "\\") +
                               pattern.substr(0, pattern.size() - kUniquePlaceholder.size());
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        std::string temporary = prefix;
        for (std::size_t i = 0; i < kUniquePlaceholder.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            temporary += kDigits[(seed >> 16) % 36];
        }
        // The handler first, and the file made and named under the lock, so
        // that an interrupt right after the creation still finds the name.
        SetConsoleCtrlHandler(removePendingOnInterrupt, TRUE);
        AcquireSRWLockExclusive(&pendingLock);
        HANDLE handle = CreateFileW(wide(temporary).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = GetLastError();
        if (handle != INVALID_HANDLE_VALUE) setPending(temporary);
        ReleaseSRWLockExclusive(&pendingLock);
        if (handle == INVALID_HANDLE_VALUE) {
            if (error == ERROR_FILE_EXISTS) continue;
            return Failure{"cannot create a file beside " + target.name + ": " + systemReason(error)};
        }
        std::unique_ptr<RecordingOutput> output(new RecordingOutput(target, temporary));
        std::FILE* file = streamOver(handle);
        if (file == nullptr) return Failure{"cannot write " + target.name + ": " + std::strerror(errno)};
        output->sink_ = std::make_unique<OutputSink>(file);
        return output;
    }
    return Failure{"cannot create a file beside " + target.name + ": every name tried is taken"};
}

RecordingOutput::~RecordingOutput() {
    if (committed_ || temporary_.empty()) return;
    sink_.reset();
    DeleteFileW(wide(temporary_).c_str());
    pendingSet = 0;
}

Result<Done> RecordingOutput::commit() {
    if (!sink_->close()) return Failure{*failure()};
    if (temporary_.empty()) {
        committed_ = true;
        return Done{};
    }
    // A read-only file is replaced like any other, and is read-only again
    // afterwards: its attributes are cleared for the replacement and put back.
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const bool replacing = target_.kind == OutputTarget::Kind::RegularFile;
    const std::wstring path = wide(target_.path);
    const std::wstring temporary = wide(temporary_);
    const DWORD old = replacing ? GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool hadAttributes = old != INVALID_FILE_ATTRIBUTES;
    if (hadAttributes && (old & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(path.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
    }
    // ReplaceFile keeps the replaced file's security; a new file is moved into place.
    const bool replaced = replacing && ReplaceFileW(path.c_str(), temporary.c_str(), nullptr,
                                                    REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!replaced &&
        !MoveFileExW(temporary.c_str(), path.c_str(), replacing ? MOVEFILE_REPLACE_EXISTING : 0)) {
        const DWORD error = GetLastError();
        if (hadAttributes) SetFileAttributesW(path.c_str(), old);
        if (!replacing && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
            return Failure{alreadyExistsMessage(target_.name)};
        return Failure{"cannot put the finished recording in place of " + target_.name + ": " +
                       systemReason(error)};
    }
    if (hadAttributes)
        SetFileAttributesW(path.c_str(), (old & kKept) != 0 ? old & kKept : FILE_ATTRIBUTE_NORMAL);
    committed_ = true;
    pendingSet = 0;
    return Done{};
}

}  // namespace zevr::mux
