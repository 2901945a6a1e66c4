// Workflow hotkeys: the chord a hotkey asks for, the synchronisation with the facility, and the
// handler's decisions with an injected clock and frontmost application.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "fakes/fake_clock.h"
#include "fakes/fake_global_shortcuts.h"
#include "hotkeys.h"
#include "commands/automation/capture.h"
#include "support/diag.h"
#include "diag_lines.h"
#include "recording_app.h"

using namespace larkspur;
using larkspur::testing::capture_lines;
using larkspur::testing::captured_lines;
using larkspur::testing::RecordingApp;
using larkspur::testing::FakeShortcuts;

namespace {



// Builds an enabled hotkey. With the defaults the chord comes from the key alone, the scope is
// "global" and no app name is set, so hotkey({"ctrl"}, "k") yields Control+KeyK.
WorkflowHotkey hotkey(std::vector<std::string> mods, std::string key, std::string code = "",
                      std::string scope = "global", std::optional<std::string> app = std::nullopt) {
    WorkflowHotkey h;
    h.enabled = true;
    h.modifiers = std::move(mods);
    h.key = std::move(key);
    h.code = std::move(code);
    h.scope = std::move(scope);
    h.appName = std::move(app);
    return h;
}

// A nullopt hotkey gives a workflow without a shortcut; the sync still counts it in its summary
// line.
SavedWorkflow workflow(std::string id, std::string name, std::optional<WorkflowHotkey> h) {
    SavedWorkflow w;
    w.id = std::move(id);
    w.name = std::move(name);
    w.hotkey = std::move(h);
    return w;
}

// Turns a refused hotkey into "(none)" so the table can compare refusals and chords as plain
// strings.
std::string chord_of(const WorkflowHotkey& h) {
    auto c = hotkey_chord(h);
    return c ? platform::chord_text(*c) : "(none)";
}

}  // namespace

// The table pins how a hotkey becomes a chord. A non-empty code, trimmed, wins over the key, and
// an unknown or wrongly cased code gives no chord rather than falling back to the key. Keys are
// trimmed and case-folded, with letters becoming KeyX and digits DigitN. F1 to F35 are accepted,
// but f0, f36 and f01 are not. Modifier aliases collapse to Control, Option, Shift and Command in
// that fixed order, each only once. Unrecognised names such as super, hyper or an untrimmed " cmd"
// are dropped without failing.
TEST(HotkeyChord, KeyAndCodeMapping) {
    struct Case {
        std::vector<std::string> mods;
        std::string key, code, want;
    };
    const Case cases[] = {
        {{"cmd", "shift"}, "k", "", "Command+Shift+KeyK"},
        {{"cmd", "shift"}, "k", "KeyJ", "Command+Shift+KeyJ"},  // the code wins
        {{}, "k", "Nope", "(none)"},                           // no fallback from an unknown code
        {{}, "k", "  KeyL\t", "KeyL"},
        {{}, "F", "", "KeyF"},
        {{}, "F1", "", "F1"},
        {{}, " A ", "", "KeyA"},
        {{}, "ESC", "", "Escape"},
        {{}, "escape", "", "Escape"},
        {{}, "Return", "", "Enter"},
        {{}, "f12", "", "F12"},
        {{}, "f13", "", "F13"},
        {{}, "F35", "", "F35"},
        {{}, "f36", "", "(none)"},
        {{}, "f0", "", "(none)"},
        {{}, "f01", "", "(none)"},
        {{}, "foo", "", "(none)"},
        {{}, "!", "", "(none)"},
        {{}, "7", "", "Digit7"},
        {{}, "`", "", "Backquote"},
        {{}, "\\", "", "Backslash"},
        {{}, "'", "", "Quote"},
        {{}, "PageDown", "", "PageDown"},
        {{}, "up", "", "ArrowUp"},
        {{}, "space", "", "Space"},
        {{}, "Enter", "keya", "(none)"},
        {{}, "", "OSLeft", "MetaLeft"},
        {{}, "", "VolumeUp", "AudioVolumeUp"},
        {{}, "", "LaunchMediaPlayer", "MediaSelect"},
        {{}, "", "SuperLeft", "(none)"},
        {{}, "", "Unidentified", "Unidentified"},
        {{}, "", "", "(none)"},
        {{}, " \u3000", "\t", "(none)"},
        {{"Cmd"}, "k", "", "Command+KeyK"},
        {{" cmd", "super", "hyper"}, "k", "", "KeyK"},
        {{"cmd", "command", "meta", "CMD"}, "k", "", "Command+KeyK"},
        {{"shift", "option", "control", "alt", "ctrl"}, "k", "", "Control+Option+Shift+KeyK"},
    };
    // The message names the key and code so that a failing row can be found in the table.
    for (const Case& c : cases) {
        EXPECT_EQ(chord_of(hotkey(c.mods, c.key, c.code)), c.want) << "key '" << c.key << "' code '" << c.code << "'";
    }
}

