// The built module loaded as a host loads it: dlopen/dlsym on Linux,
// LoadLibraryW/GetProcAddress on Windows, where the DLL sits beside the test
// program. Nothing of the component is linked into the tests.
#pragma once

#include <string>

#include "rma/entry.h"

namespace zevr::test {

class ModuleLibrary {
public:
    ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;
    ~ModuleLibrary();

    bool loaded() const noexcept { return handle_ != nullptr; }
    // The exported entry point; null when it is missing.
    RMACreateInstanceFunction entry() const noexcept { return entry_; }
    // Why loading or finding the entry point failed, or why unload failed.
    const std::string& error() const noexcept { return error_; }
    // Gives the library back; true when the system took it.
    bool unload();

    // Whether the module is mapped in this process at all, by anyone.
    static bool mapped();

private:
    void* handle_ = nullptr;
    RMACreateInstanceFunction entry_ = nullptr;
    std::string error_;
};

}  // namespace zevr::test
