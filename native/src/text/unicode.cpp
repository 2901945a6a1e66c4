/*
 * Unicode white-space trimming and splitting over UTF-8 views, plus lower-casing through ICU and
 * byte-wise ASCII case folding. Each scanner reads with next_code_point, so an invalid sequence
 * reads as U+FFFD, which is not white space and so stays in trimmed text and in the pieces. The
 * trim and split results are views into the argument and live only as long as its bytes.
 */
#include "text/unicode.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "text/utf8.h"

namespace larkspur::text {

std::string to_lower(std::string_view utf8) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool is_white_space(char32_t cp) {
    switch (cp) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            // The fourteen listed values plus the eleven of U+2000..U+200A make the 25.
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

std::string_view trim_start(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i;
        // j advances on a copy, so i moves past a scalar only once it is known to be white space.
        if (!is_white_space(next_code_point(s, j))) break;
        i = j;
    }
    return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
    // Walk forward, remembering where the last non-space scalar ended.
    size_t i = 0, keep = 0;
    while (i < s.size()) {
        char32_t cp = next_code_point(s, i);
        if (!is_white_space(cp)) keep = i;
    }
    // Text that is empty or all white space leaves keep at 0 and gives an empty view.
    return s.substr(0, keep);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::vector<std::string_view> split_white_space(std::string_view s) {
    std::vector<std::string_view> out;
    // start is npos between pieces and the byte offset of the current piece inside one; for
    // example "  ab c" gives "ab" then "c".
    size_t i = 0, start = std::string_view::npos;
    while (i < s.size()) {
        size_t at = i;
        bool space = is_white_space(next_code_point(s, i));
        if (space && start != std::string_view::npos) {
            out.push_back(s.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = at;
        }
    }
    // A piece running to the end of the text has no white space after it to close it.
    if (start != std::string_view::npos) out.push_back(s.substr(start));
    return out;
}

namespace {
// Only A-Z change; the bytes of multi-byte UTF-8 are all 0x80 or more and pass through, so they
// must match exactly.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::string to_ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

}  // namespace larkspur::text
