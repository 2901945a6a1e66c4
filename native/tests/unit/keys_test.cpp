// The one key table and the names each feature takes for keys and modifiers. The answer file was
// written by the separate tables this table replaced, so any answer that changes fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "commands/automation/keycodes.h"
#include "commands/automation/shortcut.h"
#include "hotkeys.h"
#include "keys/keys.h"
#include "platform/global_shortcuts.h"
#include "platform/input.h"
#include "platform/linux/x11.h"

using namespace larkspur;

namespace {

// Every answer of the key tables over a wide domain, one line per question.
template <class Api>
std::string dump_key_answers(Api& api) {
    // The lines are built in a fixed order, and the names come sorted, so the text is the same on
    // every run. The test compares it line by line, so adding, removing or reordering a question
    // moves every later line.
    std::string out;
    auto line = [&](std::string s) { out += s; out += '\n'; };
    std::vector<std::string> names = api.hotkey_names();
    // The table's own order would otherwise decide the order of the output, and any reordering of
    // rows would change the answers.
    std::sort(names.begin(), names.end());
    std::vector<std::string> extra = {"keya", "KEYA", "F0", "F36", "F01", "SuperLeft", " KeyK", "KeyK ", "Numpad", "Digit10",
                                      "", "Key", "OSLeft", "OSRight", "LaunchMediaPlayer", "VolumeDown", "VolumeMute",
                                      "VolumeUp", "ArrowUP", "enter", "Win", "Meta", "Alt", "Control", "Shift"};
    // Each probe name is asked as written, then in lower case, then the extra probes: wrong case,
    // padding, out-of-range numbers, the empty string and some aliases.
    std::vector<std::string> candidates = names;
    for (auto& n : names) {
        std::string l;
        // Only ASCII A to Z are lowered, by adding 32, so "KeyA" becomes "keya" and any byte
        // outside that range passes through unchanged.
        for (char c : n) l += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        candidates.push_back(l);
    }
    candidates.insert(candidates.end(), extra.begin(), extra.end());
    for (const auto& n : candidates) {
        auto canon = api.canonical(n);
        auto vk = api.shortcut_code_vk(n);
        // An unknown code prints as keysym=0x0, because code_keysym answers 0 when by_code finds
        // nothing.
        unsigned long ks = api.code_keysym(n);
        // The name is passed as the code with an empty key, so only the code path of
        // hotkey_code_name is asked.
        auto hk = api.hotkey_code("", n);
        line(fmt::format("code [{}] canonical={} shortcut_vk={} keysym=0x{:x} hotkey={}", n, canon ? *canon : "-",
                         vk ? std::to_string(*vk) : "-", ks, hk ? *hk : "-"));
    }
    std::vector<std::string> texts;
    // Every printable ASCII character from 32 (space) to 126, one per text.
    for (int c = 32; c < 127; ++c) texts.push_back(std::string(1, char(c)));
    // f0 to f40 in both cases goes past both ends of whatever function-key range the parser
    // accepts.
    for (int f = 0; f <= 40; ++f) { texts.push_back("f" + std::to_string(f)); texts.push_back("F" + std::to_string(f)); }
    for (const char* w : {"f01", "f", "foo", "fx", "f1x", "", " ", "\t", "\xe3\x80\x80", "up", "down", "left", "right", "tab", "esc",
                          "escape", "end", "home", "enter", "return", "space", "delete", "pageup", "pagedown",
                          "backspace", "ESC", "Return", " A ", "slash", "solidus", "grave", "tilde", "backtick",
                          "dash", "minus", "hyphen", "equal", "equals", "lbracket", "leftbracket", "openbracket",
                          "rbracket", "rightbracket", "closebracket", "backslash", "semi", "semicolon", "quote",
                          "apostrophe", "singlequote", "comma", "dot", "period", "point", "del", "forwarddelete",
                          "arrowup", "arrowdown", "arrowleft", "arrowright", "pgup", "pgdn", "PGDN", " Enter ",
                          "K", "insert", "help", "numpadenter", "capslock", "cmd", "shift", "KeyK", "Enter", "\xc3\x84",
                          "\xc4\xb0"})
        texts.push_back(w);
    for (const auto& t : texts) {
        auto vk = api.shortcut_key_vk(t);
        // The same key is asked with no code and again with code "KeyJ". If the parser changes
        // which of the two it trusts, the change shows up.
        auto hk = api.hotkey_code(t, "");
        auto hk2 = api.hotkey_code(t, "KeyJ");
        line(fmt::format("key [{}] shortcut={} hotkey={} with_code={}", t, vk.ok() ? std::to_string(*vk) : vk.error(),
                         hk ? *hk : "-", hk2 ? *hk2 : "-"));
    }
    std::vector<std::string> mods = {"cmd", "command", "meta", "ctrl", "control", "alt", "option", "shift", "Cmd", "CMD",
                                     " cmd", "cmd ", "super", "hyper", "opt", "win", "", "SHIFT", "Meta", "Option",
                                     "globe", "fn", "\xc3\x87md"};
    // Each modifier is asked alone, then all of them together in one list. The list includes
    // duplicates in other cases, padded names and names that may be unknown.
    for (const auto& m : mods) line(fmt::format("modifier [{}] hotkey={} shortcut={}", m, api.hotkey_chord_text({m}), api.shortcut_modifiers({m})));
    line(fmt::format("modifiers all hotkey={} shortcut={}", api.hotkey_chord_text(mods), api.shortcut_modifiers(mods)));
    line(fmt::format("modifiers shift+cmd shortcut={}", api.shortcut_modifiers({"Shift", "cmd"})));
    // The four low bits of b each pick one modifier, in the order cmd, ctl, opt, shift. For
    // example, b=5 sets bit 1 and bit 4, which gives cmd and opt. The values 2, 4 and 8 turn into
    // true when passed as bool.
    for (int b = 0; b < 16; ++b)
        line(fmt::format("chord {} text={} xmask=0x{:x}", b, api.chord_text(b & 1, b & 2, b & 4, b & 8),
                         api.x_mask(b & 1, b & 2, b & 4, b & 8)));
    // Every virtual key from 0 to 255, with both a key-down and a key-up event type.
    for (int vk = 0; vk < 256; ++vk) {
        line(fmt::format("vk {} keysym=0x{:x} modifier={} down_type={} up_type={}", vk, api.vk_to_keysym(vk),
                         api.is_modifier_vk(vk), api.key_event_type(vk, true), api.key_event_type(vk, false)));
    }
    // A keysym is written only if it maps to a virtual key or has a modifier flag, so the empty
    // ones in the large scans below add no lines.
    auto ks_line = [&](unsigned long ks) {
        auto vk = api.keysym_to_vk(ks);
        uint64_t f = api.modifier_flag_of_keysym(ks);
        if (vk || f) line(fmt::format("keysym 0x{:x} vk={} flag=0x{:x}", ks, vk ? std::to_string(*vk) : "-", f));
    };
    for (unsigned long ks = 0; ks < 0x20000; ++ks) ks_line(ks);
    // A second range of 256 keysyms, from 0x1008FF00 up to 0x1008FFFF.
    for (unsigned long ks = 0x1008FF00; ks < 0x10090000; ++ks) ks_line(ks);
    // Every 8-bit X state value, 0 through 0xff.
    for (unsigned s = 0; s < 256; ++s) line(fmt::format("xstate 0x{:x} flags=0x{:x}", s, api.flags_of_x_state(s)));
    // Bit i of m selects bits[i], so all 256 combinations of these eight flag bits are asked. For
    // example, m=3 gives 0x20000|0x40000 = 0x60000.
    const uint64_t bits[] = {0x20000, 0x40000, 0x80000, 0x100000, 0x10000, 0x200000, 0x1, 0x800000};
    for (int m = 0; m < 256; ++m) {
        uint64_t f = 0;
        for (int i = 0; i < 8; ++i) if (m & (1 << i)) f |= bits[i];
        line(fmt::format("flags 0x{:x} text={}", f, api.modifier_flags_text(f)));
    }
    return out;
}

// Answers is the adapter that dump_key_answers is written against. Each method asks exactly one
// production function and turns its answer into something the dump can print.
struct Answers {
    std::vector<std::string> hotkey_names() {
        std::vector<std::string> v;
        // The probe names are every code in the key table, plus the six names appended below.
        for (const keys::Key& k : keys::all()) v.emplace_back(k.code);
        for (const char* n : {"OSLeft", "OSRight", "LaunchMediaPlayer", "VolumeDown", "VolumeMute", "VolumeUp"})
            v.emplace_back(n);
        return v;
    }
    // The code comes back as a view and is copied into an owned string. An unknown code is
    // nullopt, which the dump prints as "-".
    std::optional<std::string> canonical(const std::string& n) {
        auto c = canonical_key_code(n);
        if (!c) return std::nullopt;
        return std::string(*c);
    }
    std::optional<uint16_t> shortcut_code_vk(const std::string& n) { return code_to_keycode(n); }
    unsigned long code_keysym(const std::string& n) {
        const keys::Key* k = keys::by_code(n);
        return k ? k->keysym : 0;
    }
    Result<uint16_t> shortcut_key_vk(const std::string& t) { return key_name_to_keycode(t); }
    // Only key and code are set, so the answer depends on nothing else in a WorkflowHotkey.
    std::optional<std::string> hotkey_code(const std::string& key, const std::string& code) {
        WorkflowHotkey h;
        h.key = key;
        h.code = code;
        return hotkey_code_name(h);
    }
    // The key is fixed at "k" so that only the modifiers vary. "-" means hotkey_chord refused the
    // list.
    std::string hotkey_chord_text(const std::vector<std::string>& mods) {
        WorkflowHotkey h;
        h.key = "k";
        h.modifiers = mods;
        auto c = hotkey_chord(h);
        return c ? platform::chord_text(*c) : "-";
    }
    // Each modifier picked by select_modifiers is written as "name/keycode ", in the order
    // returned, followed by the OR of their flags in hex. An empty selection gives just "0x0".
    std::string shortcut_modifiers(const std::vector<std::string>& mods) {
        std::string s;
        uint64_t f = 0;
        for (auto* m : shortcut::select_modifiers(mods)) {
            s += std::string(m->name) + "/" + std::to_string(m->keycode) + " ";
            f |= m->flag;
        }
        return s + fmt::format("0x{:x}", f);
    }
    // This builds the flag word from four booleans. The chord and X-mask questions use it, so both
    // see exactly the same flag values.
    static uint64_t flags(bool cmd, bool ctl, bool opt, bool sh) {
        return (cmd ? keys::kFlagCommand : 0) | (ctl ? keys::kFlagControl : 0) | (opt ? keys::kFlagOption : 0) |
               (sh ? keys::kFlagShift : 0);
    }
    std::string chord_text(bool cmd, bool ctl, bool opt, bool sh) {
        return platform::chord_text({flags(cmd, ctl, opt, sh), "KeyK"});
    }
    unsigned x_mask(bool cmd, bool ctl, bool opt, bool sh) {
        return platform::linux_x11::x_state_of_flags(flags(cmd, ctl, opt, sh));
    }
    unsigned long vk_to_keysym(int vk) { return platform::linux_x11::vk_to_keysym(vk); }
    bool is_modifier_vk(int vk) { return platform::is_modifier_vk(vk); }
    uint32_t key_event_type(int vk, bool down) { return platform::make_key_event(vk, down).type; }
    std::optional<uint16_t> keysym_to_vk(unsigned long ks) { return platform::linux_x11::keysym_to_vk(ks); }
    uint64_t modifier_flag_of_keysym(unsigned long ks) { return platform::linux_x11::modifier_flag_of_keysym(ks); }
    uint64_t flags_of_x_state(unsigned s) { return platform::linux_x11::flags_of_x_state(s); }
    std::string modifier_flags_text(uint64_t f) { return keys::modifier_flags_text(f); }
};

}  // namespace

