/*
 * Turns the posted call text into an Envelope, failing with a "malformed call" error when the text
 * is absent, is not valid JSON, or has no string cmd.
 */
#include "bridge/envelope.h"

#include <variant>

#include "json/json.h"

namespace larkspur::bridge {

Result<Envelope> parse_envelope(const std::optional<std::string>& text) {
    if (!text) return err("malformed call: expected the call as JSON text");
    auto parsed = json::parse(*text);
    if (auto* e = std::get_if<json::Error>(&parsed)) return err("malformed call: " + e->message);
    json::Value& v = std::get<json::Value>(parsed);
    const json::Value* cmd = v.find("cmd");
    if (!cmd || !cmd->is_string()) return err("malformed call: no command name");
    Envelope env;
    env.cmd = cmd->as_string();
    // Moved, not copied: the arguments may hold the whole workflow list (the first "args", as find gives).
    for (auto& m : v.as_object())
        if (m.first == "args") {
            env.args = std::move(m.second);
            break;
        }
    const json::Value* bytes = v.find("bytes");
    // Only a JSON true sets it; a missing key, a string or a number leaves it false.
    env.bytes_payload = bytes && bytes->is_bool() && bytes->as_bool();
    // A seal that is not a string is ignored, leaving the empty seal, which the gate refuses
    // whenever its own seal is set.
    if (const json::Value* seal = v.find("seal"); seal && seal->is_string()) env.seal = seal->as_string();
    return env;
}

}  // namespace larkspur::bridge
