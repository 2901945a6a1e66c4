#pragma once
// JSON document model. Keeps what a DOM library loses and the command and file readers need:
// the literal kind of a number (signed, unsigned, floating), members in written order with duplicates,
// and the position of every value in the text it was read from.
#include <cstddef>
#include <cstdint>
#include <new>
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
    Value() : type_(Type::Null), i_(0) {}
    Value(std::nullptr_t) : Value() {}
    Value(bool b) : type_(Type::Bool), i_(0) { b_ = b; }
    Value(int v) : type_(Type::Int), i_(v) {}
    Value(int64_t v) : type_(Type::Int), i_(v) {}
    Value(uint64_t v) : type_(Type::UInt), u_(v) {}
    Value(double v) : type_(Type::Float), f_(v) {}
    Value(std::string s) : type_(Type::String), i_(0) { new (&s_) std::string(std::move(s)); }
    Value(std::string_view s) : Value(std::string(s)) {}
    Value(const char* s) : Value(std::string(s)) {}
    Value(Array a);
    Value(Object o);

    Value(const Value& o) : begin(o.begin), end(o.end) { copy_from(o); }
    Value(Value&& o) noexcept : begin(o.begin), end(o.end) { move_from(std::move(o)); }
    Value& operator=(const Value& o) {
        if (this != &o) {
            Value tmp(o);
            *this = std::move(tmp);
        }
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            Value tmp;  // o may live inside this value
            tmp.move_from(std::move(o));
            tmp.begin = o.begin;
            tmp.end = o.end;
            destroy();
            begin = tmp.begin;
            end = tmp.end;
            move_from(std::move(tmp));
        }
        return *this;
    }
    ~Value() { destroy(); }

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

    bool as_bool() const { return type_ == Type::Bool && b_; }
    int64_t as_int() const { return type_ == Type::Int ? i_ : 0; }     // Type::Int only
    uint64_t as_uint() const { return type_ == Type::UInt ? u_ : 0; }  // Type::UInt only
    double as_double() const {                                         // any number
        return type_ == Type::Float ? f_ : type_ == Type::Int ? double(i_) : type_ == Type::UInt ? double(u_) : 0;
    }
    // The const accessors give an empty string, array or object for a value of another type; the mutable
    // ones turn such a value into an empty one of the asked type.
    const std::string& as_string() const;
    std::string& as_string();
    const Array& as_array() const;
    Array& as_array();
    const Object& as_object() const;
    Object& as_object();

    // First member with this key, or null when absent or when this is not an object.
    const Value* find(std::string_view key) const;
    // Appends a member (objects; null becomes an object) and returns *this, for building answers in
    // declared key order.
    Value& set(std::string key, Value v);
    // Appends an element (arrays; null becomes an array).
    Value& push(Value v);

    // Where the value starts (its first character) and ends (its last character) in the text it was read
    // from; zero for built values.
    Position begin;
    Position end;

private:
    void destroy() noexcept;
    void copy_from(const Value& o);
    void move_from(Value&& o) noexcept;

    Type type_;
    union {
        bool b_;
        int64_t i_;
        uint64_t u_;
        double f_;
    };
    // One of these lives here, as the type says (String, Array, Object).
    union {
        std::string s_;
        Array a_;
        Object o_;
    };
};

// An object member; key_end is the key's closing quote in the text it was read from.
struct Member : std::pair<std::string, Value> {
    using std::pair<std::string, Value>::pair;
    Position key_end;
};

inline Value::Value(Array a) : type_(Type::Array), i_(0) { new (&a_) Array(std::move(a)); }
inline Value::Value(Object o) : type_(Type::Object), i_(0) { new (&o_) Object(std::move(o)); }

inline void Value::destroy() noexcept {
    switch (type_) {
        case Type::String: s_.~basic_string(); break;
        case Type::Array: a_.~Array(); break;
        case Type::Object: o_.~Object(); break;
        default: break;
    }
    type_ = Type::Null;
}

inline void Value::copy_from(const Value& o) {
    type_ = o.type_;
    i_ = o.i_;
    u_ = o.u_;
    switch (o.type_) {
        case Type::String: new (&s_) std::string(o.s_); break;
        case Type::Array: new (&a_) Array(o.a_); break;
        case Type::Object: new (&o_) Object(o.o_); break;
        default: break;
    }
}

inline void Value::move_from(Value&& o) noexcept {
    type_ = o.type_;
    u_ = o.u_;
    switch (o.type_) {
        case Type::String: new (&s_) std::string(std::move(o.s_)); break;
        case Type::Array: new (&a_) Array(std::move(o.a_)); break;
        case Type::Object: new (&o_) Object(std::move(o.o_)); break;
        default: break;
    }
    o.destroy();
}

inline const std::string& Value::as_string() const {
    static const std::string empty;
    return type_ == Type::String ? s_ : empty;
}
inline std::string& Value::as_string() {
    if (type_ != Type::String) *this = Value(std::string());
    return s_;
}
inline const Array& Value::as_array() const {
    static const Array empty;
    return type_ == Type::Array ? a_ : empty;
}
inline Array& Value::as_array() {
    if (type_ != Type::Array) *this = Value(Array{});
    return a_;
}
inline const Object& Value::as_object() const {
    static const Object empty;
    return type_ == Type::Object ? o_ : empty;
}
inline Object& Value::as_object() {
    if (type_ != Type::Object) *this = Value(Object{});
    return o_;
}

inline const Value* Value::find(std::string_view key) const {
    if (type_ != Type::Object) return nullptr;
    for (const auto& m : o_)
        if (m.first == key) return &m.second;
    return nullptr;
}

inline Value& Value::set(std::string key, Value v) {
    as_object().emplace_back(std::move(key), std::move(v));
    return *this;
}

inline Value& Value::push(Value v) {
    as_array().push_back(std::move(v));
    return *this;
}

}  // namespace larkspur::json
