#include "platform/global_shortcuts.h"

#include <mutex>

namespace larkspur::platform {

std::string chord_text(const Chord& chord) {
    std::string out;
    const std::pair<uint8_t, const char*> names[] = {
        {kCommand, "Command"}, {kControl, "Control"}, {kOption, "Option"}, {kShift, "Shift"}};
    for (const auto& [bit, name] : names) {
        if (chord.modifiers & bit) {
            out += name;
            out += '+';
        }
    }
    return out + chord.code;
}

namespace {
std::mutex slot_lock;
// Never destroyed: at exit a handler may still be waiting on a child process, and joining it would hang.
std::unique_ptr<GlobalShortcuts>& slot() {
    static auto* facility = new std::unique_ptr<GlobalShortcuts>();
    return *facility;
}
}  // namespace

GlobalShortcuts& global_shortcuts() {
    std::lock_guard<std::mutex> g(slot_lock);
    if (!slot()) slot() = make_x11_global_shortcuts();
    return *slot();
}

void set_global_shortcuts(std::unique_ptr<GlobalShortcuts> facility) {
    std::unique_ptr<GlobalShortcuts> old;
    {
        std::lock_guard<std::mutex> g(slot_lock);
        old = std::move(slot());
        slot() = std::move(facility);
    }
}

}  // namespace larkspur::platform
