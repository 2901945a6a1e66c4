#pragma once
// Text forms used by the input commands.
#include <cstdint>
#include <string>
#include <vector>

namespace larkspur::text_util {

std::string trim(const std::string& s);   // Unicode White_Space at both ends
std::string lower(const std::string& s);  // full Unicode lower-case
// Scalars of a UTF-8 text; an invalid sequence reads as U+FFFD.
std::vector<char32_t> scalars(const std::string& s);
// Invalid sequences become U+FFFD.
std::string lossy_utf8(const std::string& bytes);
std::u16string utf16(const std::vector<char32_t>& scalars, size_t from, size_t to);

}  // namespace larkspur::text_util
