#pragma once
// The call envelope: the JSON text the page's transport posts for every call,
// {"cmd": name, "args": {...}, "seal": text} or {"cmd": name, "bytes": true, "seal": text}.
#include <optional>
#include <string>

#include "json/value.h"
#include "support/result.h"

namespace larkspur::bridge {

struct Envelope {
    std::string cmd;
    json::Value args = json::Value::object();  // an empty object when the page sent none
    bool bytes_payload = false;                // the page sent raw bytes instead of an object
    std::string seal;                          // empty when absent
};

// text is what was posted when it was a string, nullopt for any other kind of value.
Result<Envelope> parse_envelope(const std::optional<std::string>& text);

}  // namespace larkspur::bridge
