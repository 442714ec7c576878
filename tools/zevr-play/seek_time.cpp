#include "seek_time.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zevr::player {

const char kSeekTimeForms[] =
    "1500 or 1500ms (milliseconds), 1.5s or 90s (seconds), 1:30 (minutes and seconds) or 1:02:03.250 "
    "(hours, minutes and seconds)";

namespace {

constexpr std::uint64_t kMaxMs = std::numeric_limits<rma::UINT32>::max();

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of digits at the front of `text`, taken off it; empty when there is
// none or when it passes `limit`.
std::optional<std::uint64_t> takeNumber(std::string_view& text, std::size_t maxDigits, std::uint64_t limit) {
    std::size_t length = 0;
    std::uint64_t value = 0;
    while (length < text.size() && isDigit(text[length])) {
        if (length == maxDigits) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(text[length] - '0');
        if (value > limit) {
            return std::nullopt;
        }
        ++length;
    }
    if (length == 0) {
        return std::nullopt;
    }
    text.remove_prefix(length);
    return value;
}

// ".250" at the front of `text`, taken off it, as milliseconds; nothing
// when it does not start with a point.
std::optional<std::uint64_t> takeFraction(std::string_view& text) {
    if (text.empty() || text.front() != '.') {
        return 0;
    }
    text.remove_prefix(1);
    std::size_t length = 0;
    std::uint64_t ms = 0;
    for (; length < text.size() && isDigit(text[length]); ++length) {
        if (length < 3) {
            ms = ms * 10 + static_cast<std::uint64_t>(text[length] - '0');
        }
    }
    if (length == 0) {
        return std::nullopt;
    }
    for (std::size_t padding = length; padding < 3; ++padding) {
        ms *= 10;
    }
    text.remove_prefix(length);
    return ms;
}

// Whole seconds since the start, limited so that the sum in milliseconds
// below cannot overflow.
constexpr std::uint64_t kMaxSeconds = kMaxMs / 1000 + 1;

std::optional<rma::UINT32> inRange(std::uint64_t ms) {
    if (ms > kMaxMs) {
        return std::nullopt;
    }
    return static_cast<rma::UINT32>(ms);
}

}  // namespace

std::optional<rma::UINT32> parseSeekTime(std::string_view text) {
    const std::size_t colons = static_cast<std::size_t>(std::count(text.begin(), text.end(), ':'));
    if (colons == 0) {
        // Whole milliseconds, bare or with "ms": a fraction of one would be
        // dropped, so it is refused rather than read as something else.
        const bool milliseconds = text.ends_with("ms");
        const bool seconds = !milliseconds && text.ends_with('s');
        std::string_view rest = text.substr(0, text.size() - (milliseconds ? 2 : seconds ? 1 : 0));
        const std::optional<std::uint64_t> whole =
            takeNumber(rest, std::numeric_limits<std::size_t>::max(), seconds ? kMaxSeconds : kMaxMs);
        if (!whole) {
            return std::nullopt;
        }
        if (!seconds) {
            return rest.empty() ? inRange(*whole) : std::nullopt;
        }
        const std::optional<std::uint64_t> fraction = takeFraction(rest);
        if (!fraction || !rest.empty()) {
            return std::nullopt;
        }
        return inRange(*whole * 1000 + *fraction);
    }
    if (colons > 2) {
        return std::nullopt;
    }
    std::string_view rest = text;
    std::uint64_t hours = 0;
    if (colons == 2) {
        const std::optional<std::uint64_t> h =
            takeNumber(rest, std::numeric_limits<std::size_t>::max(), kMaxSeconds / 3600);
        if (!h || rest.empty() || rest.front() != ':') {
            return std::nullopt;
        }
        rest.remove_prefix(1);
        hours = *h;
    }
    // After the hours, or at the front, minutes of 1 or 2 digits below 60,
    // as the seconds.
    const std::optional<std::uint64_t> minutes = takeNumber(rest, 2, 59);
    if (!minutes || rest.empty() || rest.front() != ':') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    const std::optional<std::uint64_t> seconds = takeNumber(rest, 2, 59);
    if (!seconds) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> fraction = takeFraction(rest);
    if (!fraction || !rest.empty()) {
        return std::nullopt;
    }
    return inRange(((hours * 60 + *minutes) * 60 + *seconds) * 1000 + *fraction);
}

}  // namespace zevr::player
