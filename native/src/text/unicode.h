#pragma once
// Case and white space the way the readers of names and chords need them.
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::text {

// Full Unicode lower-casing, independent of the locale ("İ" gives "i̇", final sigma handled).
std::string to_lower(std::string_view utf8);

// Unicode White_Space (25 code points, U+0085 and U+3000 included).
bool is_white_space(char32_t cp);

// Without leading and/or trailing White_Space.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// The non-empty pieces between runs of White_Space.
std::vector<std::string_view> split_white_space(std::string_view s);

// ASCII letters compared without case; every other byte must be equal.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
std::string to_ascii_lower(std::string_view s);

}  // namespace larkspur::text