// The answer file is opened in binary so its line endings are compared byte for byte. When the
// text differs, the first differing line is reported with its number.
TEST(KeyTable, EveryAnswerIsTheOneTheSeparateTablesGave) {
    std::ifstream in(LARKSPUR_SOURCE_DIR "/native/tests/unit/data/key_answers.txt", std::ios::binary);
    ASSERT_TRUE(in) << "answer file missing";
    std::stringstream want;
    want << in.rdbuf();
    Answers api;
    const std::string got = dump_key_answers(api);
    // An exact match needs no further work. Otherwise the two texts are walked together to find
    // the first line that differs.
    if (got == want.str()) return;
    std::istringstream g(got), w(want.str());
    std::string gl, wl;
    for (int n = 1; std::getline(w, wl); ++n) {
        // A shorter result shows as "(end)" against the line the file expected.
        if (!std::getline(g, gl)) gl = "(end)";
        ASSERT_EQ(gl, wl) << "line " << n;
    }
    // This is reached when every line of the file matched but the strings still differ, so the
    // result has extra lines beyond the file.
    FAIL() << "more answers than the file holds";
}

// Each code may appear in only one row. Each virtual key may too, except kNone, which many rows
// may share. The row count is pinned at 215, so adding or dropping a row fails here.
TEST(KeyTable, OneRowPerCodeAndPerVirtualKey) {
    std::set<std::string_view> codes;
    std::set<int> vks;
    for (const keys::Key& k : keys::all()) {
        EXPECT_TRUE(codes.insert(k.code).second) << k.code;
        if (k.vk != keys::kNone) {
            EXPECT_TRUE(vks.insert(k.vk).second) << k.code;
        }
    }
    EXPECT_EQ(codes.size(), 215u);
}

TEST(KeyTable, ModifierFlagsText) {
    EXPECT_EQ(keys::modifier_flags_text(0), "(none)");
    // Setting all sixteen low bits still names nothing, so only the higher flag bits have names.
    EXPECT_EQ(keys::modifier_flags_text(0xFFFF), "(none)");
    EXPECT_EQ(keys::modifier_flags_text(0x120000), "Command+Shift");
    // Adding 0x100 does not change the text, and the names always come out in this fixed order,
    // whatever the bit order.
    EXPECT_EQ(keys::modifier_flags_text(0x1E0000 | 0x100), "Command+Option+Control+Shift");
}
