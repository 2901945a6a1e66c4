/*
 * Classifies key codes and builds fresh key events from them.
 */
#include "platform/input.h"

namespace larkspur::platform {

bool is_modifier_vk(uint16_t vk) { return vk >= 54 && vk <= 63; }

KeyEvent make_key_event(uint16_t vk, bool down) {
    KeyEvent e;
    e.vk = vk;
    // Modifier codes (54–63) give FlagsChanged whether down or up.
    e.type = is_modifier_vk(vk) ? kFlagsChanged : (down ? kKeyDown : kKeyUp);
    return e;
}

}  // namespace larkspur::platform
