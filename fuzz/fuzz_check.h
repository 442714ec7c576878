// A broken rule found while fuzzing ends the run at once with a message, so
// that libFuzzer keeps the input and a replay test fails on it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zevr::fuzz {

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "zevr fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void check(bool holds, const std::string& what) {
    if (!holds) {
        fail(what);
    }
}

}  // namespace zevr::fuzz
