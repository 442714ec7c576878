/*
 * Converts between UTF-8 and UTF-16 one code point at a time, without failing on bad input.
 * widen() decodes with decodeUtf8() and splits large code points into surrogate pairs; narrow()
 * joins the pairs and encodes with appendUtf8(). In both directions a malformed sequence or an
 * unpaired surrogate turns into kReplacement and the loop goes on.
 */
#include "zevr/native_text/wide_path.h"

namespace zevr::native_text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point from `text` at `at`, which moves past it.
char32_t decodeUtf8(std::string_view text, std::size_t& at) {
    // The caller must ensure at < text.size(). At least one byte is consumed per call, so the loop
    // in widen() ends.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 && lead < 0xF5   ? 3
                      : lead >= 0xE0                ? 2
                      : lead >= 0xC2 && lead < 0xE0 ? 1
                                                    : -1;
    // Leads from 0xF5 up got 2 from the 0xE0 arm above, so they need this test of their own.
    if (extra < 0 || lead >= 0xF5) return kReplacement;
    char32_t point = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is left unread and starts the next code point: C3 41 gives U+FFFD,
        // then 'A'.
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return kReplacement;
        point = (point << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, such as E0 80 80 for zero, and encoded surrogates.
    if (point < kSmallest[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return kReplacement;
    return point;
}

void appendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t point = decodeUtf8(utf8, at);
        if (point >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            wide += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(point);
        }
    }
    return wide;
}

std::string narrow(std::wstring_view wide) {
    std::string utf8;
    utf8.reserve(wide.size());
    for (std::size_t at = 0; at < wide.size(); ++at) {
        char32_t point = static_cast<char16_t>(wide[at]);
        if (point >= 0xD800 && point <= 0xDBFF && at + 1 < wide.size() && wide[at + 1] >= 0xDC00 &&
            wide[at + 1] <= 0xDFFF) {
            // ++at skips the low half, already used here.
            point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<char16_t>(wide[++at]) - 0xDC00);
        } else if (point >= 0xD800 && point <= 0xDFFF) {
            point = kReplacement;
        }
        appendUtf8(utf8, point);
    }
    return utf8;
}

}  // namespace zevr::native_text
