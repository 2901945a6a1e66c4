/*
 * An invalid name returns its error before anything is delivered; otherwise the result is ok
 * whatever delivery does.
 */
#include "bridge/emit.h"

#include "bridge/events.h"

namespace larkspur {

Status emit(platform::App& app, const std::string& name, const std::string& payload_json) {
    if (auto ok = bridge::check_event_name(name); !ok) return ok;
    app.deliver_event(name, payload_json.empty() ? std::string("null") : payload_json);
    return ok_status();
}

}  // namespace larkspur
