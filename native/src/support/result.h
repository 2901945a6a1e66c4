#pragma once
// A value or a plain error text: every operation of the core answers one of these; nothing throws across
// a command boundary.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace larkspur {

struct Unit {};

struct Err {
    std::string text;
};

inline Err err(std::string text) { return Err{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Err e) : v_(std::in_place_index<1>, std::move(e.text)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { return std::get<1>(v_); }

private:
    std::variant<T, std::string> v_;
};

using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace larkspur

// Passes a failure on unchanged: TRY(expr) is the value of the Result expr, or the enclosing function
// returns its error. A GCC statement expression; for a Status, TRY(expr); alone.
#define TRY(...)                                                                      \
    ({                                                                                \
        auto larkspur_try_result_ = (__VA_ARGS__);                                    \
        if (!larkspur_try_result_) return ::larkspur::err(larkspur_try_result_.error()); \
        std::move(larkspur_try_result_).value();                                      \
    })
