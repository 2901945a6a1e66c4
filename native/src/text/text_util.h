#pragma once
// Text forms the input commands post as key events: scalars and the UTF-16 units of a run of them.
#include <string>
#include <vector>

namespace larkspur::text_util {

// Scalars of a UTF-8 text; an invalid sequence reads as U+FFFD.
std::vector<char32_t> scalars(const std::string& s);
// UTF-16 code units of scalars [from, to).
std::u16string utf16(const std::vector<char32_t>& scalars, size_t from, size_t to);

}  // namespace larkspur::text_util
