/*
 * Turns a chord into display text, modifiers first.
 */
#include "platform/global_shortcuts.h"

namespace larkspur::platform {

std::string chord_text(const Chord& chord) {
    std::string out;
    // The order is fixed: Control and Shift with KeyK give "Control+Shift+KeyK"; with no modifiers
    // only the code remains.
    for (uint64_t flag : {keys::kFlagCommand, keys::kFlagControl, keys::kFlagOption, keys::kFlagShift}) {
        if (chord.modifiers & flag) {
            out += keys::modifier_name(flag);
            out += '+';
        }
    }
    return out + chord.code;
}

}  // namespace larkspur::platform
