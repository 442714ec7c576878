// Runs work on a thread of its own with a stack of a chosen size, and tells
// how deep that stack was used. The stack is painted before the thread
// starts, so the deepest point reached shows as the first byte from the
// bottom that is no longer paint; below it lies a guard page, so that an
// overflow stops the test at once instead of overwriting memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zevr::test {

struct StackUse {
    bool ran = false;         // the thread could be made and ran to its end
    std::size_t deepest = 0;  // bytes of stack used at the deepest point (painted stacks only)
};

// `paint` off leaves a large stack unpainted, so that its pages are touched
// only as deep as the work goes; `deepest` is then 0.
StackUse runOnStack(std::size_t stackBytes, const std::function<void()>& work, bool paint = true);

// The current stack position, as an address: for measuring how much one
// call cycle adds, by differences between calls.
std::uintptr_t stackPosition() noexcept;

}  // namespace zevr::test
