// The reference count's interlocked operations: Windows' own, or std::atomic.
#include "plugin/reference_count.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zevr {

#if defined(_WIN32)
rma::INT32 ReferenceCount::increment() noexcept {
    return static_cast<rma::INT32>(InterlockedIncrement(&value_));
}
rma::INT32 ReferenceCount::decrement() noexcept {
    return static_cast<rma::INT32>(InterlockedDecrement(&value_));
}
#else
rma::INT32 ReferenceCount::increment() noexcept {
    return value_.fetch_add(1, std::memory_order_relaxed) + 1;
}
// Acquire-release, so that the thread that destroys the component sees every
// write made before the other threads let go.
rma::INT32 ReferenceCount::decrement() noexcept {
    return value_.fetch_sub(1, std::memory_order_acq_rel) - 1;
}
#endif

}  // namespace zevr
