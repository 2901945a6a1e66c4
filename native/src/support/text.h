#pragma once
// Text helpers for outside bytes: lossy UTF-8 decoding and Unicode lower-casing.
#include <string>
#include <string_view>

namespace larkspur::text {

bool is_valid_utf8(std::string_view bytes);
// Every maximal invalid sequence becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// Full Unicode lower-casing, independent of the locale.
std::string to_lower(std::string_view utf8);
// Nothing but Unicode white space (or empty).
bool is_blank(std::string_view utf8);

}  // namespace larkspur::text