// Member order matters: capture and front are declared before firing, which is built from capture
// and from a provider that reads front.
class HotkeySync : public ::testing::Test {
protected:
    RecordingApp app;
    capture::CaptureState capture;
    // The frontmost application as the handler sees it, and how often it asked.
    std::optional<std::string> front;
    // Counted so tests can check that a global binding never asks for the frontmost application
    // and that a press asks at most once.
    int front_queries = 0;
    // The provider counts each query and answers whatever front currently holds, so a test changes
    // the frontmost application by assigning front.
    HotkeyFiring firing{capture, {[this] {
                            ++front_queries;
                            return front;
                        }}};
    FakeShortcuts facility;
};

// Disabled, absent, blank and unmappable hotkeys are skipped without a log line, yet all 8 entries
// are counted in the summary. Only the first binding of Control+Shift+KeyK registers. 'Second'
// reaches the same chord through its code, and the app-scoped 'Figma' follows a global binding of
// it, so both are reported as already registered.
TEST_F(HotkeySync, RegistersEnabledHotkeysAndCountsEveryWorkflow) {
    WorkflowHotkey disabled = hotkey({"ctrl"}, "d");
    disabled.enabled = false;
    std::vector<SavedWorkflow> list = {
        workflow("a", "First", hotkey({"ctrl", "shift"}, "k")),
        workflow("b", "Off", disabled),
        workflow("c", "None", std::nullopt),
        workflow("d", "Blank", hotkey({"ctrl"}, " ", "")),
        workflow("e", "Second", hotkey({"ctrl", "shift"}, "", "KeyK")),
        workflow("f", "Figma", hotkey({"ctrl", "shift"}, "k", "", "app", "Figma")),
        workflow("g", "Unknown", hotkey({}, "foo")),
        workflow("h", "Arrow", hotkey({"alt"}, "left")),
    };
    // Diagnostic lines are collected from here until captured_lines returns them.
    capture_lines();
    Status s = sync_shortcuts_with(list, facility, app, firing);
    std::string out = captured_lines();
    ASSERT_TRUE(s.ok());
    // One sync means exactly one set call on the facility, however many chords it holds.
    EXPECT_EQ(facility.sets, 1);
    EXPECT_EQ(facility.chords, (std::vector<std::string>{"Control+Shift+KeyK", "Option+ArrowLeft"}));
    EXPECT_EQ(out,
              "[Hotkey] Failed to register workflow shortcut for 'Second': Control+Shift+KeyK is already registered\n"
              "[Hotkey] Failed to register workflow shortcut for 'Figma': Control+Shift+KeyK is already registered\n"
              "[Hotkey] Synced global shortcuts for 8 workflow(s)\n");
}

// Sync also takes a failed load. The error comes back prefixed with "load_workflows: ", nothing is
// printed, and the facility keeps the earlier registration without a second set call.
TEST_F(HotkeySync, LoadErrorLeavesTheOldRegistrations) {
    ASSERT_TRUE(sync_shortcuts_with(std::vector<SavedWorkflow>{workflow("a", "A", hotkey({"cmd"}, "j"))}, facility, app, firing).ok());
    capture_lines();
    Status s = sync_shortcuts_with(Result<std::vector<SavedWorkflow>>(err("expected value at line 1 column 1")),
                                   facility, app, firing);
    EXPECT_EQ(captured_lines(), "");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "load_workflows: expected value at line 1 column 1");
    EXPECT_EQ(facility.sets, 1);
    EXPECT_EQ(facility.chords, (std::vector<std::string>{"Command+KeyJ"}));
}

