#pragma once
// Helpers for the record readers: typed fields, records in their object and array forms, and the reader's
// messages ("missing field `{}`", "duplicate field `{}`", "invalid type: {}, expected {}",
// "invalid length {}, expected {}"). Every error carries the position of the value it is about, so a file
// reader reports Error::with_position() and an argument reader reports Error::message alone.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "json/value.h"

namespace larkspur::json {

// Empty on success.
using Fail = std::optional<Error>;

// Where the value being decoded came from. The one text that differs: an array form with too many values
// is "trailing characters" (at the first extra value) in a text we read ourselves, and
// "invalid length {}, expected fewer elements in array" in a command argument.
enum class Source { Text, Argument };

// "invalid type: {found}, expected {expected}"; positioned at a container's opening bracket or at the
// last character of a scalar.
Error invalid_type(const Value& found, std::string_view expected);
// "invalid value: {found}, expected {expected}" (an integer outside the wanted range).
Error invalid_value(const Value& found, std::string_view expected);
// "missing field `{name}`", at the record's closing brace.
Error missing_field(std::string_view name, const Value& record);
// "duplicate field `{name}`", at the repeated key.
Error duplicate_field(std::string_view name, Position at);
// "invalid length {n}, expected {expected}".
Error invalid_length(size_t n, std::string_view expected, Position at);

// Scalars. Expected texts: "a string", "a boolean", "i64", "i32", "f64".
Fail read_string(const Value& v, std::string& out);
Fail read_bool(const Value& v, bool& out);
Fail read_i64(const Value& v, int64_t& out);  // integer literals only; 1.0 and 1e3 are refused
Fail read_i32(const Value& v, int32_t& out);
Fail read_f64(const Value& v, double& out);   // any number
Fail read_string_list(const Value& v, std::vector<std::string>& out);  // "a sequence" of strings

// A list whose elements are read by `element` ("a sequence").
template <class T, class F>
Fail read_list(const Value& v, std::vector<T>& out, F&& element) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    out.clear();
    out.reserve(v.as_array().size());
    for (const auto& item : v.as_array()) {
        T t{};
        if (Fail f = element(item, t)) return f;
        out.push_back(std::move(t));
    }
    return std::nullopt;
}

// Null reads as none; anything else through `inner`.
template <class T, class F>
Fail read_nullable(const Value& v, std::optional<T>& out, F&& inner) {
    if (v.is_null()) {
        out.reset();
        return std::nullopt;
    }
    T t{};
    if (Fail f = inner(v, t)) return f;
    out = std::move(t);
    return std::nullopt;
}

// Reads a text whose top-level value must be an array ("a sequence"), handing each element to `element`
// as soon as it is read. Syntax faults and element failures come in reading order; nothing but white space
// may follow the array.
Fail read_list_text(std::string_view text, const std::function<Fail(const Value&)>& element);

struct Field {
    enum Kind {
        Required,   // must be present in both forms
        Optional,   // may be absent from the object form (stays as initialised); required in the array form
        Defaulted,  // may be absent from both forms
    };
    std::string_view name;
    Kind kind;
    std::function<Fail(const Value&)> read;
};

// Reads a record from its object form (members in any order, unknown keys skipped, each field at most
// once, missing fields reported in field order) or its array form (values in field order; a short array
// fails with "invalid length {given}, expected {expecting} with {N} elements"). Anything else is
// "invalid type: {}, expected {expecting}".
Fail read_record(const Value& v, std::string_view expecting, Source source, std::initializer_list<Field> fields);

}  // namespace larkspur::json
