// The application forms through the core's own commands, performed by the stand-in osascript with the
// window manager: the frontmost application, activate, quit, launch from a desktop entry, zoom and
// miniaturise, and the names of applications that are not there.
#include <gtest/gtest.h>

#include <memory>

#include "commands/system/actions.h"
#include "fake_app.h"
#include "runners/automation_probe.h"
#include "runners/frontmost.h"
#include "fakes/fake_clock.h"
#include "platform/backend.h"
#include "runners/runners.h"
#include "scripts/system.h"
#include "standins/desktop_support.h"
#include "standins/script_forms.h"
#include "standins/x11_windows.h"
#include "types/workflow.h"

namespace larkspur {
namespace {

using namespace std::chrono_literals;
using testing::DesktopEntryFile;
using testing::FixtureWindow;
using testing::eventually;

class AppsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto d = standins::Desktop::open();
        ASSERT_TRUE(d.ok()) << d.error();
        ASSERT_TRUE(d->has_window_manager());
    }

    std::optional<std::string> front() { return frontmost_app_name(); }

    std::vector<standins::Client> windows_of_class(const std::string& klass) {
        auto d = standins::Desktop::open();
        std::vector<standins::Client> out;
        for (auto& c : d->clients())
            if (c.klass == klass) out.push_back(c);
        return out;
    }

    // Every query of the frontmost application goes past its cache: each read of the clock is a second
    // later. Only ever forward, across the tests too: the cache keeps the time of its last query.
    static inline const auto clock_ = std::make_shared<::fakes::FakeClock>(1'000'000, 1000);
    platform::ScopedBackend<platform::Clock> clock_in_place_{clock_};
    testing::StandInsOnPath path_;
    fakes::FakeApp app_;
};

TEST_F(AppsTest, FrontmostFollowsActivationByDesktopEntryNameOrWindowClass) {
    DesktopEntryFile entry("fixture-notes.desktop", "Name=Fixture Notes\nExec=true\nStartupWMClass=FixtureNotes\n");
    FixtureWindow notes("FixtureNotes", 40, 40);
    FixtureWindow pad("OtherPad", 400, 40);

    // Named by the window class when no entry claims the window, any letter case.
    ASSERT_EQ(control_system_app(app_, "otherpad", "Activate").value(), "");
    EXPECT_TRUE(eventually([&] { return front() == "OtherPad"; }));

    ASSERT_EQ(control_system_app(app_, "Fixture Notes", "focus").value(), "");
    EXPECT_TRUE(eventually([&] { return front() == "Fixture Notes"; }));

    // The open_app block's script is the same form.
    ASSERT_TRUE(execute_workflow_block(app_, AutomationBlock{"b1", "open_app", "열기", "OtherPad"}).ok());
    EXPECT_TRUE(eventually([&] { return front() == "OtherPad"; }));
}

TEST_F(AppsTest, QuitClosesEveryWindowOfTheApplicationAndNoOther) {
    FixtureWindow first("QuitMe", 40, 40);
    FixtureWindow second("QuitMe", 40, 200);
    FixtureWindow other("KeepMe", 400, 40);

    EXPECT_EQ(control_system_app(app_, "QuitMe", "quit").value(), "");
    EXPECT_TRUE(first.process().saw("closed"));
    EXPECT_TRUE(second.process().saw("closed"));
    EXPECT_TRUE(first.process().ended(5s));
    EXPECT_EQ(windows_of_class("KeepMe").size(), 1u);

    // An application that is known but not running has nothing to quit.
    DesktopEntryFile entry("quiet.desktop", "Name=Quiet\nExec=true\n");
    EXPECT_EQ(control_system_app(app_, "Quiet", "terminate").value(), "");
}

