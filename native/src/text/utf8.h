#pragma once
// UTF-8 checks and the lossy decoding used for child output and file names.
#include <string>
#include <string_view>

namespace larkspur::text {

// Strict: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Valid UTF-8 unchanged; each maximal invalid subsequence becomes one U+FFFD.
std::string from_utf8_lossy(std::string_view bytes);

// Reads one scalar value at `i` of valid UTF-8 and moves `i` past it (U+FFFD for an invalid sequence,
// moving past its maximal invalid prefix).
char32_t next_code_point(std::string_view s, size_t& i);

void append_utf8(std::string& out, char32_t cp);

}  // namespace larkspur::text
