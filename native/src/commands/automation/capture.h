#pragma once
// The coordinate capture's armed flag and the capture tap's callback (on its own for tests).
#include "platform/app.h"
#include "platform/event_tap.h"

namespace larkspur::capture {

// Armed by start_capture, disarmed by a capture or a cancel; the hotkeys fire nothing while it is armed.
bool armed();
void set_armed(bool armed);
void reset_for_tests();

void on_capture_click(platform::App& app, platform::EventTap& tap, const platform::TapEvent& event);

}  // namespace larkspur::capture
