#pragma once
// Keyboard and mouse events in the desktop's own terms: Apple virtual key codes (kVK values), Quartz event
// types and flag masks, screen points with the origin at the top left of the main display. Events are
// posted at the HID level, as if they came from the devices.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "keys/keys.h"
#include "support/result.h"

namespace larkspur::platform {

// Quartz event type numbers.
enum EventType : uint32_t {
    kLeftMouseDown = 1,
    kLeftMouseUp = 2,
    kRightMouseDown = 3,
    kRightMouseUp = 4,
    kMouseMoved = 5,
    kLeftMouseDragged = 6,
    kRightMouseDragged = 7,
    kKeyDown = 10,
    kKeyUp = 11,
    kFlagsChanged = 12,
    kScrollWheel = 22,
    kOtherMouseDown = 25,
    kOtherMouseUp = 26,
    // Delivered to a tap's callback when the tap was switched off; the tap should be enabled again.
    kTapDisabledByTimeout = 0xFFFFFFFE,
    kTapDisabledByUserInput = 0xFFFFFFFF,
};

// Quartz event flag masks of the four modifiers.
using keys::kFlagCommand;
using keys::kFlagControl;
using keys::kFlagOption;
using keys::kFlagShift;

struct Point {
    double x = 0;
    double y = 0;
};

enum class MouseButton { Left = 0, Right = 1, Center = 2 };

struct KeyEvent {
    uint32_t type = kKeyDown;  // KeyDown, KeyUp, or FlagsChanged for a modifier key
    uint16_t vk = 0;
    uint64_t flags = 0;
    std::u16string unicode;    // when set, a key down types these characters instead of vk
};

struct MouseEvent {
    uint32_t type = kMouseMoved;
    Point location;
    MouseButton button = MouseButton::Left;
    int64_t click_state = 0;
};

// The events a fresh key event gets: type KeyDown/KeyUp, or FlagsChanged for a modifier key code.
KeyEvent make_key_event(uint16_t vk, bool down);
bool is_modifier_vk(uint16_t vk);

// One event source: created per operation, like a Quartz event source in the combined HID state.
class EventSource {
public:
    virtual ~EventSource() = default;
    // None when the event cannot be made (e.g. a key this keyboard cannot produce).
    virtual std::optional<KeyEvent> create_keyboard_event(uint16_t vk, bool down) = 0;
    virtual std::optional<MouseEvent> create_mouse_event(uint32_t type, Point location, MouseButton button) = 0;
    virtual Status post(const KeyEvent& e) = 0;
    virtual Status post(const MouseEvent& e) = 0;
    // Held buttons: bit 0 left, bit 1 right, bit 2 middle.
    virtual uint32_t pressed_mouse_buttons() = 0;
    // The pointer in whole points; none when it cannot be read.
    virtual std::optional<Point> pointer_location() = 0;
};

class Input {
public:
    virtual ~Input() = default;
    // None when the system refuses a source.
    virtual std::unique_ptr<EventSource> create_source() = 0;
    // Whether the key is down now in the HID state.
    virtual bool key_down(uint16_t vk) = 0;
};

}  // namespace larkspur::platform
