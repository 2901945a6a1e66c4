#include "commands/automation/capture.h"

#include <fmt/format.h>

#include "commands/automation.h"
#include "bridge/emit.h"
#include "json/json.h"
#include "keys/keys.h"
#include "platform/backend.h"
#include "platform/input.h"
#include "platform/permissions.h"
#include "platform/sleeper.h"
#include "support/diag.h"

namespace larkspur {
namespace {
void say(const std::string& line) { diag::out(line); }
}  // namespace

namespace capture {

void on_capture_click(platform::App& app, CaptureState& state, platform::EventTap& tap,
                      const platform::TapEvent& event) {
    using namespace platform;
    if (event.type == kTapDisabledByTimeout || event.type == kTapDisabledByUserInput) {
        tap.enable();
        return;
    }
    if (event.type != kLeftMouseDown) return;
    if (!state.COORDINATE_CAPTURE_ARMED.load()) return;
    static const uint16_t kC = *keys::vk_of("KeyC");
    if (!(Backend<Input>::get()->key_down(kC) && (event.flags & kFlagCommand))) return;
    double x = event.location.x, y = event.location.y;
    // One capture per arming, also when a cancel races this click.
    if (!state.COORDINATE_CAPTURE_ARMED.exchange(false)) return;
    (void)emit(app, "coordinate-captured", "{\"x\":" + json::format_float(x) + ",\"y\":" + json::format_float(y) + "}");
    say(fmt::format("Global click captured coordinates: X={}, Y={}", x, y));
}

}  // namespace capture

Result<std::string> start_capture(platform::App& app, capture::CaptureState& state) {
    state.COORDINATE_CAPTURE_ARMED = true;
    (void)emit(app, "capture-started", "null");
    say("Coordinate capture active via manual trigger");
    return std::string("Coordinate capture mode started.");
}

Result<std::string> cancel_capture(platform::App& app, capture::CaptureState& state) {
    state.COORDINATE_CAPTURE_ARMED = false;
    (void)emit(app, "capture-cancelled", "null");
    say("Coordinate capture cancelled");
    return std::string("Coordinate capture mode cancelled.");
}

void run_mouse_capture_monitor(platform::App& app, capture::CaptureState& state) {
    while (!platform::Backend<platform::Permissions>::get()->accessibility_trusted(false)) {
        say("Waiting for Accessibility permission before starting mouse capture monitor... (Retrying in 5s)");
        platform::sleep_ms(5000);
    }
    say("Accessibility permission confirmed. Starting mouse capture monitor...");
    auto tap = platform::Backend<platform::EventTaps>::get()->create_listen_tap(
        platform::event_mask_bit(platform::kLeftMouseDown),
        [&app, &state](platform::EventTap& t, const platform::TapEvent& e) { capture::on_capture_click(app, state, t, e); });
    if (!tap) {
        say("Could not start mouse capture tap. Check Accessibility permission for event taps.");
        return;
    }
    tap->run();
    say("Mouse capture tap stopped; coordinate capture is unavailable until the next start.");
}

}  // namespace larkspur
