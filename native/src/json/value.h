#pragma once
// JSON document model. Keeps what a DOM library loses and the command and file readers need:
// the literal kind of a number (signed, unsigned, floating), members in written order with duplicates,
// and the position of every value in the text it was read from.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace larkspur::json {

// 1-based line and column, as the file readers report them. Column counts bytes of the line.
struct Position {
    uint32_t line = 0;
    uint32_t column = 0;
};

enum class Type { Null, Bool, Int, UInt, Float, String, Array, Object };

class Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;  // in written order; the reader keeps duplicates for the decoders to report

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : type_(Type::Bool), b_(b) {}
    Value(int v) : type_(Type::Int), i_(v) {}
    Value(int64_t v) : type_(Type::Int), i_(v) {}
    Value(uint64_t v) : type_(Type::UInt), u_(v) {}
    Value(double v) : type_(Type::Float), f_(v) {}
    Value(std::string s) : type_(Type::String), s_(std::move(s)) {}
    Value(std::string_view s) : type_(Type::String), s_(s) {}
    Value(const char* s) : type_(Type::String), s_(s) {}
    Value(Array a) : type_(Type::Array), a_(std::move(a)) {}
    Value(Object o) : type_(Type::Object), o_(std::move(o)) {}

    static Value array() { return Value(Array{}); }
    static Value object() { return Value(Object{}); }

    Type type() const { return type_; }
    bool is_null() const { return type_ == Type::Null; }
    bool is_bool() const { return type_ == Type::Bool; }
    bool is_number() const { return type_ == Type::Int || type_ == Type::UInt || type_ == Type::Float; }
    bool is_integer() const { return type_ == Type::Int || type_ == Type::UInt; }
    bool is_string() const { return type_ == Type::String; }
    bool is_array() const { return type_ == Type::Array; }
    bool is_object() const { return type_ == Type::Object; }

    bool as_bool() const { return b_; }
    int64_t as_int() const { return i_; }     // Type::Int only
    uint64_t as_uint() const { return u_; }   // Type::UInt only
    double as_double() const {                // any number
        return type_ == Type::Float ? f_ : type_ == Type::Int ? double(i_) : double(u_);
    }
    const std::string& as_string() const { return s_; }
    std::string& as_string() { return s_; }
    const Array& as_array() const { return a_; }
    Array& as_array() { return a_; }
    const Object& as_object() const { return o_; }
    Object& as_object() { return o_; }

    // First member with this key, or null when absent or when this is not an object.
    const Value* find(std::string_view key) const;
    // Appends a member (objects) and returns *this, for building answers in declared key order.
    Value& set(std::string key, Value v);
    Value& push(Value v) {
        a_.push_back(std::move(v));
        return *this;
    }

    // Where the value starts (its first character) and ends (its last character) in the text it was read
    // from; zero for built values.
    Position begin;
    Position end;

private:
    Type type_ = Type::Null;
    bool b_ = false;
    int64_t i_ = 0;
    uint64_t u_ = 0;
    double f_ = 0;
    std::string s_;
    Array a_;
    Object o_;
};

// An object member; key_end is the key's closing quote in the text it was read from.
struct Member : std::pair<std::string, Value> {
    using std::pair<std::string, Value>::pair;
    Position key_end;
};

inline const Value* Value::find(std::string_view key) const {
    if (type_ != Type::Object) return nullptr;
    for (const auto& m : o_)
        if (m.first == key) return &m.second;
    return nullptr;
}

inline Value& Value::set(std::string key, Value v) {
    o_.emplace_back(std::move(key), std::move(v));
    return *this;
}

}  // namespace larkspur::json
