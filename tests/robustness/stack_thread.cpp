/*
 * Maps a region with mmap, gives all but its lowest page to one pthread as its stack, and joins
 * that thread before scanning the region and unmapping it. A failed mapping or a failed thread
 * creation comes back as ran == false.
 */
#include "stack_thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace zevr::test {

namespace {

constexpr unsigned char kPaint = 0xA5;

struct Job {
    const std::function<void()>* work;
};

void* runJob(void* argument) {
    (*static_cast<Job*>(argument)->work)();
    return nullptr;
}

}  // namespace

std::uintptr_t stackPosition() noexcept {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

StackUse runOnStack(std::size_t stackBytes, const std::function<void()>& work, bool paint) {
    StackUse use;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes become 8192, and 12288 are mapped
    // with the guard page.
    stackBytes = (stackBytes + page - 1) / page * page;
    const std::size_t mapped = stackBytes + page;
    void* region =
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) {
        return use;
    }
    auto* bottom = static_cast<unsigned char*>(region) + page;  // the stack grows down towards the guard
    mprotect(region, page, PROT_NONE);
    if (paint) {
        std::memset(bottom, kPaint, stackBytes);
    }

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, bottom, stackBytes);
    // The thread reads this local and the caller's work through pointers, so the join must come
    // before this function returns.
    Job job{&work};
    pthread_t thread;
    if (pthread_create(&thread, &attributes, runJob, &job) == 0) {
        pthread_join(thread, nullptr);
        use.ran = true;
    }
    pthread_attr_destroy(&attributes);

    if (paint && use.ran) {
        std::size_t untouched = 0;
        while (untouched < stackBytes && bottom[untouched] == kPaint) {
            ++untouched;
        }
        // With 8192 bytes of stack and 6000 still painted, this gives 2192, the thread library's
        // own start-up use included.
        use.deepest = stackBytes - untouched;
    }
    munmap(region, mapped);
    return use;
}

}  // namespace zevr::test
