#pragma once
// Reader and writer. The reader is strict JSON (RFC 8259): nesting limited to 128 levels, nothing but white
// space after the value. Its messages follow the forms the command and file readers quote
// ("trailing characters", "recursion limit exceeded", "invalid type: ..., expected ...").
#include <optional>
#include <variant>
#include <string>
#include <string_view>

#include "json/value.h"
#include "support/result.h"

namespace larkspur::json {

struct Error {
    std::string message;              // without position
    std::optional<Position> position; // where the reader or decoder stopped
    // "message at line L column C" when a position is known, else the message alone.
    std::string with_position() const;
};

constexpr int kMaxDepth = 128;

// Parses a whole text. Integers that fit stay Int (negative or small) or UInt; any literal with a
// fraction or exponent, and integers beyond 64 bits, read as Float.
std::variant<Value, Error> parse(std::string_view text);

// Compact: no white space. Pretty: two-space indent, ": " after keys, empty containers as [] and {}.
// Strings escape only '"', '\\' and control characters; '/' and non-ASCII stay as they are.
// Floats are written in the shortest form that reads back the same: 80.0, 0.5, 1e21, 1e-7.
std::string write_compact(const Value& v);
std::string write_pretty(const Value& v);
std::string quote(std::string_view s);         // one JSON string literal
std::string format_float(double d);            // the number form used by the writer

// The reader's description of a value found where another was expected:
// "null", "boolean `true`", "integer `5`", "floating point `10.0`", "string \"x\"", "sequence", "map".
std::string describe_unexpected(const Value& v);

}  // namespace larkspur::json
