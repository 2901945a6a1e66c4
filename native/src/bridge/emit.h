#pragma once
#include <string>

#include "platform/app.h"
#include "support/result.h"

namespace larkspur {

// Checks the event name (bridge/events.h), then delivers the compact payload
// ("null" when empty). Callers ignore the result.
Status emit(platform::App& app, const std::string& name, const std::string& payload_json = "null");

}  // namespace larkspur
