// Apple virtual keys in X keysyms: the rows of the key table that have both, and the other keysyms X
// reports for the same keys (shifted symbols, Meta, the left tab).
#include <X11/X.h>
#include <X11/keysym.h>
#undef Status  // Xlib's macro; ours is a type

#include <unordered_map>

#include "keys/keys.h"
#include "platform/linux/x11.h"

namespace larkspur::platform::linux_x11 {

unsigned long vk_to_keysym(uint16_t vk) {
    const keys::Key* k = keys::by_vk(vk);
    return k ? k->keysym : 0;
}

std::optional<uint16_t> keysym_to_vk(unsigned long keysym) {
    static const auto table = [] {
        std::unordered_map<unsigned long, uint16_t> m;
        for (const keys::Key& k : keys::all())
            if (k.vk != keys::kNone && k.keysym) m.emplace(k.keysym, static_cast<uint16_t>(k.vk));
        for (int i = 0; i < 26; ++i) m.emplace(XK_A + i, m.at(XK_a + i));
        const std::pair<const char*, unsigned long> more[] = {
            {"Digit1", XK_exclam},        {"Digit2", XK_at},          {"Digit3", XK_numbersign},
            {"Digit4", XK_dollar},        {"Digit5", XK_percent},     {"Digit6", XK_asciicircum},
            {"Digit7", XK_ampersand},     {"Digit8", XK_asterisk},    {"Digit9", XK_parenleft},
            {"Digit0", XK_parenright},    {"Minus", XK_underscore},   {"Equal", XK_plus},
            {"BracketLeft", XK_braceleft}, {"BracketRight", XK_braceright}, {"Backslash", XK_bar},
            {"Semicolon", XK_colon},      {"Quote", XK_quotedbl},     {"Comma", XK_less},
            {"Period", XK_greater},       {"Slash", XK_question},     {"Backquote", XK_asciitilde},
            {"MetaLeft", XK_Meta_L},      {"MetaRight", XK_Meta_R},   {"Tab", XK_ISO_Left_Tab}};
        for (const auto& [code, ks] : more) m.emplace(ks, *keys::vk_of(code));
        return m;
    }();
    auto it = table.find(keysym);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

uint64_t modifier_flag_of_keysym(unsigned long keysym) {
    auto vk = keysym_to_vk(keysym);
    return vk ? keys::modifier_flag_of_vk(*vk) : 0;
}

uint64_t flags_of_x_state(unsigned state) {
    uint64_t f = 0;
    if (state & ShiftMask) f |= kFlagShift;
    if (state & ControlMask) f |= kFlagControl;
    if (state & Mod1Mask) f |= kFlagOption;
    if (state & Mod4Mask) f |= kFlagCommand;
    return f;
}

unsigned x_state_of_flags(uint64_t flags) {
    unsigned state = 0;
    if (flags & kFlagCommand) state |= Mod4Mask;
    if (flags & kFlagControl) state |= ControlMask;
    if (flags & kFlagOption) state |= Mod1Mask;
    if (flags & kFlagShift) state |= ShiftMask;
    return state;
}

}  // namespace larkspur::platform::linux_x11
