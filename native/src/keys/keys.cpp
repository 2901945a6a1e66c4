/*
 * Maps each physical key, named by its KeyboardEvent.code, to an Apple virtual key number and an X
 * keysym through one constant table, and maps the four chord modifiers between flag bits, display
 * names, lower-case aliases and key numbers. Lookups by code go through a hash index built on
 * first use; lookups by virtual key and all modifier queries scan their tables in order.
 * MODIFIER_KEYS takes its key numbers from vk_of during static initialization, so it relies on the
 * table being constant-initialized. modifier_flags_text turns a flag set into a log string.
 */
#include "keys/keys.h"

#include <unordered_map>

namespace larkspur::keys {
namespace {

// The physical-key names of the UI Events KeyboardEvent.code values; the keysyms are X's values, kept as
// numbers so that this table builds on any platform.
constexpr Key kKeys[] = {
    // Writing-system keys.
    {"Backquote", 50, 0x60}, {"Backslash", 42, 0x5c}, {"BracketLeft", 33, 0x5b}, {"BracketRight", 30, 0x5d},
    {"Comma", 43, 0x2c}, {"Digit0", 29, 0x30}, {"Digit1", 18, 0x31}, {"Digit2", 19, 0x32}, {"Digit3", 20, 0x33},
    {"Digit4", 21, 0x34}, {"Digit5", 23, 0x35}, {"Digit6", 22, 0x36}, {"Digit7", 26, 0x37}, {"Digit8", 28, 0x38},
    {"Digit9", 25, 0x39}, {"Equal", 24, 0x3d}, {"IntlBackslash", kNone, 0x3c}, {"IntlRo", kNone, 0x4db},
    {"IntlYen", kNone, 0xa5}, {"KeyA", 0, 0x61}, {"KeyB", 11, 0x62}, {"KeyC", 8, 0x63}, {"KeyD", 2, 0x64},
    {"KeyE", 14, 0x65}, {"KeyF", 3, 0x66}, {"KeyG", 5, 0x67}, {"KeyH", 4, 0x68}, {"KeyI", 34, 0x69},
    {"KeyJ", 38, 0x6a}, {"KeyK", 40, 0x6b}, {"KeyL", 37, 0x6c}, {"KeyM", 46, 0x6d}, {"KeyN", 45, 0x6e},
    {"KeyO", 31, 0x6f}, {"KeyP", 35, 0x70}, {"KeyQ", 12, 0x71}, {"KeyR", 15, 0x72}, {"KeyS", 1, 0x73},
    {"KeyT", 17, 0x74}, {"KeyU", 32, 0x75}, {"KeyV", 9, 0x76}, {"KeyW", 13, 0x77}, {"KeyX", 7, 0x78},
    {"KeyY", 16, 0x79}, {"KeyZ", 6, 0x7a}, {"Minus", 27, 0x2d}, {"Period", 47, 0x2e}, {"Quote", 39, 0x27},
    {"Semicolon", 41, 0x3b}, {"Slash", 44, 0x2f},
    // Functional keys.
    {"AltLeft", 58, 0xffe9}, {"AltRight", 61, 0xffea}, {"Backspace", 51, 0xff08}, {"CapsLock", 57, 0xffe5},
    {"ContextMenu", kNone, 0xff67}, {"ControlLeft", 59, 0xffe3}, {"ControlRight", 62, 0xffe4},
    {"Enter", 36, 0xff0d}, {"MetaLeft", 55, 0xffeb}, {"MetaRight", 54, 0xffec}, {"ShiftLeft", 56, 0xffe1},
    {"ShiftRight", 60, 0xffe2}, {"Space", 49, 0x20}, {"Tab", 48, 0xff09}, {"Convert", kNone, 0xff23},
    {"KanaMode", kNone, 0xff27}, {"Lang1", kNone, 0xff31}, {"Lang2", kNone, 0xff34}, {"Lang3", kNone, 0xff26},
    {"Lang4", kNone, 0xff25}, {"Lang5", kNone, 0xff2a}, {"NonConvert", kNone, 0xff22},
    // Control pad and arrows.
    {"Delete", 117, 0xffff}, {"End", 119, 0xff57}, {"Help", 114, 0xff6a}, {"Home", 115, 0xff50},
    {"Insert", kNone, 0xff63}, {"PageDown", 121, 0xff56}, {"PageUp", 116, 0xff55}, {"ArrowDown", 125, 0xff54},
    {"ArrowLeft", 123, 0xff51}, {"ArrowRight", 124, 0xff53}, {"ArrowUp", 126, 0xff52},
    // Numpad.
    {"NumLock", kNone, 0xff7f}, {"Numpad0", 82, 0xffb0}, {"Numpad1", 83, 0xffb1}, {"Numpad2", 84, 0xffb2},
    {"Numpad3", 85, 0xffb3}, {"Numpad4", 86, 0xffb4}, {"Numpad5", 87, 0xffb5}, {"Numpad6", 88, 0xffb6},
    {"Numpad7", 89, 0xffb7}, {"Numpad8", 91, 0xffb8}, {"Numpad9", 92, 0xffb9}, {"NumpadAdd", 69, 0xffab},
    {"NumpadBackspace", kNone, 0x0}, {"NumpadClear", 71, 0xff0b}, {"NumpadClearEntry", kNone, 0x0},
    {"NumpadComma", kNone, 0xffac}, {"NumpadDecimal", 65, 0xffae}, {"NumpadDivide", 75, 0xffaf},
    {"NumpadEnter", 76, 0xff8d}, {"NumpadEqual", 81, 0xffbd}, {"NumpadHash", kNone, 0x0},
    {"NumpadMemoryAdd", kNone, 0x0}, {"NumpadMemoryClear", kNone, 0x0}, {"NumpadMemoryRecall", kNone, 0x0},
    {"NumpadMemoryStore", kNone, 0x0}, {"NumpadMemorySubtract", kNone, 0x0}, {"NumpadMultiply", 67, 0xffaa},
    {"NumpadParenLeft", kNone, 0x0}, {"NumpadParenRight", kNone, 0x0}, {"NumpadStar", kNone, 0x0},
    {"NumpadSubtract", 78, 0xffad},
    // Function section.
    {"Escape", 53, 0xff1b}, {"Fn", kNone, 0x0}, {"FnLock", kNone, 0x0}, {"PrintScreen", kNone, 0xff61},
    {"ScrollLock", kNone, 0xff14}, {"Pause", kNone, 0xff13}, {"F1", 122, 0xffbe}, {"F2", 120, 0xffbf},
    {"F3", 99, 0xffc0}, {"F4", 118, 0xffc1}, {"F5", 96, 0xffc2}, {"F6", 97, 0xffc3}, {"F7", 98, 0xffc4},
    {"F8", 100, 0xffc5}, {"F9", 101, 0xffc6}, {"F10", 109, 0xffc7}, {"F11", 103, 0xffc8}, {"F12", 111, 0xffc9},
    {"F13", 105, 0xffca}, {"F14", 107, 0xffcb}, {"F15", 113, 0xffcc}, {"F16", 106, 0xffcd}, {"F17", kNone, 0xffce},
    {"F18", kNone, 0xffcf}, {"F19", kNone, 0xffd0}, {"F20", kNone, 0xffd1}, {"F21", kNone, 0xffd2},
    {"F22", kNone, 0xffd3}, {"F23", kNone, 0xffd4}, {"F24", kNone, 0xffd5}, {"F25", kNone, 0xffd6},
    {"F26", kNone, 0xffd7}, {"F27", kNone, 0xffd8}, {"F28", kNone, 0xffd9}, {"F29", kNone, 0xffda},
    {"F30", kNone, 0xffdb}, {"F31", kNone, 0xffdc}, {"F32", kNone, 0xffdd}, {"F33", kNone, 0xffde},
    {"F34", kNone, 0xffdf}, {"F35", kNone, 0xffe0},
    // Media and application keys.
    {"BrowserBack", kNone, 0x1008ff26}, {"BrowserFavorites", kNone, 0x1008ff30},
    {"BrowserForward", kNone, 0x1008ff27}, {"BrowserHome", kNone, 0x1008ff18},
    {"BrowserRefresh", kNone, 0x1008ff29}, {"BrowserSearch", kNone, 0x1008ff1b}, {"BrowserStop", kNone, 0x1008ff28},
    {"Eject", kNone, 0x1008ff2c}, {"LaunchApp1", kNone, 0x1008ff33}, {"LaunchApp2", kNone, 0x1008ff1d},
    {"LaunchMail", kNone, 0x1008ff19}, {"MediaPlayPause", kNone, 0x1008ff14}, {"MediaSelect", kNone, 0x1008ff32},
    {"MediaStop", kNone, 0x1008ff15}, {"MediaTrackNext", kNone, 0x1008ff17},
    {"MediaTrackPrevious", kNone, 0x1008ff16}, {"Power", kNone, 0x1008ff2a}, {"Sleep", kNone, 0x1008ff2f},
    {"AudioVolumeDown", kNone, 0x1008ff11}, {"AudioVolumeMute", kNone, 0x1008ff12},
    {"AudioVolumeUp", kNone, 0x1008ff13}, {"WakeUp", kNone, 0x1008ff2b},
    // Legacy and other keys.
    {"Hyper", kNone, 0x0}, {"Super", kNone, 0x0}, {"Turbo", kNone, 0x0}, {"Abort", kNone, 0x0},
    {"Resume", kNone, 0x0}, {"Suspend", kNone, 0x1008ffa7}, {"Again", kNone, 0xff66}, {"Copy", kNone, 0x1008ff57},
    {"Cut", kNone, 0x1008ff58}, {"Find", kNone, 0xff68}, {"Open", kNone, 0x1008ff6b}, {"Paste", kNone, 0x1008ff6d},
    {"Props", kNone, 0x0}, {"Select", kNone, 0xff60}, {"Undo", kNone, 0xff65}, {"Hiragana", kNone, 0xff25},
    {"Katakana", kNone, 0xff26}, {"Unidentified", kNone, 0x0}, {"BrightnessDown", kNone, 0x1008ff03},
    {"BrightnessUp", kNone, 0x1008ff02}, {"DisplayToggleIntExt", kNone, 0x1008ff59},
    {"KeyboardLayoutSelect", kNone, 0x0}, {"LaunchAssistant", kNone, 0x0}, {"LaunchControlPanel", kNone, 0x0},
    {"LaunchScreenSaver", kNone, 0x1008ff2d}, {"MailForward", kNone, 0x1008ff90}, {"MailReply", kNone, 0x1008ff72},
    {"MailSend", kNone, 0x1008ff7b}, {"MediaFastForward", kNone, 0x1008ff97}, {"MediaPause", kNone, 0x1008ff31},
    {"MediaPlay", kNone, 0x1008ff14}, {"MediaRecord", kNone, 0x1008ff1c}, {"MediaRewind", kNone, 0x1008ff3e},
    {"MicrophoneMuteToggle", kNone, 0x1008ffb2}, {"PrivacyScreenToggle", kNone, 0x0},
    {"SelectTask", kNone, 0x1008ff7f}, {"ShowAllWindows", kNone, 0x0}, {"ZoomToggle", kNone, 0x0},
};

// Pairs a modifier flag with the codes of its left- and right-hand keys, so that either hand
// resolves to the same flag.
struct Sides {
    uint64_t flag;
    std::string_view left, right;
};
constexpr Sides kSides[] = {{kFlagControl, "ControlLeft", "ControlRight"},
                            {kFlagOption, "AltLeft", "AltRight"},
                            {kFlagShift, "ShiftLeft", "ShiftRight"},
                            {kFlagCommand, "MetaLeft", "MetaRight"}};

}  // namespace

// A view over the static table, valid for the whole run; entries come in table order.
std::span<const Key> all() { return kKeys; }

const Key* by_code(std::string_view code) {
    // Built once, on the first call; function-local static initialization makes that first build
    // thread-safe. Keys are string_views into the table's own literals, so the map holds no
    // copies, and emplace leaves an existing entry alone, so a repeated code would resolve to its
    // earlier row.
    static const auto index = [] {
        std::unordered_map<std::string_view, const Key*> m;
        for (const Key& k : kKeys) m.emplace(k.code, &k);
        return m;
    }();
    auto it = index.find(code);
    return it == index.end() ? nullptr : it->second;
}

// Linear scan returning the first row with that number. Rows holding kNone (-1) never match,
// because a uint16_t compared with int is always 0 to 65535. Example: 0 finds KeyA.
const Key* by_vk(uint16_t vk) {
    for (const Key& k : kKeys)
        if (k.vk == vk) return &k;
    return nullptr;
}

// Empty both for an unknown code and for a known key with no virtual key: "IntlYen" gives nullopt,
// "Enter" gives 36.
std::optional<uint16_t> vk_of(std::string_view code) {
    const Key* k = by_code(code);
    if (!k || k->vk == kNone) return std::nullopt;
    return static_cast<uint16_t>(k->vk);
}

// Each dereference assumes the left-hand code has a virtual key; in the table those are
// ControlLeft 59, AltLeft 58, ShiftLeft 56 and MetaLeft 55. This runs during dynamic
// initialization and builds the by_code index at that point.
const std::array<ModifierKey, 4> MODIFIER_KEYS = {{
    {"Control", kFlagControl, *vk_of("ControlLeft"), {"ctrl", "control"}},
    {"Option", kFlagOption, *vk_of("AltLeft"), {"alt", "option"}},
    {"Shift", kFlagShift, *vk_of("ShiftLeft"), {"shift"}},
    {"Command", kFlagCommand, *vk_of("MetaLeft"), {"cmd", "command", "meta"}},
}};

// The comparison is exact, so the caller must lower-case the name first: "Ctrl" gives 0, "ctrl"
// gives kFlagControl. The first alias match in array order wins.
uint64_t modifier_flag_of_alias(std::string_view lowered) {
    for (const ModifierKey& m : MODIFIER_KEYS)
        for (std::string_view alias : m.aliases)
            if (alias == lowered) return m.flag;
    return 0;
}

// Tries both hands of each modifier through vk_of, up to eight code lookups per call. Example: 62
// (ControlRight) gives kFlagControl; 57 (CapsLock) gives 0 because it is not in kSides.
uint64_t modifier_flag_of_vk(uint16_t vk) {
    for (const Sides& s : kSides)
        if (vk_of(s.left) == vk || vk_of(s.right) == vk) return s.flag;
    return 0;
}

// Matches one flag exactly. A combined set such as kFlagCommand | kFlagShift matches no entry and
// yields "".
const char* modifier_name(uint64_t flag) {
    for (const ModifierKey& m : MODIFIER_KEYS)
        if (m.flag == flag) return m.name;
    return "";
}

// The order comes from the fixed list below, not from the flag values. Example: 0x120000 (Shift
// and Command) gives "Command+Shift". Bits outside the four flags are ignored, so 0x1 gives
// "(none)".
std::string modifier_flags_text(uint64_t flags) {
    std::string out;
    for (uint64_t flag : {kFlagCommand, kFlagOption, kFlagControl, kFlagShift})
        if (flags & flag) out += (out.empty() ? "" : "+") + std::string(modifier_name(flag));
    return out.empty() ? "(none)" : out;
}

}  // namespace larkspur::keys
