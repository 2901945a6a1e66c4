#pragma once
// A recorded click, and the look at what was under it: the focused element and, in a browser, the page.
#include <cstdint>
#include <optional>
#include <string>

#include "commands/recorder/records.h"
#include "commands/recorder/state.h"
#include "platform/app.h"

namespace larkspur::recorder {

// A click as the tap saw it.
RecordingEvent bare_click(std::optional<std::string> app_name, std::string button, int64_t ts, double x, double y);
// One per click, on the input pool: the focused element and, in a browser, the page, then the event.
void enrich_click_event(Recorder& rec, platform::App& app, std::optional<std::string> app_name, std::string button, int64_t ts,
                        double x, double y);

}  // namespace larkspur::recorder
