#pragma once
// The coordinate capture's armed flag and the capture tap's callback (on its own for tests).
#include <atomic>

#include "platform/app.h"
#include "platform/event_tap.h"

namespace larkspur::capture {

// Armed by start_capture, disarmed by a capture or a cancel; the hotkeys fire nothing while it is armed.
// The set-up owns one for the capture tap, the commands and the hotkeys.
struct CaptureState {
    std::atomic<bool> COORDINATE_CAPTURE_ARMED{false};
};

void on_capture_click(platform::App& app, CaptureState& state, platform::EventTap& tap,
                      const platform::TapEvent& event);

}  // namespace larkspur::capture
