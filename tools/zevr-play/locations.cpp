#include "locations.h"

#include <filesystem>
#include <system_error>

#include "module_loader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zevr::player {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string runningProgram() {
#ifdef _WIN32
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
#else
    char path[4096] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
#endif
}

bool isFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string programFolder(const char* argv0) {
    std::string program = runningProgram();
    if (program.empty() && argv0 != nullptr) {
        program = argv0;
    }
    const std::size_t cut = program.find_last_of("/\\");
    if (cut == std::string::npos) {
        return ".";
    }
    return program.substr(0, cut);
}

std::string defaultModulePath(const char* argv0) {
    return programFolder(argv0) + kSeparator + player::defaultModuleName();
}

std::optional<std::string> samplePath(const char* argv0) {
    if (isFile(ZEVR_SOURCE_SAMPLE)) {
        return std::string(ZEVR_SOURCE_SAMPLE);
    }
    const std::string beside = programFolder(argv0) + kSeparator + "sample.zevr";
    if (isFile(beside)) {
        return beside;
    }
    return std::nullopt;
}

}  // namespace zevr::player
