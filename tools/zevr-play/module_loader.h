// Loads a plug-in module from a file and finds its entry point by name:
// dlopen/dlsym, or LoadLibraryA/GetProcAddress on Windows. The module stays
// loaded while the LoadedModule lives; every reference on an object of the
// module must be given back before it goes.
#pragma once

#include <string>

#include "rma/entry.h"

namespace zevr::player {

class LoadedModule {
public:
    struct Loaded;

    // The module with its entry point, or the reason it cannot be used.
    static Loaded load(const std::string& path);

    LoadedModule(LoadedModule&& other) noexcept;
    LoadedModule& operator=(LoadedModule&& other) noexcept;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule();

    RMACreateInstanceFunction entry() const noexcept { return entry_; }
    const std::string& path() const noexcept { return path_; }

private:
    LoadedModule(void* handle, RMACreateInstanceFunction entryPoint, std::string modulePath) noexcept
        : handle_(handle), entry_(entryPoint), path_(std::move(modulePath)) {}
    void unload() noexcept;

    void* handle_ = nullptr;
    RMACreateInstanceFunction entry_ = nullptr;
    std::string path_;
};

struct LoadedModule::Loaded {
    // Set on success; `module` is then usable.
    bool ok = false;
    std::string error;
    LoadedModule module{nullptr, nullptr, {}};
};

// The module file name the build makes: "zevrff.so", or "zevrff.dll".
const char* defaultModuleName() noexcept;

}  // namespace zevr::player
