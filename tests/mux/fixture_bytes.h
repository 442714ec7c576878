/*
 * Builds byte strings for RIFF-style input by appending to one public vector, with integers
 * written low byte first. The appenders return the fixture itself, so calls chain in file order.
 * Chunks and lists take a finished body, so nested content is built first in a fixture of its own
 * and its bytes are passed in.
 */
#pragma once

// Tiny byte fixtures for the decoding tables.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace zevr::mux::testing {

class Fixture {
public:
    Fixture& code(std::string_view text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    Fixture& u16(std::uint16_t value) {
        bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        return *this;
    }
    Fixture& u32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Fixture& u64(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Fixture& raw(std::initializer_list<std::uint8_t> values) {
        bytes.insert(bytes.end(), values);
        return *this;
    }
    Fixture& zeros(std::size_t count) {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    // A chunk with its pad byte.
    Fixture& chunk(std::string_view id, const std::vector<std::uint8_t>& body) {
        // The size leaves out the pad byte: a 3-byte body under a 4-character id stores 3 but
        // takes 12 bytes.
        code(id).u32(static_cast<std::uint32_t>(body.size()));
        bytes.insert(bytes.end(), body.begin(), body.end());
        if (body.size() % 2 != 0) bytes.push_back(0);
        return *this;
    }
    Fixture& list(std::string_view type, const std::vector<std::uint8_t>& content) {
        // The type counts towards the LIST size: 10 bytes of content behind a 4-character type
        // give 14.
        std::vector<std::uint8_t> body(type.begin(), type.end());
        body.insert(body.end(), content.begin(), content.end());
        return chunk("LIST", body);
    }

    std::vector<std::uint8_t> bytes;
};

}  // namespace zevr::mux::testing
