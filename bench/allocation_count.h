// Counts the program's heap allocations, so that a benchmark can show that
// the steady state of playing allocates nothing.
#pragma once

#include <cstdint>

namespace zevr::bench {

// Calls of the global operator new so far.
std::uint64_t allocationsSoFar() noexcept;

}  // namespace zevr::bench
