#include "commands/args.h"

#include "json/json.h"

namespace larkspur {

namespace {

std::string expected(const json::Value& v, const char* what) {
    return "invalid type: " + json::describe_unexpected(v) + ", expected " + what;
}

}  // namespace

std::string Args::string(const char* key) {
    const json::Value* v = lookup(key, false);
    if (!v) return {};
    if (!v->is_string()) return fail(key, expected(*v, "a string")), std::string();
    return v->as_string();
}

std::optional<std::string> Args::optional_string(const char* key) {
    const json::Value* v = lookup(key, true);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) return fail(key, expected(*v, "a string")), std::nullopt;
    return v->as_string();
}

std::vector<std::string> Args::string_list(const char* key) {
    const json::Value* v = lookup(key, false);
    if (!v) return {};
    if (!v->is_array()) return fail(key, expected(*v, "a sequence")), std::vector<std::string>();
    std::vector<std::string> out;
    for (const auto& e : v->as_array()) {
        if (!e.is_string()) return fail(key, expected(e, "a string")), std::vector<std::string>();
        out.push_back(e.as_string());
    }
    return out;
}

bool Args::boolean(const char* key) {
    const json::Value* v = lookup(key, false);
    if (!v) return false;
    if (!v->is_bool()) return fail(key, expected(*v, "a boolean")), false;
    return v->as_bool();
}

std::optional<bool> Args::optional_boolean(const char* key) {
    const json::Value* v = lookup(key, true);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_bool()) return fail(key, expected(*v, "a boolean")), std::nullopt;
    return v->as_bool();
}

int32_t Args::i32(const char* key) {
    const json::Value* v = lookup(key, false);
    if (!v) return 0;
    if (v->type() == json::Type::Int && v->as_int() >= INT32_MIN && v->as_int() <= INT32_MAX)
        return static_cast<int32_t>(v->as_int());
    if (v->is_integer()) return fail(key, "invalid value: " + json::describe_unexpected(*v) + ", expected i32"), 0;
    return fail(key, expected(*v, "i32")), 0;
}

const json::Value* Args::lookup(const char* key, bool optional) {
    if (failed()) return nullptr;
    if (call_.bytes_payload) {
        fail(key, "command " + call_.name + " expected a value for key " + key +
                      " but the IPC call used a bytes payload");
        return nullptr;
    }
    const json::Value* v = call_.args ? call_.args->find(key) : nullptr;
    if (!v && !optional) fail(key, "command " + call_.name + " missing required key " + key);
    return v;
}

const std::string* Args::sent_text(const char* key) {
    if (failed() || call_.bytes_payload || !call_.args) return nullptr;
    const json::Value* v = call_.args->find(key);
    if (!v || v->is_null()) return nullptr;
    if (!v->is_string()) return fail(key, expected(*v, "a string")), nullptr;
    return &v->as_string();
}

void Args::fail(const char* key, const std::string& inner) {
    if (!failed()) failure_ = "invalid args `" + std::string(key) + "` for command `" + call_.name + "`: " + inner;
}

}  // namespace larkspur
