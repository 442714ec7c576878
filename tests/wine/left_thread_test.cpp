// A test that passes but leaves a thread waiting: the program must fail all
// the same (windows.exit.left_thread_fails, which gives the threads 300 ms).
// The thread ends by itself a while later, so that the exit need not end it.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

constexpr DWORD kThreadLifeMs = 1500;

DWORD WINAPI waitAWhile(void* event) {
    WaitForSingleObject(static_cast<HANDLE>(event), kThreadLifeMs);
    return 0;
}

TEST(LeftThread, AThreadStillWaitingWhenTheTestsEnd) {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(never, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, &waitAWhile, never, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    CloseHandle(thread);
}

}  // namespace
