// Waits for the length of a test run, so that the Wine prefix's server and
// Wine's own programs stay up between the programs of the tests (see
// wine-run.sh); ended with the server, or after an hour by itself.
#include <windows.h>

int main() {
    constexpr DWORD kHourMs = 60 * 60 * 1000;
    Sleep(kHourMs);
    return 0;
}
