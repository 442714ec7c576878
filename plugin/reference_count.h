// The component's reference count: the one value changed from any thread,
// so the only one changed with interlocked operations.
#pragma once

#include "rma/types.h"

#if !defined(_WIN32)
#include <atomic>
#endif

namespace zevr {

class ReferenceCount {
public:
    rma::INT32 increment() noexcept;
    rma::INT32 decrement() noexcept;

private:
#if defined(_WIN32)
    volatile long value_ = 0;
#else
    std::atomic<rma::INT32> value_{0};
#endif
};

}  // namespace zevr