// A resync releases only the chords that disappeared: J was disabled and P became Q. M stays
// registered, Q is added after it, and an empty list then releases everything.
TEST_F(HotkeySync, ResyncLetsGoOfTheChordsThatWentAndKeepsTheRest) {
    std::vector<SavedWorkflow> list = {workflow("a", "A", hotkey({"cmd"}, "j")), workflow("b", "B", hotkey({"cmd"}, "m")),
                                       workflow("c", "C", hotkey({"cmd"}, "p"))};
    capture_lines();
    ASSERT_TRUE(sync_shortcuts_with(list, facility, app, firing).ok());
    list[0].hotkey->enabled = false;
    list[2].hotkey->key = "q";
    ASSERT_TRUE(sync_shortcuts_with(list, facility, app, firing).ok());
    // Called only to end the capture and drop the sync lines.
    captured_lines();
    EXPECT_EQ(facility.released, (std::vector<std::string>{"Command+KeyJ", "Command+KeyP"}));
    EXPECT_EQ(facility.chords, (std::vector<std::string>{"Command+KeyM", "Command+KeyQ"}));
    list.clear();
    ASSERT_TRUE(sync_shortcuts_with(list, facility, app, firing).ok());
    EXPECT_TRUE(facility.chords.empty());
}

// A failing release is printed as a failure to clear old shortcuts, but the sync still returns ok
// and goes on. Control+KeyO stays in chords because its release was refused. A chord the facility
// refuses is reported once for each binding that shares it.
TEST_F(HotkeySync, FacilityErrorsArePrintedAndTheRestStillRegisters) {
    capture_lines();
    ASSERT_TRUE(sync_shortcuts_with(std::vector<SavedWorkflow>{workflow("o", "Old", hotkey({"ctrl"}, "o"))}, facility, app, firing).ok());
    captured_lines();
    facility.release_error = "ungrab refused";
    facility.refused["Control+KeyQ"] = "Control+KeyQ is already taken by another application";
    std::vector<SavedWorkflow> list = {
        workflow("a", "Taken", hotkey({"ctrl"}, "q", "", "app", "Finder")),
        workflow("b", "Taken too", hotkey({"ctrl"}, "q", "", "app", "Figma")),
        workflow("c", "Free", hotkey({"ctrl"}, "w")),
    };
    capture_lines();
    ASSERT_TRUE(sync_shortcuts_with(list, facility, app, firing).ok());
    EXPECT_EQ(captured_lines(),
              "[Hotkey] Failed to clear old shortcuts: ungrab refused\n"
              "[Hotkey] Failed to register workflow shortcut for 'Taken': Control+KeyQ is already taken by another application\n"
              "[Hotkey] Failed to register workflow shortcut for 'Taken too': Control+KeyQ is already taken by another application\n"
              "[Hotkey] Synced global shortcuts for 3 workflow(s)\n");
    EXPECT_EQ(facility.chords, (std::vector<std::string>{"Control+KeyO", "Control+KeyW"}));
}

// The handler, through the registrations of a real synchronisation.
class HotkeyHandler : public HotkeySync {
protected:
    // Each handler test starts with the monotonic clock at 0.
    void SetUp() override { clock(0); }

    // Swallows the sync's log lines so that press_at returns only what a press prints.
    void sync(std::vector<SavedWorkflow> list) {
        capture_lines();
        ASSERT_TRUE(sync_shortcuts_with(list, facility, app, firing).ok());
        captured_lines();
    }
    // Presses the chord at the given monotonic time; answers what was printed.
    std::string press_at(int64_t t, const std::string& chord) {
        clock(t);
        capture_lines();
        EXPECT_TRUE(facility.press(chord));
        return captured_lines();
    }
    // Collects the payload of every recorded event and checks that each event is a "hotkey-fired".
    std::vector<std::string> fired_ids() {
        std::vector<std::string> ids;
        for (auto& [name, payload] : app.events) {
            EXPECT_EQ(name, "hotkey-fired");
            ids.push_back(payload);
        }
        return ids;
    }

    ::fakes::ScopedFakeClock fake_clock;
    // Sets the monotonic reading that the handler sees.
    void clock(int64_t t) { fake_clock.clock->set_monotonic(t); }
};

