#pragma once
// System-wide key chords: registered from native code, each with a handler that sees presses and releases.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "keys/keys.h"
#include "support/result.h"

namespace larkspur::platform {

// A set of modifiers (keys::kFlag… masks) and one physical key, named by its key-code name ("KeyK",
// "F13", "ArrowUp").
struct Chord {
    uint64_t modifiers = 0;
    std::string code;
    bool operator==(const Chord&) const = default;
};

// "Command+Control+Option+Shift+KeyK" (modifiers in this order, absent ones left out).
std::string chord_text(const Chord& chord);

enum class ShortcutState { Pressed, Released };
struct ShortcutEvent {
    ShortcutState state = ShortcutState::Pressed;
};
using ShortcutHandler = std::function<void(const ShortcutEvent&)>;

struct ShortcutBinding {
    Chord chord;
    ShortcutHandler handler;
};
struct ShortcutSetOutcome {
    Status released = ok_status();   // the first error of letting go of chords no longer wanted
    std::vector<Status> registered;  // one per wanted chord, in order
};

class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    // Removes every chord this process registered, with its handler.
    virtual Status unregister_all() = 0;
    // Fails with a display text when the chord is already held (by us or another program) or the key
    // has no key code here. Returns after the outcome is known; callable from any thread, handlers
    // included. Handlers run on a thread of the facility, one at a time in event order.
    virtual Status register_shortcut(const Chord& chord, ShortcutHandler handler) = 0;
    // Makes the registered chords exactly these. A chord already registered keeps its registration and
    // takes its new handler at once, so a press is never lost to the change; chords not listed are let
    // go, new ones registered as register_shortcut does.
    virtual ShortcutSetOutcome set_shortcuts(std::vector<ShortcutBinding> wanted) = 0;
};

}  // namespace larkspur::platform
