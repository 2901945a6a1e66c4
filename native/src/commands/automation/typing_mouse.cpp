/*
 * Provides keyboard text entry and mouse move-and-click through the platform input backend, each
 * after an accessibility permission check. Text is posted as key events that carry their
 * characters as a UTF-16 payload, in chunks. A click is a move or drag to the target, a pause,
 * then a down and an up at wherever the pointer then is.
 */
#include <fmt/format.h>

#include "commands/automation.h"
#include "text/text_util.h"
#include "text/unicode.h"
#include "platform/backend.h"
#include "platform/input.h"
#include "platform/permissions.h"
#include "platform/sleeper.h"

namespace larkspur {

namespace {
// Example: 45 scalars post three events of 20, 20 and 5 scalars; a chunk of astral scalars takes
// up to 40 UTF-16 units.
constexpr size_t kChunk = 20;  // scalars per posted key event
}

Result<std::string> type_text(const std::string& text) {
    if (!platform::Backend<platform::Permissions>::get()->accessibility_trusted(false))
        return err("Accessibility permission is required for keyboard input. Enable it in System Settings.");
    auto source = platform::Backend<platform::Input>::get()->create_source();
    if (!source) return err("CGEventSourceCreate failed");
    auto scalars = text_util::scalars(text);
    // Empty text posts no event and still answers success.
    for (size_t from = 0; from < scalars.size(); from += kChunk) {
        // Key code 0, with the text chunk set as the event's unicode payload.
        auto down = source->create_keyboard_event(0, true);
        if (!down) return err("CGEventCreateKeyboardEvent failed for text input");
        down->unicode = text_util::utf16(scalars, from, std::min(scalars.size(), from + kChunk));
        TRY(source->post(*down));
    }
    platform::sleep_ms(2);
    return "Successfully typed keyboard sequence: " + text;
}

Result<std::string> simulate_keyboard_input(platform::App&, const std::string& text) { return type_text(text); }

Result<std::string> move_and_click_mouse(platform::App&, int32_t x, int32_t y, const std::string& button) {
    using namespace platform;
    if (!Backend<Permissions>::get()->accessibility_trusted(false))
        return err("Accessibility permission is required for mouse control. Enable it in System Settings.");
    auto source = Backend<Input>::get()->create_source();
    if (!source) return err("CGEventSourceCreate failed");

    uint32_t held = source->pressed_mouse_buttons();
    // Mask 1 of the held buttons means left and mask 2 means right. While a button is held, the
    // move is posted as a drag of that button, with left taking precedence.
    uint32_t move_type = (held & 1) ? kLeftMouseDragged : (held & 2) ? kRightMouseDragged : kMouseMoved;
    MouseButton move_button = (held & 1) ? MouseButton::Left : (held & 2) ? MouseButton::Right : MouseButton::Left;
    auto move = source->create_mouse_event(move_type, Point{double(x), double(y)}, move_button);
    if (!move) return err("CGEventCreateMouseEvent failed for move");
    TRY(source->post(*move));

    sleep_ms(150);

    // Any button name other than right, in any letter case, clicks left.
    bool right = text::to_lower(button) == "right";
    MouseButton which = right ? MouseButton::Right : MouseButton::Left;
    const char* name = right ? "Right" : "Left";

    // The click goes where the source reports the pointer to be, not to (x, y) directly.
    auto at = source->pointer_location();
    if (!at) return err("Could not read the pointer position");
    auto down = source->create_mouse_event(right ? kRightMouseDown : kLeftMouseDown, *at, which);
    if (!down) return err("CGEventCreateMouseEvent failed for button down");
    down->click_state = 1;
    TRY(source->post(*down));

    // If the position cannot be read again, the up event reuses the down event's position.
    at = source->pointer_location().value_or(*at);
    auto up = source->create_mouse_event(right ? kRightMouseUp : kLeftMouseUp, *at, which);
    if (!up) return err("CGEventCreateMouseEvent failed for button up");
    up->click_state = 1;
    TRY(source->post(*up));

    return fmt::format("Successfully moved to ({}, {}) and triggered {}", x, y, name);
}

}  // namespace larkspur
