/*
 * Builds a code from four raw bytes and renders one as text, escaping bytes outside printable
 * ASCII.
 */
#include "zevr/writer/four_cc.h"

#include <cstdio>

namespace zevr::writer {

FourCC FourCC::fromBytes(std::span<const std::uint8_t, 4> raw) {
    FourCC code;
    for (std::size_t i = 0; i < 4; ++i) code.bytes[i] = raw[i];
    return code;
}

std::string FourCC::printable() const {
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (byte >= 0x20 && byte < 0x7f) {
            text += static_cast<char>(byte);
        } else {
            // Holds \x, two digits and the terminator: byte 0x0A becomes \x0A.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

}  // namespace zevr::writer