// The log line shows the name unescaped and the scope as written ("Global"). The payload escapes
// the quotes. The case-insensitive "Global" still counts as global, so the frontmost application
// is never queried.
TEST_F(HotkeyHandler, FiresWithItsLineAndPayload) {
    sync({workflow("w-1", "Say \"hi\"", hotkey({"ctrl", "shift"}, "k", "", "Global"))});
    EXPECT_EQ(press_at(0, "Control+Shift+KeyK"), "[Hotkey] Firing workflow 'Say \"hi\"' (w-1) scope=Global\n");
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].first, "hotkey-fired");
    EXPECT_EQ(app.events[0].second, "{\"workflowId\":\"w-1\",\"name\":\"Say \\\"hi\\\"\"}");
    EXPECT_EQ(front_queries, 0);  // a global hotkey never asks for the frontmost application
    EXPECT_EQ(firing.LAST_HOTKEY_FIRE_MS.load(), 0);  // the monotonic reading, not the wall clock
}

// A release event does nothing. An armed coordinate capture swallows the press and leaves the fire
// time at kNeverFired, so the press at 5001, only 1 ms later, still fires once capture is
// disarmed.
TEST_F(HotkeyHandler, ReleaseAndCaptureDoNotFire) {
    sync({workflow("a", "A", hotkey({"ctrl"}, "k"))});
    clock(5000);
    EXPECT_TRUE(facility.release("Control+KeyK"));
    capture.COORDINATE_CAPTURE_ARMED = true;
    EXPECT_EQ(press_at(5000, "Control+KeyK"), "");
    EXPECT_EQ(firing.LAST_HOTKEY_FIRE_MS.load(), kNeverFired);
    capture.COORDINATE_CAPTURE_ARMED = false;
    press_at(5001, "Control+KeyK");
    EXPECT_EQ(app.events.size(), 1u);
}

