#pragma once
// The argument reader of the commands: one call's JSON object, read key by key in the kinds the command
// table asks for, with the interface's error texts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "platform/call.h"
#include "support/result.h"

namespace larkspur {

// Reads the arguments of one call; the first failure is kept and later reads do nothing.
class Args {
public:
    explicit Args(const platform::Call& call) : call_(call) {}

    bool failed() const { return failure_.has_value(); }
    const std::string& failure() const { return *failure_; }

    std::string string(const char* key);
    std::optional<std::string> optional_string(const char* key);
    std::vector<std::string> string_list(const char* key);
    bool boolean(const char* key);
    std::optional<bool> optional_boolean(const char* key);
    int32_t i32(const char* key);

    // Any value, null included; the caller's decoder reads it into its own type.
    const json::Value* raw(const char* key) { return lookup(key, false); }

    template <class T>
    std::optional<T> decoded(const char* key, const std::function<Result<T>(const json::Value&)>& decode) {
        const json::Value* v = raw(key);
        if (!v) return std::nullopt;
        Result<T> r = decode(*v);
        if (!r.ok()) return fail(key, r.error()), std::nullopt;
        return std::move(r).value();
    }

    // The value under key, or the same value sent as its JSON text under text_key (a long list the page
    // keeps encoded piece by piece), read by decode_text; a failure of the value names key either way.
    template <class T>
    std::optional<T> decoded_or_text(const char* key, const char* text_key,
                                     const std::function<Result<T>(const json::Value&)>& decode,
                                     const std::function<Result<T>(std::string_view)>& decode_text) {
        const std::string* text = sent_text(text_key);
        if (failed()) return std::nullopt;
        if (!text) return decoded(key, decode);
        Result<T> r = decode_text(*text);
        if (!r.ok()) return fail(key, r.error()), std::nullopt;
        return std::move(r).value();
    }

private:
    // The text under key; null when the key is absent or null, or when a failure was recorded.
    const std::string* sent_text(const char* key);
    // The value under key, or null (absent; for required kinds the missing-key failure is recorded).
    const json::Value* lookup(const char* key, bool optional);
    void fail(const char* key, const std::string& inner);

    const platform::Call& call_;
    std::optional<std::string> failure_;
};

}  // namespace larkspur
