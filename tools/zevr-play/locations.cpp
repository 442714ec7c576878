/*
 * Finds files that belong to the program by starting from the folder the program runs from.
 * programFolder asks the system first and falls back on argv[0]; the candidate functions turn that
 * folder into an ordered list of paths, and firstFile picks the first that is a regular file. The
 * lists are built without touching the disk, so a caller can also use them to tell the user where
 * it looked.
 */
#include "locations.h"

#include <filesystem>
#include <system_error>

#include "module_loader.h"
#include "zevr/native_text/file_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

// The installed layout, relative to the folder of the installed program; set
// by the build from its install folders. Never a path of the build itself.
#ifndef ZEVR_MODULE_DIR_FROM_PROGRAM
#define ZEVR_MODULE_DIR_FROM_PROGRAM "../lib/zevr"
#endif
#ifndef ZEVR_SAMPLE_DIR_FROM_PROGRAM
#define ZEVR_SAMPLE_DIR_FROM_PROGRAM "../share/zevr"
#endif

namespace zevr::player {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

constexpr const char* kSampleName = "sample.zevr";

// An empty text means that the system gave no usable answer, which sends programFolder to argv[0].
std::string runningProgram() {
#ifdef _WIN32
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length equal to MAX_PATH means the path was cut short, so it counts as no answer.
    return length > 0 && length < MAX_PATH
               ? native_text::utf8Of(std::filesystem::path(std::wstring(path, length)))
               : std::string();
#else
    char path[4096] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no zero byte at the end and returns -1 on failure, hence the explicit length
    // and the test for more than 0.
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
#endif
}

// With the error code argument a missing or unreadable path gives false instead of an exception. A
// folder of that name does not count, while a symbolic link to a file does.
bool isFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(native_text::pathOf(path), error);
}

// `relative` is written with '/', which Windows accepts as well; the result
// is shown to the user, so "bin/../lib" is folded to "lib".
std::string join(const std::string& folder, const std::string& relative, const char* name) {
    const std::filesystem::path path = native_text::pathOf(folder) / relative / name;
    return native_text::utf8Of(path.lexically_normal());
}

std::optional<std::string> firstFile(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        if (isFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string programFolder(const char* argv0) {
    std::string program = runningProgram();
    if (program.empty() && argv0 != nullptr) {
        program = argv0;
    }
    // Either separator ends the folder: "/opt/z/bin/zevr-play" gives "/opt/z/bin", and a bare
    // "zevr-play" gives ".".
    const std::size_t cut = program.find_last_of("/\\");
    if (cut == std::string::npos) {
        return ".";
    }
    return program.substr(0, cut);
}

// With the default folders, "/opt/z/bin" gives "/opt/z/bin/zevrff.so" and then
// "/opt/z/lib/zevr/zevrff.so" outside Windows.
std::vector<std::string> moduleCandidates(const std::string& folder) {
    const char* name = defaultModuleName();
    return {folder + kSeparator + name, join(folder, ZEVR_MODULE_DIR_FROM_PROGRAM, name)};
}

std::vector<std::string> sampleCandidates(const std::string& folder) {
    return {folder + kSeparator + kSampleName, join(folder, ZEVR_SAMPLE_DIR_FROM_PROGRAM, kSampleName)};
}

std::string defaultModulePath(const char* argv0) {
    const std::vector<std::string> candidates = moduleCandidates(programFolder(argv0));
    // front() needs a list that is not empty, which moduleCandidates ensures. The path is returned
    // exactly as listed, and main relies on this when it compares it with the candidates.
    return firstFile(candidates).value_or(candidates.front());
}

std::optional<std::string> samplePath(const char* argv0) {
    return firstFile(sampleCandidates(programFolder(argv0)));
}

}  // namespace zevr::player
