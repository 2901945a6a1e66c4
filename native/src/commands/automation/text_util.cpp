/*
 * UTF-8 helpers built on ICU: decoding to scalars, lossy re-encoding, converting a range of
 * scalars to UTF-16, Unicode-aware trimming and root-locale lower-casing. Ill-formed byte
 * sequences read as U+FFFD rather than failing.
 */
#include "commands/automation/text_util.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace larkspur::text_util {

std::vector<char32_t> scalars(const std::string& s) {
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t i = 0, n = static_cast<int32_t>(s.size());
    while (i < n) {
        UChar32 c;
        // U8_NEXT_OR_FFFD always advances i, so the loop ends even on invalid bytes.
        U8_NEXT_OR_FFFD(p, i, n, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

std::string lossy_utf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t i = 0, n = static_cast<int32_t>(bytes.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT_OR_FFFD(p, i, n, c);
        uint8_t buf[4];
        int32_t len = 0;
        // A four-byte buffer holds any scalar. Valid input comes out byte for byte, and each
        // invalid sequence becomes EF BF BD.
        U8_APPEND_UNSAFE(buf, len, c);
        out.append(reinterpret_cast<char*>(buf), len);
    }
    return out;
}

// Converts the scalars in [from, to); the caller keeps to within sc.size(). Example: U+1F600 minus
// 0x10000 is 0xF600, which gives 0xD83D then 0xDE00.
std::u16string utf16(const std::vector<char32_t>& sc, size_t from, size_t to) {
    std::u16string out;
    for (size_t i = from; i < to; ++i) {
        char32_t c = sc[i];
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string trim(const std::string& s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t n = static_cast<int32_t>(s.size()), start = 0, end = n;
    while (start < n) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT_OR_FFFD(p, next, n, c);
        if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
        start = next;
    }
    // The backward scan stops at start, so an all-whitespace text yields an empty string.
    while (end > start) {
        int32_t prev = end;
        UChar32 c;
        U8_PREV_OR_FFFD(p, start, prev, c);
        if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
        end = prev;
    }
    return s.substr(start, end - start);
}

std::string lower(const std::string& s) {
    std::string out;
    // The root locale applies no language-specific casing rules.
    icu::UnicodeString::fromUTF8(s).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

}  // namespace larkspur::text_util
