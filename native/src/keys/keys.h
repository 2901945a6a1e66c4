#pragma once
// The physical keys the core knows, named by their KeyboardEvent.code, with the Apple virtual key (kVK)
// the core posts and reads for each and the X keysym the Linux backend finds it by; and the four chord
// modifiers. Each feature keeps its own names for keys (hotkeys, shortcuts) and maps them onto these codes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::keys {

constexpr int kNone = -1;

struct Key {
    std::string_view code;  // "KeyA", "Enter", "MediaPlayPause"
    int vk;                 // Apple virtual key, or kNone where the core maps none
    uint32_t keysym;        // X keysym, or 0 where X has no key for it
};

// Every key, in table order.
std::span<const Key> all();
// Exact and case-sensitive; nullptr for an unknown code.
const Key* by_code(std::string_view code);
const Key* by_vk(uint16_t vk);
std::optional<uint16_t> vk_of(std::string_view code);

// Quartz event flag masks: the one encoding of a set of modifiers, in events and in chords.
constexpr uint64_t kFlagShift = 0x20000;
constexpr uint64_t kFlagControl = 0x40000;
constexpr uint64_t kFlagOption = 0x80000;
constexpr uint64_t kFlagCommand = 0x100000;

struct ModifierKey {
    const char* name;                       // "Control"
    uint64_t flag;
    uint16_t keycode;                       // virtual key of the left-hand key
    std::vector<std::string_view> aliases;  // lower-case names that select it
};

// Control, Option, Shift, Command: the order in which a chord's modifiers are pressed.
extern const std::array<ModifierKey, 4> MODIFIER_KEYS;

// The flag a lower-cased modifier name selects ("cmd", "ctrl", "alt", ...), or 0.
uint64_t modifier_flag_of_alias(std::string_view lowered);
// The flag of a modifier key, left or right, or 0 (Caps Lock and Function set none).
uint64_t modifier_flag_of_vk(uint16_t vk);
// "Command", "Option", "Control" or "Shift" for one flag.
const char* modifier_name(uint64_t flag);
// The modifiers of a set of flags for a log line, in the order Command, Option, Control, Shift and joined
// by "+" ("Command+Shift"); "(none)" when it holds none of them.
std::string modifier_flags_text(uint64_t flags);

}  // namespace larkspur::keys
