/*
 * Builds the decoder's error messages and reads typed scalars, lists and records out of parsed
 * Values. Each error builder places its message at a position taken from the value concerned, so a
 * caller can print it with or without position. The scalar readers check the Value's type, store
 * it in the out parameter and answer an empty Fail, or answer the error and leave the out
 * parameter as it was. read_record drives each Field's read function over either the object form
 * or the array form of a record, which lets the record readers only list their fields.
 */
#include "json/decode.h"

#include <limits>

#include <fmt/format.h>

namespace larkspur::json {

namespace {
// Containers are placed at their opening bracket and scalars at their last character, which is
// what Value::end holds.
Position where(const Value& v) { return v.is_array() || v.is_object() ? v.begin : v.end; }
}  // namespace

Error invalid_type(const Value& found, std::string_view expected) {
    return Error{fmt::format("invalid type: {}, expected {}", describe_unexpected(found), expected),
                 where(found)};
}

Error invalid_value(const Value& found, std::string_view expected) {
    return Error{fmt::format("invalid value: {}, expected {}", describe_unexpected(found), expected),
                 where(found)};
}

// Placed at the record's end, that is its closing brace.
Error missing_field(std::string_view name, const Value& record) {
    return Error{fmt::format("missing field `{}`", name), record.end};
}

Error duplicate_field(std::string_view name, Position at) {
    return Error{fmt::format("duplicate field `{}`", name), at};
}

Error invalid_length(size_t n, std::string_view expected, Position at) {
    return Error{fmt::format("invalid length {}, expected {}", n, expected), at};
}

Fail read_string(const Value& v, std::string& out) {
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.as_string();
    return std::nullopt;
}

Fail read_bool(const Value& v, bool& out) {
    if (!v.is_bool()) return invalid_type(v, "a boolean");
    out = v.as_bool();
    return std::nullopt;
}

// Only an Int is accepted: a UInt, which lies above the int64 range, is an invalid value, and a
// float such as 1.0 is an invalid type.
Fail read_i64(const Value& v, int64_t& out) {
    if (v.type() == Type::Int) {
        out = v.as_int();
        return std::nullopt;
    }
    if (v.type() == Type::UInt) return invalid_value(v, "i64");
    return invalid_type(v, "i64");
}

// A UInt always exceeds the int32 range; an Int such as 3000000000 does too and fails with the
// same message.
Fail read_i32(const Value& v, int32_t& out) {
    if (!v.is_integer()) return invalid_type(v, "i32");
    if (v.type() == Type::UInt || v.as_int() < std::numeric_limits<int32_t>::min() ||
        v.as_int() > std::numeric_limits<int32_t>::max())
        return invalid_value(v, "i32");
    out = int32_t(v.as_int());
    return std::nullopt;
}

// Any number is accepted, integers included, converted by as_double.
Fail read_f64(const Value& v, double& out) {
    if (!v.is_number()) return invalid_type(v, "f64");
    out = v.as_double();
    return std::nullopt;
}

Fail read_string_list(const Value& v, std::vector<std::string>& out) {
    return read_list(v, out, [](const Value& item, std::string& s) { return read_string(item, s); });
}

Fail read_record(const Value& v, std::string_view expecting, Source source, std::initializer_list<Field> fields) {
    const Field* field = fields.begin();
    if (v.is_object()) {
        // Seen flags live in a fixed array for up to 32 fields and in a vector beyond that; both
        // start cleared.
        bool small[32] = {};  // records have a handful of fields
        std::vector<bool> large;
        if (fields.size() > 32) large.assign(fields.size(), false);
        auto seen = [&](size_t i) -> bool { return fields.size() > 32 ? bool(large[i]) : small[i]; };
        auto mark = [&](size_t i) {
            if (fields.size() > 32) large[i] = true;
            else small[i] = true;
        };
        for (const auto& m : v.as_object()) {
            size_t idx = 0;
            while (idx < fields.size() && field[idx].name != m.first) ++idx;
            // A member whose key names no field is skipped without its value being checked.
            if (idx == fields.size()) continue;  // not ours: skipped
            // A repeated key fails at that key, before its second value is read.
            if (seen(idx)) return duplicate_field(field[idx].name, m.key_end);
            mark(idx);
            // The first failing field ends the read; fields read before it keep their new values.
            if (Fail f = field[idx].read(m.second)) return f;
        }
        // Absences are checked only after every member was read, in field order, so a bad value
        // earlier in the object is reported ahead of a missing field.
        for (size_t i = 0; i < fields.size(); ++i)
            if (!seen(i) && field[i].kind == Field::Required) return missing_field(field[i].name, v);
        return std::nullopt;
    }
    if (v.is_array()) {
        const auto& items = v.as_array();
        // The array form is positional, and an absent Optional field counts as missing here.
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i < items.size()) {
                if (Fail f = field[i].read(items[i])) return f;
            } else if (field[i].kind != Field::Defaulted) {
                return invalid_length(items.size(), fmt::format("{} with {} elements", expecting, fields.size()),
                                      v.end);
            }
        }
        // Extra items are checked only after every field was read, so a bad value among the first
        // items is reported ahead of them.
        if (items.size() > fields.size()) {
            if (source == Source::Text) return Error{"trailing characters", items[fields.size()].begin};
            return invalid_length(items.size(), "fewer elements in array", v.end);
        }
        return std::nullopt;
    }
    // Every other value, strings and numbers included, is a type error.
    return invalid_type(v, expecting);
}

}  // namespace larkspur::json
