// The key names a workflow hotkey may use: the key-code names of the key table, matched exactly and
// case-sensitively, six second names, and the short key texts older hotkeys carry.
#include <string>
#include <unordered_map>

#include "hotkeys.h"
#include "keys/keys.h"
#include "text/unicode.h"

namespace larkspur {
namespace {

// canonical_key_code answers the right-hand name of a pair as it stands, without looking it up in
// the key table.
const std::pair<std::string_view, std::string_view> kSecondNames[] = {
    {"OSLeft", "MetaLeft"},         {"OSRight", "MetaRight"},         {"LaunchMediaPlayer", "MediaSelect"},
    {"VolumeDown", "AudioVolumeDown"}, {"VolumeMute", "AudioVolumeMute"}, {"VolumeUp", "AudioVolumeUp"},
};

// Only lower-case letters are accepted, because code_from_key lower-cases its text before testing
// it.
bool is_ascii_letter(char c) { return c >= 'a' && c <= 'z'; }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The key table is asked first and matches exactly and case-sensitively; the second names are
// tried only when the table has no such code.
std::optional<std::string_view> canonical_key_code(std::string_view name) {
    if (const keys::Key* k = keys::by_code(name)) return k->code;
    for (const auto& [alias, code] : kSecondNames)
        if (alias == name) return code;
    return std::nullopt;
}

// The text is trimmed and lower-cased first, so "A", " a " and "a" all give "KeyA".
std::optional<std::string> code_from_key(std::string_view raw_key) {
    std::string_view trimmed = text::trim(raw_key);
    if (trimmed.empty()) return std::nullopt;
    const std::string k = text::to_lower(trimmed);
    if (k.size() == 1) {
        const char c = k[0];
        // The letter is shifted back to upper case: "q" gives "KeyQ".
        if (is_ascii_letter(c)) return std::string("Key") + char(c - 'a' + 'A');
        if (is_ascii_digit(c)) return std::string("Digit") + c;
        switch (c) {
            case ',': return "Comma";
            case '\'': return "Quote";
            case '-': return "Minus";
            case '.': return "Period";
            case '/': return "Slash";
            case ';': return "Semicolon";
            case '=': return "Equal";
            case '[': return "BracketLeft";
            case '\\': return "Backslash";
            case ']': return "BracketRight";
            case '`': return "Backquote";
            default: break;
        }
    }
    static const std::pair<const char*, const char*> words[] = {
        {"up", "ArrowUp"},       {"down", "ArrowDown"},   {"left", "ArrowLeft"},   {"right", "ArrowRight"},
        {"tab", "Tab"},          {"esc", "Escape"},       {"escape", "Escape"},    {"end", "End"},
        {"home", "Home"},        {"enter", "Enter"},      {"return", "Enter"},     {"space", "Space"},
        {"delete", "Delete"},    {"pageup", "PageUp"},    {"pagedown", "PageDown"}, {"backspace", "Backspace"},
    };
    for (const auto& [word, name] : words)
        if (k == word) return std::string(name);
    // An "f" followed only by digits becomes a function key ("f5" gives "F5", "f99" gives "F99"
    // for the table to judge); "fx" and "f1a" give none.
    if (!k.empty() && k[0] == 'f') {
        if (k.size() < 2) return std::nullopt;
        for (size_t i = 1; i < k.size(); ++i)
            if (!is_ascii_digit(k[i])) return std::nullopt;
        return "F" + k.substr(1);
    }
    // Any other text passes through in lower case, to be matched case-sensitively by
    // canonical_key_code.
    return k;
}

}  // namespace larkspur
