#pragma once
// The escaping every generator puts outside text through before it goes inside a string literal.
#include <string>

namespace larkspur {

// For a double-quoted AppleScript literal: backslash and double quote escaped, nothing else changed.
std::string escape_string_literal(const std::string& text);
// For a double-quoted JavaScript literal: escape_string_literal, and the line breaks a JavaScript string
// may not hold (line feed, carriage return, U+2028, U+2029) as escapes, so the page gets the text exactly.
std::string escape_js_string_literal(const std::string& text);

}  // namespace larkspur
