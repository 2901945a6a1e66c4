#include "commands/automation/keycodes.h"

#include <unordered_map>

#include "commands/automation/text_util.h"

namespace larkspur {

const std::array<ModifierKey, 4> MODIFIER_KEYS = {{
    {"Control", 0x40000, kvk::Control, {"ctrl", "control"}},
    {"Option", 0x80000, kvk::Option, {"alt", "option"}},
    {"Shift", 0x20000, kvk::Shift, {"shift"}},
    {"Command", 0x100000, kvk::Command, {"cmd", "command", "meta"}},
}};

namespace {

constexpr uint16_t kLetters[26] = {kvk::A, kvk::B, kvk::C, kvk::D, kvk::E, kvk::F, kvk::G, kvk::H, kvk::I,
                                   kvk::J, kvk::K, kvk::L, kvk::M, kvk::N, kvk::O, kvk::P, kvk::Q, kvk::R,
                                   kvk::S, kvk::T, kvk::U, kvk::V, kvk::W, kvk::X, kvk::Y, kvk::Z};
constexpr uint16_t kDigits[10] = {kvk::D0, kvk::D1, kvk::D2, kvk::D3, kvk::D4,
                                  kvk::D5, kvk::D6, kvk::D7, kvk::D8, kvk::D9};
constexpr uint16_t kFunctionKeys[12] = {kvk::F1, kvk::F2, kvk::F3, kvk::F4,  kvk::F5,  kvk::F6,
                                        kvk::F7, kvk::F8, kvk::F9, kvk::F10, kvk::F11, kvk::F12};

using Table = std::unordered_map<std::string, uint16_t>;

const Table& codes() {
    static const Table t = [] {
        Table m;
        for (int i = 0; i < 26; ++i) m[std::string("Key") + char('A' + i)] = kLetters[i];
        for (int i = 0; i < 10; ++i) m["Digit" + std::to_string(i)] = kDigits[i];
        for (int i = 0; i < 12; ++i) m["F" + std::to_string(i + 1)] = kFunctionKeys[i];
        m.insert({{"Slash", kvk::Slash},
                  {"Backquote", kvk::Grave},
                  {"Minus", kvk::Minus},
                  {"Equal", kvk::Equal},
                  {"BracketLeft", kvk::LeftBracket},
                  {"BracketRight", kvk::RightBracket},
                  {"Backslash", kvk::Backslash},
                  {"Semicolon", kvk::Semicolon},
                  {"Quote", kvk::Quote},
                  {"Comma", kvk::Comma},
                  {"Period", kvk::Period},
                  {"Enter", kvk::Return},
                  {"NumpadEnter", kvk::Return},
                  {"Tab", kvk::Tab},
                  {"Space", kvk::Space},
                  {"Escape", kvk::Escape},
                  {"Backspace", kvk::Delete},
                  {"Delete", kvk::ForwardDelete},
                  {"ArrowUp", kvk::UpArrow},
                  {"ArrowDown", kvk::DownArrow},
                  {"ArrowLeft", kvk::LeftArrow},
                  {"ArrowRight", kvk::RightArrow},
                  {"Home", kvk::Home},
                  {"End", kvk::End},
                  {"PageUp", kvk::PageUp},
                  {"PageDown", kvk::PageDown}});
        return m;
    }();
    return t;
}

const Table& key_names() {
    static const Table t = [] {
        Table m;
        for (int i = 0; i < 26; ++i) m[std::string(1, char('a' + i))] = kLetters[i];
        for (int i = 0; i < 10; ++i) m[std::to_string(i)] = kDigits[i];
        for (int i = 0; i < 12; ++i) m["f" + std::to_string(i + 1)] = kFunctionKeys[i];
        auto add = [&m](std::initializer_list<const char*> names, uint16_t vk) {
            for (const char* n : names) m[n] = vk;
        };
        add({"/", "slash", "solidus"}, kvk::Slash);
        add({"`", "grave", "tilde", "backtick"}, kvk::Grave);
        add({"-", "dash", "minus", "hyphen"}, kvk::Minus);
        add({"=", "equal", "equals"}, kvk::Equal);
        add({"[", "lbracket", "leftbracket", "openbracket"}, kvk::LeftBracket);
        add({"]", "rbracket", "rightbracket", "closebracket"}, kvk::RightBracket);
        add({"\\", "backslash"}, kvk::Backslash);
        add({";", "semi", "semicolon"}, kvk::Semicolon);
        add({"'", "quote", "apostrophe", "singlequote"}, kvk::Quote);
        add({",", "comma"}, kvk::Comma);
        add({".", "dot", "period", "point"}, kvk::Period);
        add({"enter", "return"}, kvk::Return);
        add({"tab"}, kvk::Tab);
        add({"space"}, kvk::Space);
        add({"esc", "escape"}, kvk::Escape);
        add({"backspace"}, kvk::Delete);
        add({"del", "delete", "forwarddelete"}, kvk::ForwardDelete);
        add({"up", "arrowup"}, kvk::UpArrow);
        add({"down", "arrowdown"}, kvk::DownArrow);
        add({"left", "arrowleft"}, kvk::LeftArrow);
        add({"right", "arrowright"}, kvk::RightArrow);
        add({"home"}, kvk::Home);
        add({"end"}, kvk::End);
        add({"pgup", "pageup"}, kvk::PageUp);
        add({"pgdn", "pagedown"}, kvk::PageDown);
        return m;
    }();
    return t;
}

}  // namespace

std::optional<uint16_t> code_to_keycode(std::string_view code) {
    auto it = codes().find(std::string(code));
    if (it == codes().end()) return std::nullopt;
    return it->second;
}

size_t code_table_size() { return codes().size(); }

Result<uint16_t> key_name_to_keycode(const std::string& name) {
    std::string k = text_util::lower(text_util::trim(name));
    auto it = key_names().find(k);
    if (it != key_names().end()) return it->second;
    return err("Unsupported key: \"" + k +
               "\". Use a letter, digit, punctuation (/ ` - = [ ] \\ ; ' , .), or enter/tab/space/arrows/f1\u2013f12.");
}

}  // namespace larkspur
