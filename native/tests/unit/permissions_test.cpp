#include <gtest/gtest.h>

#include "commands/permissions.h"
#include "fake_app.h"
#include "fakes/fake_permissions.h"
#include "fakes/tool_fakes.h"
#include "platform/backend.h"
#include "platform/linux/x11.h"
#include "runners/automation_probe.h"

using namespace larkspur;
using larkspur::testing::ToolFakes;

namespace {

const std::string kNew = "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?";
const std::string kOld = "x-apple.systempreferences:com.apple.preference.security?";

class Permissions : public ::testing::Test {
protected:
    void SetUp() override { reset_automation_probe_for_tests(); }
    larkspur::fakes::FakeApp app;
    // Nothing granted until a test says so.
    std::shared_ptr<larkspur::testing::FakePermissionsState> trust =
        std::make_shared<larkspur::testing::FakePermissionsState>();
    platform::ScopedBackend<platform::Permissions> trust_in_place{
        std::make_shared<larkspur::testing::FakePermissions>(trust)};
};

}  // namespace

TEST_F(Permissions, StatusKeysInOrderAndAutomationProbeThrottledThenSticky) {
    ToolFakes fakes({"osascript"});
    fakes.env.set("FAKE_OSASCRIPT_EXIT", "1");
    fakes.env.set("FAKE_OSASCRIPT_STDERR", "execution error: Not authorized to send Apple events (-1743)");
    trust->trusted = true;
    auto first = get_permissions_status(app);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->text, R"({"accessibility":true,"screen_recording":false,"automation":false})");
    EXPECT_EQ(trust->accessibility_prompts, 0);
    EXPECT_EQ(fakes.calls().size(), 1u);

    // Within the throttle window nothing runs; the forced request still probes.
    EXPECT_EQ(get_permissions_status(app)->text, R"({"accessibility":true,"screen_recording":false,"automation":false})");
    EXPECT_EQ(fakes.calls().size(), 1u);
    fakes.env.set("FAKE_OSASCRIPT_EXIT", "0");
    EXPECT_EQ(*request_automation_permission(app), "Automation permission already granted.");
    ASSERT_EQ(fakes.calls().size(), 2u);
    EXPECT_EQ(fakes.calls()[1], (std::vector<std::string>{"osascript", "-e", "tell application \"System Events\" to get name"}));

    trust->capture = true;
    EXPECT_EQ(get_permissions_status(app)->text, R"({"accessibility":true,"screen_recording":true,"automation":true})");
    EXPECT_EQ(fakes.calls().size(), 2u);
}

TEST_F(Permissions, RequestTexts) {
    ToolFakes fakes({"osascript"});
    fakes.env.set("FAKE_OSASCRIPT_EXIT", "1");
    fakes.env.set("FAKE_OSASCRIPT_STDERR", "NOT AUTHORIZED");
    EXPECT_EQ(*request_accessibility_permission(app), "Accessibility permission prompt shown. Waiting for user approval.");
    EXPECT_EQ(trust->accessibility_prompts, 1);
    EXPECT_EQ(*request_screen_recording_permission(app),
              "Screen recording permission prompt shown. Waiting for user approval. Restart the app after granting.");
    EXPECT_EQ(*request_automation_permission(app),
              "Automation permission prompt shown (or required). Enable Larkspur Automation under Privacy & Security "
              "\xE2\x86\x92 Automation.");

    trust->trusted = true;
    trust->capture_after_request = true;
    EXPECT_EQ(*request_accessibility_permission(app), "Accessibility permission already granted.");
    EXPECT_EQ(*request_screen_recording_permission(app), "Screen recording permission already granted.");
}

TEST_F(Permissions, PaneTableOpensTheCurrentSettingsForm) {
    ToolFakes fakes({"open"});
    const std::pair<const char*, const char*> cases[] = {
        {"accessibility", "Privacy_Accessibility"}, {"Screen", "Privacy_ScreenCapture"},
        {"screenrecording", "Privacy_ScreenCapture"}, {"SCREEN_RECORDING", "Privacy_ScreenCapture"},
        {"automation", "Privacy_Automation"},       {"input", "Privacy_ListenEvent"},
        {"InputMonitoring", "Privacy_ListenEvent"}, {"input_monitoring", "Privacy_ListenEvent"},
    };
    size_t n = 0;
    for (auto [pane, anchor] : cases) {
        auto r = open_privacy_settings(app, pane);
        ASSERT_TRUE(r.ok()) << pane << ": " << r.error();
        EXPECT_EQ(*r, "Opened system settings: " + kNew + anchor);
        auto calls = fakes.calls();
        ASSERT_EQ(calls.size(), ++n);
        EXPECT_EQ(calls.back(), (std::vector<std::string>{"open", kNew + anchor}));
    }
}

TEST_F(Permissions, UnknownPaneNamesTheValueAsSentAndRunsNothing) {
    ToolFakes fakes({"open"});
    for (const char* pane : {" screen", "input monitoring", "Screen ", "", "İnput"}) {
        auto r = open_privacy_settings(app, pane);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(),
                  std::string("Unknown privacy pane: ") + pane + ". Use accessibility | screen | automation | input");
    }
    EXPECT_TRUE(fakes.calls().empty());
}

TEST_F(Permissions, SecondUrlFormAfterAFailureAndTheLastErrorWhenBothFail) {
    ToolFakes fakes({"open"});
    fakes.env.set("FAKE_OPEN_MATCH", "PrivacySecurity.extension");
    fakes.env.set("FAKE_OPEN_MATCH_EXIT", "1");
    fakes.env.set("FAKE_OPEN_MATCH_STDERR", "first form unknown");
    EXPECT_EQ(*open_privacy_settings(app, "automation"), "Opened system settings: " + kOld + "Privacy_Automation");
    auto calls = fakes.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0][1], kNew + "Privacy_Automation");
    EXPECT_EQ(calls[1][1], kOld + "Privacy_Automation");

    fakes.env.set("FAKE_OPEN_EXIT", "3");
    fakes.env.set("FAKE_OPEN_STDERR", "old form \xff refused");
    auto both = open_privacy_settings(app, "input");
    ASSERT_FALSE(both.ok());
    EXPECT_EQ(both.error(), "Failed to open system settings: old form \xEF\xBF\xBD refused");
}

TEST_F(Permissions, OpenThatCannotStartGivesTheSystemText) {
    ToolFakes fakes({}, /*keep_path=*/false);
    auto r = open_privacy_settings(app, "screen");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Failed to open system settings: No such file or directory (os error 2)");
}

TEST_F(Permissions, OnLinuxThePanesAreRefusedAtOnceAndNothingStarts) {
    platform::ScopedBackend<platform::Permissions> linux_trust{platform::linux_x11::make_permissions()};
    ToolFakes fakes({"open", "xdg-open"});
    auto r = open_privacy_settings(app, "Screen");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Failed to open system settings: System Settings privacy panes do not exist on Linux");
    EXPECT_EQ(open_privacy_settings(app, "screen ").error(),
              "Unknown privacy pane: screen . Use accessibility | screen | automation | input");
    EXPECT_TRUE(fakes.calls().empty());
}
