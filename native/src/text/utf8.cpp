/*
 * Strict UTF-8 decoding built on sequence_at, which measures one well-formed sequence or the
 * length of the invalid prefix to replace. is_valid_utf8 adds an eight-byte ASCII skip before each
 * check, from_utf8_lossy copies good sequences and turns each invalid prefix into U+FFFD, and
 * next_code_point decodes one scalar for callers that walk text. append_utf8 encodes in the other
 * direction.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace larkspur::text {

namespace {

// Length of the well-formed sequence at i, or 0 with `bad` set to the length of its maximal invalid prefix.
size_t sequence_at(std::string_view s, size_t i, size_t& bad) {
    unsigned char c = s[i];
    if (c < 0x80) return 1;
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    // Leads C0, C1 and F5..FF, and bare continuation bytes, fall to the else; E0, ED, F0 and F4
    // narrow the second byte's range to refuse overlong forms, surrogates and values above
    // U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) len = 3, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) len = 3;
    else if (c == 0xED) len = 3, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF) len = 3;
    else if (c == 0xF0) len = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) len = 4, hi = 0x8F;
    else {
        bad = 1;
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) {
            // bad = k counts the lead and the k - 1 continuation bytes already accepted, so the
            // byte that failed is read again by the caller.
            bad = k;
            return 0;
        }
        unsigned char ck = s[i + k];
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (ck < l || ck > h) {
            bad = k;
            return 0;
        }
    }
    return len;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    size_t i = 0, bad = 0;
    while (i < bytes.size()) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= bytes.size()) {
            uint64_t chunk;
            // memcpy reads eight bytes with no alignment demand; a high bit set in any of them
            // stops the skip.
            std::memcpy(&chunk, bytes.data() + i, 8);
            if (chunk & 0x8080808080808080ull) break;
            i += 8;
        }
        // The text may end inside the skip, and sequence_at must not be called at the end.
        if (i >= bytes.size()) break;
        size_t n = sequence_at(bytes, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string from_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0, bad = 0;
    while (i < bytes.size()) {
        size_t n = sequence_at(bytes, i, bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i += bad;
        } else {
            out.append(bytes.data() + i, n);
            i += n;
        }
    }
    return out;
}

// i must be below s.size(); sequence_at reads s[i] unchecked.
char32_t next_code_point(std::string_view s, size_t& i) {
    size_t bad = 0;
    size_t n = sequence_at(s, i, bad);
    if (n == 0) {
        i += bad;
        return 0xFFFD;
    }
    // Example: E2 82 AC keeps 0x02 from the lead, then (0x02 << 6) | 0x02 = 0x82, then (0x82 << 6)
    // | 0x2C = 0x20AC.
    unsigned char c = s[i];
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (char32_t(s[i + k]) & 0x3F);
    i += n;
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    // The length is chosen by range: U+20AC takes the three-byte branch and gives E2 82 AC.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace larkspur::text
