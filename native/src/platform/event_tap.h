#pragma once
// Listen-only event taps: the callback sees input events of the whole session, never changes them.
// A tap is created and run on the thread that owns it; its callback runs on that thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/input.h"

namespace larkspur::platform {

struct TapEvent {
    uint32_t type = 0;      // Quartz event type (see input.h)
    uint16_t vk = 0;        // key events
    uint64_t flags = 0;     // modifier flags; for key events, the state after the event
    Point location;         // mouse events
    int64_t button = 0;     // mouse button number, 0 left, 1 right, 2 middle
    int64_t click_state = 0;
    // Key downs: the characters the key types with the modifiers held, as the keyboard layout gives them
    // (Control+C is U+0003); empty for keys that type nothing.
    std::u16string unicode;
};

// Bit 1 << type for each wanted Quartz event type.
constexpr uint64_t event_mask_bit(uint32_t type) { return uint64_t{1} << type; }

class EventTap;
using TapCallback = std::function<void(EventTap& tap, const TapEvent& event)>;

class EventTap {
public:
    virtual ~EventTap() = default;
    // Delivers events to the callback for this long, or until the tap is lost.
    virtual void run_for(std::chrono::milliseconds duration) = 0;
    // Delivers events until the tap is lost (normally never returns).
    virtual void run() = 0;
    // Switches a disabled tap back on; called from the callback on a kTapDisabled… event.
    virtual void enable() = 0;
};

class EventTaps {
public:
    virtual ~EventTaps() = default;
    // None when the system refuses the tap. The tap is listening when this returns.
    virtual std::unique_ptr<EventTap> create_listen_tap(uint64_t mask, TapCallback callback) = 0;
};

}  // namespace larkspur::platform
