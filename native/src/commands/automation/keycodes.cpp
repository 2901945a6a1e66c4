#include "commands/automation/keycodes.h"

#include <unordered_map>

#include "text/unicode.h"

namespace larkspur {

namespace {

using Names = std::unordered_map<std::string, std::string_view>;  // accepted name -> key code

// Letters, digits and F1 to F12, by their codes ("KeyA") or as the key names ("a").
void add_letters_digits_and_f1_to_f12(Names& m, bool as_codes) {
    auto add = [&](const std::string& code, const std::string& name) {
        m[as_codes ? code : name] = keys::by_code(code)->code;
    };
    for (int i = 0; i < 26; ++i) add(std::string("Key") + char('A' + i), std::string(1, char('a' + i)));
    for (int i = 0; i < 10; ++i) add("Digit" + std::to_string(i), std::to_string(i));
    for (int i = 1; i <= 12; ++i) add("F" + std::to_string(i), "f" + std::to_string(i));
}

// The 74 code names the command takes; NumpadEnter presses Return, like Enter.
const Names& codes() {
    static const Names t = [] {
        Names m;
        add_letters_digits_and_f1_to_f12(m, true);
        for (const char* c : {"Slash", "Backquote", "Minus", "Equal", "BracketLeft", "BracketRight", "Backslash",
                              "Semicolon", "Quote", "Comma", "Period", "Enter", "Tab", "Space", "Escape",
                              "Backspace", "Delete", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End",
                              "PageUp", "PageDown"})
            m[c] = keys::by_code(c)->code;
        m["NumpadEnter"] = "Enter";
        return m;
    }();
    return t;
}

// The older `key` argument's names, lower case.
const Names& key_names() {
    static const Names t = [] {
        Names m;
        add_letters_digits_and_f1_to_f12(m, false);
        auto add = [&m](std::initializer_list<const char*> names, std::string_view code) {
            for (const char* n : names) m[n] = keys::by_code(code)->code;
        };
        add({"/", "slash", "solidus"}, "Slash");
        add({"`", "grave", "tilde", "backtick"}, "Backquote");
        add({"-", "dash", "minus", "hyphen"}, "Minus");
        add({"=", "equal", "equals"}, "Equal");
        add({"[", "lbracket", "leftbracket", "openbracket"}, "BracketLeft");
        add({"]", "rbracket", "rightbracket", "closebracket"}, "BracketRight");
        add({"\\", "backslash"}, "Backslash");
        add({";", "semi", "semicolon"}, "Semicolon");
        add({"'", "quote", "apostrophe", "singlequote"}, "Quote");
        add({",", "comma"}, "Comma");
        add({".", "dot", "period", "point"}, "Period");
        add({"enter", "return"}, "Enter");
        add({"tab"}, "Tab");
        add({"space"}, "Space");
        add({"esc", "escape"}, "Escape");
        add({"backspace"}, "Backspace");
        add({"del", "delete", "forwarddelete"}, "Delete");
        add({"up", "arrowup"}, "ArrowUp");
        add({"down", "arrowdown"}, "ArrowDown");
        add({"left", "arrowleft"}, "ArrowLeft");
        add({"right", "arrowright"}, "ArrowRight");
        add({"home"}, "Home");
        add({"end"}, "End");
        add({"pgup", "pageup"}, "PageUp");
        add({"pgdn", "pagedown"}, "PageDown");
        return m;
    }();
    return t;
}

}  // namespace

std::optional<uint16_t> code_to_keycode(std::string_view code) {
    auto it = codes().find(std::string(code));
    if (it == codes().end()) return std::nullopt;
    return keys::vk_of(it->second);
}

size_t code_table_size() { return codes().size(); }

Result<uint16_t> key_name_to_keycode(const std::string& name) {
    std::string k = text::to_lower(text::trim(name));
    auto it = key_names().find(k);
    if (it != key_names().end()) return *keys::vk_of(it->second);
    return err("Unsupported key: \"" + k +
               "\". Use a letter, digit, punctuation (/ ` - = [ ] \\ ; ' , .), or enter/tab/space/arrows/f1\u2013f12.");
}

}  // namespace larkspur
