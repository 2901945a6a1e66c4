/*
 * Tests shortcut simulation against a fake desktop. It covers how key codes and key names become
 * virtual key codes, which modifiers are chosen, the boxed report printed to stdout, and the
 * posted events and pauses that the fake records in its journal. simulate runs simulate_shortcut
 * while capturing stdout, and returns both the answer and the printed text. The FakeDesktop alive
 * during each call supplies the tap, input and trust fakes and keeps what they were asked to do.
 * Refusals are expected before anything is posted or observed, and a failure part-way is expected
 * to release what was pressed.
 */
#include <gtest/gtest.h>

#include "commands/automation.h"
#include "commands/automation/keycodes.h"
#include "commands/automation/shortcut.h"
#include "fakes/fake_desktop.h"

using namespace larkspur;
using fakes::FakeDesktop;

namespace {

// Builds an event as the tap would report it; the report names type 10 key down, 11 key up and 12
// flags changed.
platform::TapEvent key_seen(uint32_t type, uint16_t vk, uint64_t flags) {
    platform::TapEvent e;
    e.type = type;
    e.vk = vk;
    e.flags = flags;
    return e;
}

struct Run {
    // Starts as an error, so a run that never assigns the answer cannot pass as a success.
    Result<std::string> answer = err("not run");
    std::string out;
};

Run simulate(const std::vector<std::string>& mods, const std::string& key, const std::optional<std::string>& code) {
    fakes::RecordingApp app;
    // Captures stdout only around the call, so out holds just the report.
    testing::internal::CaptureStdout();
    Run r;
    r.answer = simulate_shortcut(app, mods, key, code);
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

}  // namespace

// Lookup is exact: wrong case, a leading space, F13 and numpad digits are missing. Enter and
// NumpadEnter share vk 36.
TEST(KeyTables, CodeTableHasExactlyTheNamedEntries) {
    EXPECT_EQ(code_table_size(), 74u);
    struct Case {
        const char* code;
        std::optional<uint16_t> vk;
    } cases[] = {
        {"KeyA", 0},        {"KeyC", 8},          {"KeyK", 40},         {"KeyZ", 6},         {"Digit0", 29},
        {"Digit5", 23},     {"Digit9", 25},       {"F1", 122},          {"F12", 111},        {"Slash", 44},
        {"Backquote", 50},  {"BracketLeft", 33},  {"BracketRight", 30}, {"Quote", 39},       {"Enter", 36},
        {"NumpadEnter", 36}, {"Backspace", 51},   {"Delete", 117},      {"ArrowUp", 126},    {"ArrowDown", 125},
        {"ArrowLeft", 123}, {"ArrowRight", 124},  {"Home", 115},        {"End", 119},        {"PageUp", 116},
        {"PageDown", 121},  {"Escape", 53},       {"Space", 49},        {"Tab", 48},         {"keyk", std::nullopt},
        {"F13", std::nullopt}, {"Numpad1", std::nullopt}, {" KeyK", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(code_to_keycode(c.code), c.vk) << c.code;
}

// Names are trimmed and lower-cased, and several aliases lead to one key: "`", "tilde" and
// "backtick" all give 50.
TEST(KeyTables, KeyNamesAreTrimmedAndLowerCased) {
    struct Case {
        const char* name;
        uint16_t vk;
    } cases[] = {
        {" Enter ", 36}, {"return", 36}, {"K", 40},          {"`", 50},        {"tilde", 50},   {"backtick", 50},
        {"del", 117},    {"forwarddelete", 117}, {"backspace", 51}, {"pgup", 116}, {"PGDN", 121}, {"point", 47},
        {"\\", 42},      {"'", 39},      {"solidus", 44},    {"f10", 109},     {"esc", 53},     {"arrowleft", 123},
    };
    for (const auto& c : cases) {
        auto r = key_name_to_keycode(c.name);
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(*r, c.vk) << c.name;
    }
    // The error quotes the trimmed, lower-cased name; it is the same message as the refusal case
    // below, with the en dash written as bytes.
    auto f13 = key_name_to_keycode(" F13");
    ASSERT_FALSE(f13.ok());
    EXPECT_EQ(f13.error(),
              "Unsupported key: \"f13\". Use a letter, digit, punctuation (/ ` - = [ ] \\ ; ' , .), or "
              "enter/tab/space/arrows/f1\xE2\x80\x93" "f12.");
}

// Selection keeps the table's order, not the request's order. Duplicates and synonyms such as
// META, command and cmd give one entry. Names are lower-cased but not trimmed, so " cmd" and the
// unknown "globe" are dropped.
TEST(Shortcut, ModifiersAreChosenInTableOrderOnce) {
    auto names = [](const std::vector<std::string>& req) {
        std::string s;
        for (const auto* m : shortcut::select_modifiers(req)) s += std::string(m->name) + ",";
        return s;
    };
    EXPECT_EQ(names({"cmd", "shift"}), "Shift,Command,");
    EXPECT_EQ(names({"META", "command", "Alt", "ctrl", "control"}), "Control,Option,Command,");
    EXPECT_EQ(names({"globe", " cmd", "Option"}), "Option,");  // lower-cased, not trimmed
    EXPECT_EQ(names({}), "");
}

TEST(Shortcut, GoldenReportAndPostingSequence) {
    FakeDesktop desk;
    // One key-down for vk 40 with Command+Shift flags, which becomes the single observation line
    // in the report.
    desk.taps->events = {key_seen(10, 40, 0x120000)};
    // With a code given, the code decides the key ("resolved via: code"), not the key name.
    auto r = simulate({"cmd", "shift"}, "k", std::string("KeyK"));
    ASSERT_TRUE(r.answer.ok()) << r.answer.error();
    EXPECT_EQ(*r.answer, "Successfully simulated shortcut: [\"cmd\", \"shift\"] + k (code=KeyK)");
    const std::string rule =
        "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
        "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
        "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500";
    EXPECT_EQ(r.out, "\u250c" + rule + "\n" + R"(│ [simulate_shortcut] SENDING events
│  input:  modifiers=["cmd", "shift"]  key="k"  code=Some("KeyK")
│  resolved via: code  → vk=0x28 (40)  flags=0x00120000 (Command+Shift)
│
│  → FlagsChanged Down: Shift  (vk=0x38)
│  → FlagsChanged Down: Command  (vk=0x37)
│  → Key Down: KeyK  (vk=0x28)
│  → Key Up:   KeyK  (vk=0x28)
│  → FlagsChanged Up:   Command  (vk=0x37)
│  → FlagsChanged Up:   Shift  (vk=0x38)
│
│  CGEventPost FlagsChanged Down: Shift  type=12  vk=0x38  flags=0x00020000 (Shift)
│  CGEventPost FlagsChanged Down: Command  type=12  vk=0x37  flags=0x00120000 (Command+Shift)
│  CGEventPost KeyDown:  KeyK  type=10  vk=0x28  flags=0x00120000 (Command+Shift)
│  CGEventPost KeyUp:    KeyK  type=11  vk=0x28  flags=0x00120000 (Command+Shift)
│  CGEventPost FlagsChanged Up:   Command  type=12  vk=0x37  flags=0x00020000 (Shift)
│  CGEventPost FlagsChanged Up:   Shift  type=12  vk=0x38  flags=0x00000000 ((none))
│
│ [simulate_shortcut] OS Event Tap observations:
│   OS received: type=KeyDown        vk=0x28 ( 40)  flags=0x00120000 (Command+Shift)
)" + "\u2514" + rule + "\n");
    // A pause of 30 comes before the event source is created. Presses build the flags up (Shift
    // 0x20000, then Command added, giving 0x120000), and releases take them away in reverse order.
    // The pause is 12 between key down and key up and 5 after every other post.
    EXPECT_EQ(desk.journal(), (std::vector<std::string>{
                                  "sleep 30", "source",
                                  "key type=12 vk=56 flags=0x20000", "sleep 5",
                                  "key type=12 vk=55 flags=0x120000", "sleep 5",
                                  "key type=10 vk=40 flags=0x120000", "sleep 12",
                                  "key type=11 vk=40 flags=0x120000", "sleep 5",
                                  "key type=12 vk=55 flags=0x20000", "sleep 5",
                                  "key type=12 vk=56 flags=0x0", "sleep 5"}));
    // 0x1C00 sets bits 10, 11 and 12, so the tap watches key down, key up and flags changed.
    EXPECT_EQ(desk.taps->masks, (std::vector<uint64_t>{0x1C00}));
    // The tap is run once, for 500.
    EXPECT_EQ(desk.taps->runs, (std::vector<long>{500}));
}

TEST(Shortcut, LegacyKeyBlankCodeAndQuietTap) {
    FakeDesktop desk;
    // "globe" is not a modifier, so no flags are set. The blank code falls back to the trimmed key
    // name, Enter (36), and the empty code label leaves the Key Down line with blanks.
    auto r = simulate({"globe"}, " Enter ", std::string("  "));
    ASSERT_TRUE(r.answer.ok()) << r.answer.error();
    // The answer repeats the inputs untrimmed.
    EXPECT_EQ(*r.answer, "Successfully simulated shortcut: [\"globe\"] +  Enter  (code=  )");
    EXPECT_NE(r.out.find("│  input:  modifiers=[\"globe\"]  key=\" Enter \"  code=Some(\"  \")\n"), std::string::npos);
    EXPECT_NE(r.out.find("│  resolved via: key (legacy)  → vk=0x24 (36)  flags=0x00000000 ((none))\n"), std::string::npos);
    EXPECT_NE(r.out.find("│  → Key Down:     (vk=0x24)\n"), std::string::npos);
    // With no observed events, the report says so instead of listing observations.
    EXPECT_NE(r.out.find("│  (no events captured — event tap may not have permissions)\n"), std::string::npos);
    EXPECT_EQ(r.out.find("FlagsChanged"), std::string::npos);

    auto plain = simulate({}, "x", std::nullopt);
    // When there is no code, the answer leaves out "(code=...)" and the report shows None.
    EXPECT_EQ(*plain.answer, "Successfully simulated shortcut: [] + x");
    EXPECT_NE(plain.out.find("key=\"x\"  code=None\n"), std::string::npos);
}

TEST(Shortcut, DebugListEscapesQuotesAndBackslashes) {
    // Strings are quoted with their quotes and backslashes escaped, and a present optional is
    // wrapped as Some(...).
    EXPECT_EQ(shortcut::debug_list({"a\"b", "c\\d"}), R"(["a\"b", "c\\d"])");
    EXPECT_EQ(shortcut::debug_option(std::string("x\"")), R"(Some("x\""))");
}

TEST(Shortcut, TapFailureAndObserverLines) {
    FakeDesktop desk;
    // Refusing the tap still gives a successful answer; the warning appears as the last line
    // before the box closes.
    desk.taps->refuse = true;
    auto r = simulate({"ctrl"}, "a", std::nullopt);
    ASSERT_TRUE(r.answer.ok());
    EXPECT_NE(r.out.find("\n│   ⚠  CGEventTapCreate failed — need Accessibility permission for event tap\n└"),
              std::string::npos)
        << r.out;
    platform::TapEvent other = key_seen(99, 255, 0x1C0000);
    // An unknown type is labelled Unknown, and 0x1C0000 is named Command+Option+Control.
    EXPECT_EQ(shortcut::on_diagnostic_key_event(other),
              "  OS received: type=Unknown        vk=0xFF (255)  flags=0x001C0000 (Command+Option+Control)");
    // The decimal vk is padded to width three, so 56 prints as " 56".
    EXPECT_EQ(shortcut::on_diagnostic_key_event(key_seen(12, 56, 0x20000)),
              "  OS received: type=FlagsChanged   vk=0x38 ( 56)  flags=0x00020000 (Shift)");
}

// Each case must fail with no output, no tap and nothing in the journal. The code message quotes
// the trimmed, lower-cased " keyk ".
TEST(Shortcut, RefusalsAnswerBeforeAnythingHappens) {
    struct Case {
        bool trusted;
        std::vector<std::string> mods;
        std::string key;
        std::optional<std::string> code;
        std::string error;
    } cases[] = {
        {false, {"cmd"}, "k", std::string("KeyK"),
         "Accessibility permission is required for shortcuts. Enable it in System Settings."},
        {true, {}, "x", std::string(" keyk "),
         "Unsupported key code: \"keyk\". Use KeyboardEvent.code values like Slash, Backquote, KeyA, Digit1, Enter."},
        {true, {}, "F13", std::nullopt,
         "Unsupported key: \"f13\". Use a letter, digit, punctuation (/ ` - = [ ] \\ ; ' , .), or "
         "enter/tab/space/arrows/f1\u2013f12."},
    };
    for (const auto& c : cases) {
        FakeDesktop desk;
        if (!c.trusted) desk.untrusted();
        auto r = simulate(c.mods, c.key, c.code);
        ASSERT_FALSE(r.answer.ok());
        EXPECT_EQ(r.answer.error(), c.error);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(desk.taps->masks.empty());  // no observer was started
        EXPECT_TRUE(desk.journal().empty());
    }
}

// fail_at picks the keyboard-event creation that fails. With cmd and ctrl, Control (59) is pressed
// before Command (55), and whatever was posted before the failure is released in reverse order.
TEST(Shortcut, PartWayFailureReleasesWhatWasPressed) {
    // Creations: 0 Control down, 1 Command down, 2 key down, 3 key up, 4 Command up, ...
    struct Case {
        int fail_at;
        std::string error;
        std::vector<std::string> posted;
    } cases[] = {
        {1, "CGEventCreateKeyboardEvent failed for modifier Command",
         {"key type=12 vk=59 flags=0x40000", "key type=12 vk=59 flags=0x0"}},
        {2, "CGEventCreateKeyboardEvent failed for key down",
         {"key type=12 vk=59 flags=0x40000", "key type=12 vk=55 flags=0x140000", "key type=12 vk=55 flags=0x40000",
          "key type=12 vk=59 flags=0x0"}},
        {3, "CGEventCreateKeyboardEvent failed for key up",
         {"key type=12 vk=59 flags=0x40000", "key type=12 vk=55 flags=0x140000", "key type=10 vk=8 flags=0x140000",
          "key type=11 vk=8 flags=0x140000", "key type=12 vk=55 flags=0x40000", "key type=12 vk=59 flags=0x0"}},
        {4, "CGEventCreateKeyboardEvent failed for modifier release Command",
         {"key type=12 vk=59 flags=0x40000", "key type=12 vk=55 flags=0x140000", "key type=10 vk=8 flags=0x140000",
          "key type=11 vk=8 flags=0x140000", "key type=12 vk=55 flags=0x40000", "key type=12 vk=59 flags=0x0"}},
    };
    for (const auto& c : cases) {
        FakeDesktop desk;
        desk.input->fail_keyboard_create_at = c.fail_at;
        auto r = simulate({"cmd", "ctrl"}, "c", std::nullopt);
        ASSERT_FALSE(r.answer.ok());
        EXPECT_EQ(r.answer.error(), c.error);
        std::vector<std::string> posted;
        for (auto& l : desk.journal())
            if (l.rfind("key ", 0) == 0) posted.push_back(l);
        EXPECT_EQ(posted, c.posted) << c.error;
        // No closing corner is printed, which shows the report stopped at the failure.
        EXPECT_EQ(r.out.find("\u2514"), std::string::npos);  // the box stays open
    }
    FakeDesktop desk;
    // The event source cannot be created, and that error is returned as the answer.
    desk.input->refuse_source = true;
    auto r = simulate({"cmd"}, "c", std::nullopt);
    EXPECT_EQ(r.answer.error(), "CGEventSourceCreate failed");
}
