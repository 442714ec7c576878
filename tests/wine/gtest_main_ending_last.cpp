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

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

namespace {

// How long the threads left over after the tests get to end by themselves.
constexpr DWORD kLeftOverThreadsTimeoutMs = 10000;

DWORD WINAPI runAllTests(void*) {
    return static_cast<DWORD>(RUN_ALL_TESTS());
}

// Ids of the threads of this process other than the calling one; empty when
// the snapshot fails.
std::vector<DWORD> otherThreads(bool& listed) {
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
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) {
            ids.push_back(entry.th32ThreadID);
        }
    }
    CloseHandle(snapshot);
    listed = true;
    return ids;
}

// Waits until every other thread has ended, at most `timeoutMs`. Returns the
// number of threads still running then (0: all ended), or -1 when the threads
// could not be listed.
int waitForOtherThreads(DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        bool listed = false;
        const std::vector<DWORD> ids = otherThreads(listed);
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
        // Opening may fail for a thread that is gone already; the next
        // snapshot no longer lists it.
        HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, ids.front());
        if (thread != nullptr) {
            WaitForSingleObject(thread, static_cast<DWORD>(deadline - now));
            CloseHandle(thread);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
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

    const int leftOver = waitForOtherThreads(kLeftOverThreadsTimeoutMs);
    if (leftOver != 0) {
        // A thread that the exit would have to end: under Wine that is the
        // very exit that may crash, so it is reported as a failure.
        if (leftOver < 0) {
            std::fprintf(stderr, "test main: the program's threads could not be listed (error %lu)\n",
                         GetLastError());
        } else {
            std::fprintf(stderr, "test main: %d thread(s) still running %lu ms after the tests ended\n",
                         leftOver, kLeftOverThreadsTimeoutMs);
        }
        std::fflush(stderr);
        return 1;
    }
    std::fflush(stdout);
    return static_cast<int>(result);
}
