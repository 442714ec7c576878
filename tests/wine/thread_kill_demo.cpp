// Shows the Wine fault that the tests' main works around: a program whose
// second thread is still waiting when main returns, so that the exit has to
// end that thread. Under Wine 8.0 (32-bit) some runs end with SIGSEGV (exit
// status 139) as the process exits; without the thread, none do. It
// is no part of the test run, since it fails only now and then by design:
//   cmake --build --preset windows --target thread_kill_demo
//   tests/wine/repeated_runs.sh tests/wine/wine-run.sh "$PWD/build/windows/wine-prefix"
//       400 8 build/windows/bin/thread_kill_demo.exe    (one command line)
// Once that passes on a newer Wine, the tests need their own main no more.
#include <windows.h>

#include <cstdio>

namespace {

DWORD WINAPI waitForever(void* event) {
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}

}  // namespace

int main() {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = never == nullptr ? nullptr : CreateThread(nullptr, 0, &waitForever, never, 0, nullptr);
    if (thread == nullptr) {
        return 2;
    }
    CloseHandle(thread);
    std::puts("done");
    return 0;
}
