/*
 * Compares the source's frame period with the same period cut down to whole milliseconds, and
 * words the difference as a warning with the playing time of a two-hour source.
 */
#include "clock_drift.h"

#include <cmath>
#include <cstdio>

namespace zevr::mux {

namespace {

// Two hours: a length whose drift the user can picture.
constexpr double kReferenceSeconds = 7200;

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// "29.97", "15": up to three decimals, trailing zeros dropped.
std::string shortNumber(double value) {
    // Three decimals guarantee a point in the text, so dropping zeros stops there at the latest:
    // "15.000" becomes "15", and "30.000" keeps its 0.
    std::string text = fixed(value, 3);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string clockTime(double seconds) {
    // Rounded before the split, so that 59.6 seconds carries into the minute.
    const auto whole = static_cast<long long>(std::llround(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

}  // namespace

std::optional<std::string> clockDriftWarning(std::uint32_t scale, std::uint32_t rate,
                                             std::uint32_t microSecPerFrame) {
    if (microSecPerFrame % 1000 == 0) return std::nullopt;
    const std::uint32_t countedMs = microSecPerFrame / 1000;
    if (countedMs == 0) return std::nullopt;  // refused elsewhere: a frame period under 1 ms
    // The exact ratio is preferred, since microSecPerFrame is already rounded. For 1001 / 30000
    // this is 33.367 ms against 33 counted: 1.1 % fast, 1:58:41 for two hours.
    const double sourceMs = scale != 0 && rate != 0 ? 1000.0 * scale / rate : microSecPerFrame / 1000.0;
    const double playedSeconds = kReferenceSeconds * countedMs / sourceMs;
    return shortNumber(1000.0 / sourceMs) + " frames/s: the recording counts " + std::to_string(countedMs) +
           " ms per frame (" + fixed(sourceMs, 3) + " ms in the source), so it plays " +
           fixed((sourceMs / countedMs - 1) * 100, 1) + " % fast: " + clockTime(playedSeconds) + " for " +
           clockTime(kReferenceSeconds);
}

}  // namespace zevr::mux
