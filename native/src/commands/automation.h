#pragma once
// Keyboard shortcut simulation, typing, mouse and coordinate capture.
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "support/result.h"

namespace larkspur {

namespace capture {
struct CaptureState;
}

Result<std::string> simulate_shortcut(platform::App& app, const std::vector<std::string>& modifiers,
                                      const std::string& key, const std::optional<std::string>& code);
Result<std::string> simulate_keyboard_input(platform::App& app, const std::string& text);
// The body of simulate_keyboard_input; also used by other actions that type text.
Result<std::string> type_text(const std::string& text);
Result<std::string> move_and_click_mouse(platform::App& app, int32_t x, int32_t y, const std::string& button);
Result<std::string> start_capture(platform::App& app, capture::CaptureState& state);
Result<std::string> cancel_capture(platform::App& app, capture::CaptureState& state);

// Thread body started once at start-up.
void run_mouse_capture_monitor(platform::App& app, capture::CaptureState& state);

}  // namespace larkspur
