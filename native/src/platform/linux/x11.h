#pragma once
// The X11 backends of the desktop seams: XTest for posting, XRecord for taps, key grabs for global
// shortcuts, the server's extensions for trust.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/event_tap.h"
#include "platform/global_shortcuts.h"
#include "platform/input.h"
#include "platform/permissions.h"

namespace larkspur::platform::linux_x11 {

std::shared_ptr<Input> make_input();
std::shared_ptr<EventTaps> make_event_taps();
// Its own connection (opened at the first registration) and its own event thread.
std::shared_ptr<GlobalShortcuts> make_global_shortcuts();
std::shared_ptr<Permissions> make_permissions();
// What opening a privacy-settings pane (an x-apple.systempreferences: address) answers here.
inline constexpr const char* kPrivacyPanesMissing = "System Settings privacy panes do not exist on Linux";

// Switches an X11 tap's recording off from outside, as another client could (for tests of re-enabling).
void disable_tap_for_tests(EventTap& tap);

// Apple virtual key <-> X keysym (0 = none).
unsigned long vk_to_keysym(uint16_t vk);
std::optional<uint16_t> keysym_to_vk(unsigned long keysym);
// The Quartz flag of a modifier keysym, else 0.
uint64_t modifier_flag_of_keysym(unsigned long keysym);
// Quartz flags of an X modifier state (Control, Mod1, Shift, Mod4), and back.
uint64_t flags_of_x_state(unsigned state);
unsigned x_state_of_flags(uint64_t flags);

}  // namespace larkspur::platform::linux_x11
