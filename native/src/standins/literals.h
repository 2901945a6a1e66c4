#pragma once
// The string literals of the core's scripts: escape_string_literal read backwards.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace larkspur::standins {

struct Literal {
    std::string text;  // unescaped
    size_t end = 0;    // where the closing quote sits
};

// The literal's content from `from` (just after its opening quote) up to the first unescaped quote. None
// when a backslash escapes anything but a backslash or a quote (escape_string_literal never writes
// that) or when the literal never closes.
std::optional<Literal> read_escaped_literal(std::string_view script, size_t from);

// The literal that follows the first occurrence of `opening` (which ends with the opening quote).
std::optional<std::string> literal_after(std::string_view script, std::string_view opening);

}  // namespace larkspur::standins
