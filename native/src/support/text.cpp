/*
 * Validates and repairs UTF-8 by hand, one sequence at a time, and leaves lower-casing and
 * white-space tests to ICU. sequence_length is the single decoding step: is_valid_utf8 stops at
 * its first 0, while lossy_utf8 uses the `bad` length it reports to replace each broken run with
 * one U+FFFD and carry on after it.
 */
#include "support/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace larkspur::text {
namespace {

// Length of the well-formed sequence starting at i, or 0 with `bad` set to the length of the maximal
// invalid subpart to replace.
size_t sequence_length(std::string_view s, size_t i, size_t& bad) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    bad = 1;
    if (c < 0x80) return 1;
    size_t need;
    // The range the first continuation byte must lie in; the special leads narrow it to refuse
    // overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4). Leads C0, C1,
    // F5..FF and bare continuation bytes fall to the final return with bad = 1.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c == 0xE0) need = 2, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) need = 2;
    else if (c == 0xED) need = 2, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF) need = 2;
    else if (c == 0xF0) need = 3, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) need = 3;
    else if (c == 0xF4) need = 3, hi = 0x8F;
    else return 0;
    for (size_t k = 1; k <= need; ++k) {
        // A sequence cut off by the end of the text is invalid; `bad` then covers the lead and the
        // continuation bytes accepted so far.
        if (i + k >= s.size()) return 0;
        unsigned char b = byte(i + k);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
        // Example: E2 82 41 fails at the third byte with bad = 2, so E2 82 becomes one U+FFFD and
        // 41 is read next as 'A'.
        bad = k + 1;
    }
    return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t bad;
        size_t n = sequence_length(s, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string lossy_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t bad;
        size_t n = sequence_length(s, i, bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Skips only the bad bytes, so the byte that broke the sequence is read again as a
            // possible start.
            i += bad;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string to_lower(std::string_view utf8) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

bool is_blank(std::string_view utf8) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto n = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        // U8_NEXT advances i and sets c negative for an ill-formed sequence, which counts as not
        // blank.
        U8_NEXT(s, i, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
    }
    return true;
}

}  // namespace larkspur::text
