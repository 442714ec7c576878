// GoogleTest's per-thread state used from the test thread and from threads of
// the tests' own; each such thread gets a watcher thread in the Windows build.
// The program then checks, as it exits, that no thread is left for the exit to
// end; windows.exit.repeated_runs starts it many times over.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// The threads of this process other than the calling one, or -1 when they
// cannot be listed.
int otherThreadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId()) {
            ++count;
        }
    }
    CloseHandle(snapshot);
    return count;
}

// Runs after main has returned, before the process ends: any thread still
// there would be ended from outside.
void failIfThreadsAreLeft() {
    const int left = otherThreadCount();
    if (left != 0) {
        std::fprintf(stderr, "thread_exit_tests: %d thread(s) left for the exit to end\n", left);
        std::fflush(stderr);
        std::_Exit(3);
    }
}

const bool kExitCheckRegistered = std::atexit(&failIfThreadsAreLeft) == 0;

// Runs `onAnotherThread` on a thread of its own; its failures go to `results`.
void interceptFailuresOfAnotherThread(void (*onAnotherThread)(), testing::TestPartResultArray& results) {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    std::thread other(onAnotherThread);
    other.join();
}

TEST(ThreadExit, TheExitCheckIsInPlace) {
    EXPECT_TRUE(kExitCheckRegistered);
}

TEST(ThreadExit, TracesBelongToTheThreadThatMadeThem) {
    SCOPED_TRACE("trace of the test thread");
    testing::TestPartResultArray results;
    interceptFailuresOfAnotherThread(
        [] {
            SCOPED_TRACE("trace of the other thread");
            ADD_FAILURE() << "failure on the other thread";
        },
        results);
    ASSERT_EQ(results.size(), 1);
    const std::string message = results.GetTestPartResult(0).message();
    EXPECT_NE(message.find("failure on the other thread"), std::string::npos) << message;
    EXPECT_NE(message.find("trace of the other thread"), std::string::npos) << message;
    EXPECT_EQ(message.find("trace of the test thread"), std::string::npos) << message;
}

TEST(ThreadExit, ATraceThatHasEndedNoLongerShows) {
    testing::TestPartResultArray results;
    interceptFailuresOfAnotherThread(
        [] {
            SCOPED_TRACE("trace that stays");
            { SCOPED_TRACE("trace that has ended"); }
            ADD_FAILURE() << "failure after the inner trace";
        },
        results);
    ASSERT_EQ(results.size(), 1);
    const std::string message = results.GetTestPartResult(0).message();
    EXPECT_NE(message.find("trace that stays"), std::string::npos) << message;
    EXPECT_EQ(message.find("trace that has ended"), std::string::npos) << message;
}

}  // namespace
