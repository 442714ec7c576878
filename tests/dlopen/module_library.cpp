#include "module_library.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zevr::test {

#ifdef _WIN32

namespace {

constexpr wchar_t kModuleName[] = L"zevrff.dll";

std::string lastError(const char* what) {
    return std::string(what) + " failed: error " + std::to_string(GetLastError());
}

// The DLL beside this program, whatever the current folder is.
std::wstring modulePath() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
           path.size()) {
        path.resize(path.size() * 2);
    }
    path.resize(length);
    const auto slash = path.find_last_of(L"\\/");
    path.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return path + kModuleName;
}

}  // namespace

ModuleLibrary::ModuleLibrary() {
    HMODULE module = LoadLibraryW(modulePath().c_str());
    if (module == nullptr) {
        error_ = lastError("LoadLibraryW");
        return;
    }
    handle_ = module;
    FARPROC found = GetProcAddress(module, RMA_ENTRY_NAME);
    if (found == nullptr) {
        error_ = lastError("GetProcAddress");
        return;
    }
    // Through the generic function type, which converts to any other.
    entry_ = reinterpret_cast<RMACreateInstanceFunction>(reinterpret_cast<void (*)()>(found));
}

bool ModuleLibrary::unload() {
    HMODULE module = static_cast<HMODULE>(handle_);
    handle_ = nullptr;
    entry_ = nullptr;
    if (module != nullptr && FreeLibrary(module) == 0) {
        error_ = lastError("FreeLibrary");
        return false;
    }
    return module != nullptr;
}

bool ModuleLibrary::mapped() {
    return GetModuleHandleW(kModuleName) != nullptr;
}

#else

namespace {

std::string lastError(const char* what) {
    const char* reason = dlerror();
    return std::string(what) + " failed: " + (reason != nullptr ? reason : "no reason given");
}

}  // namespace

ModuleLibrary::ModuleLibrary() {
    handle_ = dlopen(ZEVR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        error_ = lastError("dlopen");
        return;
    }
    void* found = dlsym(handle_, RMA_ENTRY_NAME);
    if (found == nullptr) {
        error_ = lastError("dlsym");
        return;
    }
    static_assert(sizeof entry_ == sizeof found);
    std::memcpy(&entry_, &found, sizeof entry_);
}

bool ModuleLibrary::unload() {
    void* handle = handle_;
    handle_ = nullptr;
    entry_ = nullptr;
    if (handle != nullptr && dlclose(handle) != 0) {
        error_ = lastError("dlclose");
        return false;
    }
    return handle != nullptr;
}

bool ModuleLibrary::mapped() {
    // RTLD_NOLOAD finds a loaded library without loading it, and counts one
    // more use of it that is given back at once.
    void* handle = dlopen(ZEVR_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}

#endif

ModuleLibrary::~ModuleLibrary() {
    unload();
}

}  // namespace zevr::test
