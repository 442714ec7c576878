#include "module_loader.h"

#include <cstring>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "zevr/native_text/wide_path.h"
#else
#include <dlfcn.h>
#endif

namespace zevr::player {

#ifdef _WIN32

namespace {

std::string lastErrorText() {
    const DWORD code = GetLastError();
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) {
        --length;
    }
    return length > 0 ? std::string(text, length) : "error " + std::to_string(code);
}

}  // namespace

const char* defaultModuleName() noexcept {
    return "zevrff.dll";
}

LoadedModule::Loaded LoadedModule::load(const std::string& path) {
    Loaded loaded;
    // The file the user names, by its full path: a bare name would have the
    // loader search the program's folder, the system folders and PATH, and
    // load whichever DLL of that name it meets first. The DLLs it needs are
    // looked for beside it.
    const std::wstring named = native_text::widen(path);
    const DWORD room = GetFullPathNameW(named.c_str(), 0, nullptr, nullptr);
    std::wstring full(room, L'\0');
    const DWORD length = room == 0 ? 0 : GetFullPathNameW(named.c_str(), room, full.data(), nullptr);
    if (length == 0 || length >= room) {
        loaded.error = lastErrorText();
        return loaded;
    }
    full.resize(length);
    HMODULE handle = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle == nullptr) {
        loaded.error = lastErrorText();
        return loaded;
    }
    FARPROC found = GetProcAddress(handle, RMA_ENTRY_NAME);
    if (found == nullptr) {
        loaded.error = "no " RMA_ENTRY_NAME " in the module";
        FreeLibrary(handle);
        return loaded;
    }
    // Through the generic function type, which converts to any other.
    auto entry = reinterpret_cast<RMACreateInstanceFunction>(reinterpret_cast<void (*)()>(found));
    loaded.module = LoadedModule(handle, entry, path);
    loaded.ok = true;
    return loaded;
}

void LoadedModule::unload() noexcept {
    if (handle_ != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle_));
        handle_ = nullptr;
        entry_ = nullptr;
    }
}

#else

const char* defaultModuleName() noexcept {
    return "zevrff.so";
}

LoadedModule::Loaded LoadedModule::load(const std::string& path) {
    Loaded loaded;
    // A name without a slash would be looked up on the library path; the
    // user means the file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        loaded.error = reason != nullptr ? reason : "cannot be loaded";
        return loaded;
    }
    dlerror();
    void* found = dlsym(handle, RMA_ENTRY_NAME);
    if (found == nullptr) {
        loaded.error = "no " RMA_ENTRY_NAME " in the module";
        dlclose(handle);
        return loaded;
    }
    RMACreateInstanceFunction entry = nullptr;
    static_assert(sizeof entry == sizeof found);
    std::memcpy(&entry, &found, sizeof entry);
    loaded.module = LoadedModule(handle, entry, path);
    loaded.ok = true;
    return loaded;
}

void LoadedModule::unload() noexcept {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
        entry_ = nullptr;
    }
}

#endif

LoadedModule::LoadedModule(LoadedModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      entry_(std::exchange(other.entry_, nullptr)),
      path_(std::move(other.path_)) {}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept {
    if (this != &other) {
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
        entry_ = std::exchange(other.entry_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

LoadedModule::~LoadedModule() {
    unload();
}

}  // namespace zevr::player
