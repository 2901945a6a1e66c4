/*
 * Checks an event name's characters, then hands the event and its JSON payload to the app.
 */
#include "commands/emit.h"

namespace larkspur {

namespace {
// An empty name has no characters to reject, so it passes.
bool valid_event_name(const std::string& name) {
    for (unsigned char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '/' || c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}
}  // namespace

Status emit(platform::App& app, const std::string& name, const std::string& payload_json) {
    if (!valid_event_name(name))
        return err("only alphanumeric, '-', '/', ':', '_' permitted for event names: " + name);
    // An empty payload is delivered as JSON null.
    app.deliver_event(name, payload_json.empty() ? std::string("null") : payload_json);
    return ok_status();
}

}  // namespace larkspur