// One 600 ms window, measured from the last firing, covers every hotkey. A press at 10,599 is
// ignored and 10,600 fires. The app-scoped press at 11,100 does not fire, so the window still runs
// from 10,600, and 10,600 + 600 = 11,200 fires.
TEST_F(HotkeyHandler, OneDebounceWindowForAllHotkeys) {
    sync({workflow("a", "A", hotkey({"ctrl"}, "a")), workflow("b", "B", hotkey({"ctrl"}, "b")),
          workflow("c", "C", hotkey({"ctrl"}, "c", "", "app", "Figma"))});
    press_at(10'000, "Control+KeyA");
    EXPECT_EQ(press_at(10'599, "Control+KeyB"), "");  // 599 ms later, another hotkey: ignored
    EXPECT_NE(press_at(10'600, "Control+KeyB"), "");  // 600 ms after the firing: fires
    front = "Finder";
    press_at(11'100, "Control+KeyC");  // passes the window, but Figma is not frontmost
    EXPECT_NE(press_at(11'200, "Control+KeyA"), "");  // the ignored press did not extend the window
    EXPECT_EQ(fired_ids(), (std::vector<std::string>{"{\"workflowId\":\"a\",\"name\":\"A\"}",
                                                     "{\"workflowId\":\"b\",\"name\":\"B\"}",
                                                     "{\"workflowId\":\"a\",\"name\":\"A\"}"}));
}

// App matching trims and lower-cases both names with full Unicode folding, and it accepts
// containment in either direction. A missing, empty or blank app name never matches, and neither
// does a missing or blank frontmost name. Only an exact case-insensitive "global" is global.
TEST_F(HotkeyHandler, ApplicationScopeMatching) {
    struct Case {
        std::string scope;
        std::optional<std::string> app_name, front;
        bool fires;
    };
    const Case cases[] = {
        {"app", "chrome", "Google Chrome", true},          // the frontmost name contains the app name
        {"app", "Google Chrome Beta", "Google Chrome", true},  // the app name contains the frontmost name
        {"app", " SAFARI ", "safari\t", true},
        {"app", "ÄRGER", "ärger", true},                    // full Unicode lower-casing
        {"app", "Figma", "Finder", false},
        {"app", "", "Finder", false},
        {"app", " ", "Finder", false},
        {"app", std::nullopt, "Finder", false},
        {"app", "Finder", std::nullopt, false},
        {"app", "Finder", "\u3000", false},
        {" global", std::nullopt, "Finder", false},         // not exactly "global": an application scope
        {"GLOBAL", std::nullopt, std::nullopt, true},
        {"anything", "Finder", "Finder", true},
    };
    // Each case presses 1000 ms after the last one, past the 600 ms window, so debouncing never
    // hides a firing.
    int64_t t = 0;
    for (const Case& c : cases) {
        // Cleared so that the count covers this case's press alone.
        app.events.clear();
        sync({workflow("a", "A", hotkey({"ctrl"}, "k", "", c.scope, c.app_name))});
        front = c.front;
        t += 1000;
        press_at(t, "Control+KeyK");
        EXPECT_EQ(app.events.size(), c.fires ? 1u : 0u)
            << "scope '" << c.scope << "' app '" << c.app_name.value_or("(none)") << "' front '"
            << c.front.value_or("(none)") << "'";
    }
}

// Three bindings share one registration. A press fires the first binding in list order whose scope
// matches, and the trailing global binding catches any other frontmost application.
TEST_F(HotkeyHandler, SharedChordFiresTheFirstMatchingBindingInListOrder) {
    sync({workflow("figma", "In Figma", hotkey({"cmd"}, "t", "", "app", "Figma")),
          workflow("finder", "In Finder", hotkey({"cmd"}, "t", "", "app", "Finder")),
          workflow("any", "Anywhere", hotkey({"cmd"}, "t", "", "global"))});
    EXPECT_EQ(facility.chords, (std::vector<std::string>{"Command+KeyT"}));
    front = "Finder";
    press_at(1000, "Command+KeyT");
    front = "Figma";
    press_at(2000, "Command+KeyT");
    front = "Terminal";
    press_at(3000, "Command+KeyT");
    EXPECT_EQ(fired_ids(), (std::vector<std::string>{"{\"workflowId\":\"finder\",\"name\":\"In Finder\"}",
                                                     "{\"workflowId\":\"figma\",\"name\":\"In Figma\"}",
                                                     "{\"workflowId\":\"any\",\"name\":\"Anywhere\"}"}));
    EXPECT_EQ(front_queries, 3);  // asked once per press, not once per binding
}

// With U, the app-scoped binding comes first, so the global one after it is still registered and
// fires when another application is frontmost.
TEST_F(HotkeyHandler, ABindingBehindAGlobalOneIsARegistrationError) {
    // An application scope after a global binding of the chord could never fire; before it, both work.
    capture_lines();
    ASSERT_TRUE(sync_shortcuts_with(std::vector<SavedWorkflow>{workflow("g", "Everywhere", hotkey({"cmd"}, "t")),
                                                               workflow("f", "In Figma", hotkey({"cmd"}, "t", "", "app", "Figma")),
                                                               workflow("a", "First in Finder", hotkey({"cmd"}, "u", "", "app", "Finder")),
                                                               workflow("b", "Then anywhere", hotkey({"cmd"}, "u"))},
                                    facility, app, firing)
                    .ok());
    EXPECT_EQ(captured_lines(),
              "[Hotkey] Failed to register workflow shortcut for 'In Figma': Command+KeyT is already registered\n"
              "[Hotkey] Synced global shortcuts for 4 workflow(s)\n");
    front = "Finder";
    press_at(1000, "Command+KeyU");
    front = "Figma";
    press_at(2000, "Command+KeyU");
    EXPECT_EQ(fired_ids(), (std::vector<std::string>{"{\"workflowId\":\"a\",\"name\":\"First in Finder\"}",
                                                     "{\"workflowId\":\"b\",\"name\":\"Then anywhere\"}"}));
}

// Resyncing a chord that is still wanted neither releases it nor registers it again; only the
// bindings behind its handler are replaced.
TEST_F(HotkeyHandler, AResyncKeepsTheRegistrationAndSwapsItsBindings) {
    sync({workflow("a", "Before", hotkey({"cmd"}, "t"))});
    // Keeps a copy of the handler as registered by the first sync.
    auto before = facility.handlers.at("Command+KeyT");
    sync({workflow("a", "After", hotkey({"cmd"}, "t")), workflow("b", "Other", hotkey({"cmd"}, "y"))});
    EXPECT_TRUE(facility.released.empty());
    EXPECT_EQ(facility.chords, (std::vector<std::string>{"Command+KeyT", "Command+KeyY"}));
    press_at(1000, "Command+KeyT");
    EXPECT_EQ(fired_ids(), (std::vector<std::string>{"{\"workflowId\":\"a\",\"name\":\"After\"}"}));
    // A press that reached the old handler meanwhile still runs the bindings it was made with.
    clock(5000);
    capture_lines();
    // At 5000 the press is past the window opened at 1000, so the old handler fires with its old
    // name 'Before'.
    before(platform::ShortcutEvent{platform::ShortcutState::Pressed});
    EXPECT_EQ(captured_lines(), "[Hotkey] Firing workflow 'Before' (a) scope=global\n");
}
