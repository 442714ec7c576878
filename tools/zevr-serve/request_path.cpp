/*
 * Splits the request path at literal slashes first and decodes each segment afterwards, so an
 * escape cannot move a segment boundary. One refused segment refuses the whole path.
 */
#include "request_path.h"

namespace zevr::serve {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// One segment decoded; nothing when an escape is broken or decodes to a
// separator or NUL.
std::optional<std::string> decodeSegment(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        const char c = segment[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // An escape needs three characters from i on, so a trailing "%4" is refused; i is below
        // the size, so the subtraction cannot wrap.
        if (segment.size() - i < 3) {
            return std::nullopt;
        }
        const int high = hexValue(segment[i + 1]);
        const int low = hexValue(segment[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "%2e" gives 2 * 16 + 14 = 46, a '.', which is why recordingPath checks for dot segments
        // after decoding.
        const char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '/' || decoded == '\\' || decoded == '\0') {
            return std::nullopt;
        }
        out += decoded;
        // With the loop's ++i this passes the whole escape, so nothing is decoded twice: "%252e"
        // becomes "%2e".
        i += 2;
    }
    return out;
}

}  // namespace

std::optional<std::string> recordingPath(std::string_view urlPath) {
    if (urlPath.empty() || urlPath.front() != '/') {
        return std::nullopt;
    }
    std::string path;
    std::size_t start = 1;
    while (true) {
        const std::size_t end = urlPath.find('/', start);
        const std::string_view raw =
            urlPath.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::optional<std::string> segment = decodeSegment(raw);
        // "/" and "/cam1/" both end in an empty segment and are refused. The search catches
        // unescaped backslashes, which decodeSegment lets through.
        if (!segment || segment->empty() || *segment == "." || *segment == ".." ||
            segment->find('\\') != std::string::npos) {
            return std::nullopt;
        }
        if (!path.empty()) {
            path += '/';
        }
        path += *segment;
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return path;
}

}  // namespace zevr::serve
