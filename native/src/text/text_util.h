#pragma once
// Text forms used by the input commands and the runners, on top of the shared text helpers.
#include <string>
#include <vector>

#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur::text_util {

inline std::string trim(const std::string& s) { return std::string(text::trim(s)); }
inline std::string lower(const std::string& s) { return text::to_lower(s); }
inline std::string lossy_utf8(const std::string& bytes) { return text::from_utf8_lossy(bytes); }
// Scalars of a UTF-8 text; an invalid sequence reads as U+FFFD.
std::vector<char32_t> scalars(const std::string& s);
// UTF-16 code units of scalars [from, to).
std::u16string utf16(const std::vector<char32_t>& scalars, size_t from, size_t to);

}  // namespace larkspur::text_util
