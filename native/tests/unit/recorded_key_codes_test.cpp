// The key codes the hotkey panel records (listed by the UI's chord test in tests/data) must each register
// as a workflow hotkey: the UI stores the browser's code and registration goes by the code first.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "diag_lines.h"
#include "fakes/fake_global_shortcuts.h"
#include "commands/automation/capture.h"
#include "hotkeys.h"
#include "recording_app.h"

using namespace larkspur;

TEST(RecordedKeyCodes, EveryCodeTheRecorderStoresRegisters) {
    std::ifstream in(std::string(LARKSPUR_SOURCE_DIR) + "/native/tests/data/recorded_key_codes.txt");
    ASSERT_TRUE(in) << "native/tests/data/recorded_key_codes.txt is missing";
    std::vector<std::string> codes;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) codes.push_back(line);
    ASSERT_GT(codes.size(), 100u);

    std::vector<SavedWorkflow> list;
    for (const std::string& code : codes) {
        SavedWorkflow w;
        w.id = "wf-" + code;
        w.name = code;
        WorkflowHotkey h;
        h.enabled = true;
        h.modifiers = {"ctrl", "alt"};
        h.key = "x";  // never read: the code decides
        h.code = code;
        h.scope = "global";
        w.hotkey = h;
        list.push_back(std::move(w));
    }
    larkspur::testing::FakeShortcuts facility;
    larkspur::testing::RecordingApp app;
    capture::CaptureState capture;
    HotkeyFiring firing{capture};
    larkspur::testing::capture_lines();
    ASSERT_TRUE(sync_shortcuts_with(list, facility, app, firing).ok());
    larkspur::testing::captured_lines();

    std::vector<std::string> want;
    for (const std::string& code : codes) want.push_back("Control+Option+" + code);
    EXPECT_EQ(facility.chords, want);
}
