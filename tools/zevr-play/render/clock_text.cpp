/*
 * Splits a millisecond count by whole-number division, the tenths variant adding one digit to the
 * other's text: 3,725,940 ms gives 1:02:05 and 1:02:05.9. Hours are not wrapped or padded.
 */
#include "clock_text.h"

#include <cstdio>

namespace zevr::render {

std::string clockText(std::uint32_t milliseconds) {
    const std::uint32_t seconds = milliseconds / 1000;
    char text[24];
    std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    return text;
}

std::string clockTextTenths(std::uint32_t milliseconds) {
    return clockText(milliseconds) + "." + std::to_string(milliseconds / 100 % 10);
}

}  // namespace zevr::render