TEST_F(AppsTest, LaunchAndActivateStartTheApplicationFromItsDesktopEntry) {
    DesktopEntryFile entry("started-pad.desktop", std::string("Name=Started Pad\nExec=") + LARKSPUR_TEST_BIN_DIR +
                                                      "/text_field 60 300 280 60 StartedPad %U\nStartupWMClass=StartedPad\n");
    ASSERT_TRUE(windows_of_class("StartedPad").empty());

    EXPECT_EQ(control_system_app(app_, "Started Pad", "open").value(), "");
    EXPECT_TRUE(eventually([&] { return windows_of_class("StartedPad").size() == 1; }));
    // Launching what runs starts nothing more.
    EXPECT_EQ(control_system_app(app_, "started pad", "launch").value(), "");
    EXPECT_EQ(control_system_app(app_, "Started Pad", "quit").value(), "");
    EXPECT_TRUE(eventually([&] { return windows_of_class("StartedPad").empty(); }));

    // Activate starts it too, and waits for its window to come to the front.
    EXPECT_EQ(control_system_app(app_, "Started Pad", "activate").value(), "");
    EXPECT_EQ(windows_of_class("StartedPad").size(), 1u);
    EXPECT_TRUE(eventually([&] { return front() == "Started Pad"; }));
    EXPECT_EQ(control_system_app(app_, "Started Pad", "quit").value(), "");
}

TEST_F(AppsTest, MaximizeAndMinimizeTheApplicationsFrontWindow) {
    FixtureWindow pad("ZoomPad", 40, 40);
    auto d = standins::Desktop::open();

    EXPECT_EQ(control_system_app(app_, "ZoomPad", "maximize").value(), "");
    EXPECT_TRUE(eventually([&] { return d->is_maximized(pad.id()); }));
    EXPECT_EQ(control_system_app(app_, "ZoomPad", "MINIMIZE").value(), "");
    EXPECT_TRUE(eventually([&] { return d->is_minimized(pad.id()); }));
    // Activating brings it back.
    EXPECT_EQ(control_system_app(app_, "ZoomPad", "activate").value(), "");
    EXPECT_TRUE(eventually([&] { return !d->is_minimized(pad.id()) && d->is_active(pad.id()); }));
}

TEST_F(AppsTest, AnApplicationThatIsNotThereIsTheScriptsError) {
    // The name reaches the stand-in through the literal escaping, quotes and all.
    auto activated = control_system_app(app_, "No \"Such\" App", "activate");
    ASSERT_FALSE(activated.ok());
    EXPECT_EQ(activated.error(),
              "Application \"No \"Such\" App\" was not found: no window of it is open and no desktop entry has that "
              "name.\n");
    auto quit = control_system_app(app_, "Nowhere", "quit");
    ASSERT_FALSE(quit.ok());
    EXPECT_EQ(quit.error(),
              "Application \"Nowhere\" was not found: no window of it is open and no desktop entry has that name.\n");
    auto zoom = control_system_app(app_, "Nowhere", "maximize");
    ASSERT_FALSE(zoom.ok());
    EXPECT_EQ(zoom.error(), "Can't get process \"Nowhere\": it has no open window.\n");
}

TEST_F(AppsTest, NoActiveWindowIsNoFrontmostApplication) {
    FixtureWindow pad("Leaving", 40, 40);
    ASSERT_EQ(control_system_app(app_, "Leaving", "activate").value(), "");
    ASSERT_TRUE(eventually([&] { return front() == "Leaving"; }));
    ASSERT_EQ(control_system_app(app_, "Leaving", "quit").value(), "");
    EXPECT_TRUE(eventually([&] { return !front().has_value(); }));
}

TEST_F(AppsTest, AUsersOwnAppleScriptIsRefused) {
    for (const char* script : {"display dialog \"hi\"", "tell application \"Finder\" to activate\nbeep"}) {
        auto run = execute_applescript(app_, script);
        ASSERT_FALSE(run.ok());
        EXPECT_EQ(run.error(), std::string(standins::kNotSupportedText) + "\n");
    }
}

TEST_F(AppsTest, TheAutomationProbeIsGranted) {
    // The stand-in performs the probe's own form (an unknown form would also read as granted below).
    auto answered = run_applescript(kAutomationProbeScript);
    ASSERT_TRUE(answered.ok()) << answered.error();
    EXPECT_EQ(answered.value(), "System Events\n");
    reset_automation_probe_for_tests();
    EXPECT_TRUE(probe_automation_permission(true));
}

}  // namespace
}  // namespace larkspur
