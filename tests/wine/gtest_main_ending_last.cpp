// main() of every GoogleTest program in the Windows build: the tests run on a
// thread of their own, and the program ends only when no other thread of it
// is left, so that no thread has to be ended from outside.
//
// Why: GoogleTest on Windows starts a watcher thread for each thread that
// touches its thread-local state (SCOPED_TRACE, a failure report); the watcher
// waits for that thread to end. With the tests on the main thread, that
// watcher still waits when the program exits, and the exit ends it. Wine 8.0
// (32-bit) sometimes brings the whole process down with SIGSEGV when it ends
// a thread from outside, at exit or through TerminateThread; threads that
// return by themselves end cleanly. Here the test thread ends first, its
// watcher wakes and returns, and main returns last.
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace {

// How long the threads left over after the tests get to end by themselves;
// ZEVR_LEFT_THREADS_TIMEOUT_MS sets another time (the test of this very
// check uses a short one).
constexpr DWORD kLeftOverThreadsTimeoutMs = 10000;

// How much longer threads reported as left over get before the exit, which
// then ends those still there.
constexpr DWORD kLateThreadsGraceMs = 10000;

DWORD leftOverThreadsTimeoutMs() {
    const char* text = std::getenv("ZEVR_LEFT_THREADS_TIMEOUT_MS");
    if (text == nullptr || *text == '\0') {
        return kLeftOverThreadsTimeoutMs;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' && value <= 600000 ? static_cast<DWORD>(value) : kLeftOverThreadsTimeoutMs;
}

DWORD WINAPI runAllTests(void*) {
    return static_cast<DWORD>(RUN_ALL_TESTS());
}

// Ids of the threads of this process other than the calling one and those in
// `known`; `listed` is false when the threads could not be listed.
std::vector<DWORD> otherThreads(const std::vector<DWORD>& known, bool& listed) {
    std::vector<DWORD> ids;
    listed = false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return ids;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self &&
            std::find(known.begin(), known.end(), entry.th32ThreadID) == known.end()) {
            ids.push_back(entry.th32ThreadID);
        }
    }
    CloseHandle(snapshot);
    listed = true;
    return ids;
}

// Waits until every thread other than the caller and those in `known` has
// ended, at most `timeoutMs`. Returns the number of them still running then
// (0: all ended), or -1 when the threads could not be listed.
int waitForOtherThreads(const std::vector<DWORD>& known, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        bool listed = false;
        const std::vector<DWORD> ids = otherThreads(known, listed);
        if (!listed) {
            return -1;
        }
        if (ids.empty()) {
            return 0;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return static_cast<int>(ids.size());
        }
        HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, ids.front());
        if (thread != nullptr) {
            WaitForSingleObject(thread, static_cast<DWORD>(deadline - now));
            CloseHandle(thread);
        } else {
            // Gone already, or not to be waited for: look again shortly.
            Sleep(1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Threads that were there before main (the system's own, where it has
    // any) are not the tests' business.
    bool listed = false;
    const std::vector<DWORD> before = otherThreads({}, listed);
    testing::InitGoogleTest(&argc, argv);

    HANDLE tests = CreateThread(nullptr, 0, &runAllTests, nullptr, 0, nullptr);
    if (tests == nullptr) {
        std::fprintf(stderr, "test main: no thread for the tests (error %lu)\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(tests, INFINITE);
    DWORD result = 1;
    if (!GetExitCodeThread(tests, &result)) {
        result = 1;
    }
    CloseHandle(tests);

    const DWORD timeoutMs = leftOverThreadsTimeoutMs();
    const int leftOver = waitForOtherThreads(before, timeoutMs);
    if (leftOver != 0) {
        // A thread that the exit would have to end: under Wine that is the
        // very exit that may crash, so it is reported as a failure.
        if (leftOver < 0) {
            std::fprintf(stderr, "test main: the program's threads could not be listed (error %lu)\n",
                         GetLastError());
        } else {
            std::fprintf(stderr, "test main: %d thread(s) still running %lu ms after the tests ended\n",
                         leftOver, timeoutMs);
            std::fflush(stderr);
            // Threads that are merely late still get the time to end, so
            // that the exit need not end them.
            waitForOtherThreads(before, kLateThreadsGraceMs);
        }
        std::fflush(stderr);
        return 1;
    }
    std::fflush(stdout);
    return static_cast<int>(result);
}
