#pragma once
// The capture tap's callback, on its own for tests.
#include "platform/app.h"
#include "platform/event_tap.h"

namespace larkspur::capture {

void on_capture_click(platform::App& app, platform::EventTap& tap, const platform::TapEvent& event);

}  // namespace larkspur::capture
