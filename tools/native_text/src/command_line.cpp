#include "zevr/native_text/command_line.h"

#ifdef _WIN32
#include "zevr/native_text/wide_path.h"

// The C library's own split of the wide command line, the one wmain() gets;
// msvcrt.dll exports it, so the programs need no DLL beyond it and kernel32.
struct _startupinfo {
    int newmode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                              _startupinfo* info);
#endif

namespace zevr::native_text {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    _startupinfo info{0};
    if (__wgetmainargs(&count, &wide, &environment, 0, &info) >= 0 && wide != nullptr) {
        std::vector<std::string> arguments;
        arguments.reserve(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) arguments.push_back(narrow(wide[k]));
        return arguments;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

std::vector<char*> argumentPointers(std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace zevr::native_text
