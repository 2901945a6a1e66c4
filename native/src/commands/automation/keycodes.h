#pragma once
// Apple virtual key codes and the names the page sends for them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace larkspur {

namespace kvk {
constexpr uint16_t A = 0, S = 1, D = 2, F = 3, H = 4, G = 5, Z = 6, X = 7, C = 8, V = 9, B = 11, Q = 12, W = 13,
                   E = 14, R = 15, Y = 16, T = 17, O = 31, U = 32, I = 34, P = 35, L = 37, J = 38, K = 40, N = 45,
                   M = 46;
constexpr uint16_t D1 = 18, D2 = 19, D3 = 20, D4 = 21, D6 = 22, D5 = 23, D9 = 25, D7 = 26, D8 = 28, D0 = 29;
constexpr uint16_t Equal = 24, Minus = 27, RightBracket = 30, LeftBracket = 33, Quote = 39, Semicolon = 41,
                   Backslash = 42, Comma = 43, Slash = 44, Period = 47, Grave = 50;
constexpr uint16_t Return = 36, Tab = 48, Space = 49, Delete = 51, Escape = 53;
constexpr uint16_t Command = 55, Shift = 56, CapsLock = 57, Option = 58, Control = 59, RightCommand = 54,
                   RightShift = 60, RightOption = 61, RightControl = 62, Function = 63;
constexpr uint16_t F1 = 122, F2 = 120, F3 = 99, F4 = 118, F5 = 96, F6 = 97, F7 = 98, F8 = 100, F9 = 101,
                   F10 = 109, F11 = 103, F12 = 111;
constexpr uint16_t Home = 115, PageUp = 116, ForwardDelete = 117, End = 119, PageDown = 121, LeftArrow = 123,
                   RightArrow = 124, DownArrow = 125, UpArrow = 126;
}  // namespace kvk

struct ModifierKey {
    const char* name;
    uint64_t flag;
    uint16_t keycode;
    std::vector<std::string_view> aliases;
};

// In press order.
extern const std::array<ModifierKey, 4> MODIFIER_KEYS;

// The page's KeyboardEvent.code names, matched exactly.
std::optional<uint16_t> code_to_keycode(std::string_view code);
size_t code_table_size();

// A key name: trimmed and lower-cased, then matched; the error text names it.
Result<uint16_t> key_name_to_keycode(const std::string& name);

}  // namespace larkspur
