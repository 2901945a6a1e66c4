// The stand-in open through the core's own shell command, with PATH as the application sets it: the
// command a Chrome favourite runs, paths and addresses handed to xdg-open, and what is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "commands/system/actions.h"
#include "fake_app.h"
#include "standins/desktop_support.h"

namespace larkspur {
namespace {

using testing::eventually;
using Calls = std::vector<std::vector<std::string>>;

class OpenStandIn : public ::testing::Test {
protected:
    // The fakes first on PATH, then the stand-in's folder before the system's, as a test of the app has it.
    testing::ToolFakes tools{{"google-chrome", "xdg-open"}};
    testing::StandInsOnPath path;
    fakes::FakeApp app;

    Result<std::string> shell(const std::string& command) { return execute_shell_command(app, command); }
};

TEST_F(OpenStandIn, AChromeFavouriteReachesChromeWithItsProfileAndAddress) {
    // The command the favourite block builds for Chrome.
    auto r = shell("open -na 'Google Chrome' --args --profile-directory='Profile 2' 'https://example.test/?q=a b'");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(eventually([&] { return !tools.calls().empty(); }));
    EXPECT_EQ(tools.calls(),
              (Calls{{"google-chrome", "--profile-directory=Profile 2", "https://example.test/?q=a b"}}));
}

TEST_F(OpenStandIn, PathsAndAddressesGoThroughXdgOpen) {
    const std::filesystem::path dir = testing::make_temp_dir("open-target");
    std::ofstream(dir / "it's here.txt") << "x";
    ASSERT_TRUE(shell("cd '" + dir.string() + "' && open \"it's here.txt\" && open 'https://example.test/'").ok());
    EXPECT_EQ(tools.calls(), (Calls{{"xdg-open", (dir / "it's here.txt").string()}, {"xdg-open", "https://example.test/"}}));
    std::filesystem::remove_all(dir);

    // Nothing can open it: one line, not the launcher's attempts.
    tools.env.set("FAKE_XDG_OPEN_EXIT", "3");
    tools.env.set("FAKE_XDG_OPEN_STDERR", "xdg-open: 1: x-www-browser: not found\nxdg-open: 1: firefox: not found\n");
    EXPECT_EQ(shell("open 'nothing-opens:this'").error(), "No application knows how to open nothing-opens:this.\n");
}

TEST_F(OpenStandIn, WhatIsRefusedStartsNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"open 'x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility'",
         "System Settings privacy panes do not exist on Linux\n"},
        {"open /no/such/file", "The file /no/such/file does not exist.\n"},
        {"open -R /tmp", "open: option -R is not supported on Linux\n"},
        {"open -a Calculator /tmp", "open: opening files with -a is not supported on Linux\n"},
        {"open -a Notes --args --new", "open: --args is supported on Linux for Google Chrome only\n"},
        {"open", "open: no file or address given\n"},
    };
    for (auto [command, error] : cases) EXPECT_EQ(shell(command).error(), error) << command;
    EXPECT_EQ(tools.calls(), Calls{});
}

TEST(OpenStandInBrowsers, ChromiumWhenChromeIsNotThereAndTheErrorWhenNeitherIs) {
    // Only the fakes, sh and the stand-ins on PATH, so that no browser of this machine is found.
    const struct {
        std::vector<std::string> installed;
        Calls started;
    } cases[] = {
        {{"chromium", "chromium-browser"}, {{"chromium", "https://example.test/"}}},
        {{"chromium-browser"}, {{"chromium-browser", "https://example.test/"}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        testing::ToolFakes tools{c.installed, false};
        std::filesystem::create_symlink("/bin/sh", tools.root() / "bin" / "sh");
        testing::StandInsOnPath path;
        fakes::FakeApp app;
        auto r = execute_shell_command(app, "open -na 'Google Chrome' --args 'https://example.test/'");
        if (c.started.empty()) {
            EXPECT_EQ(r.error(),
                      "Unable to find application named 'Google Chrome' (neither Google Chrome nor Chromium is installed)\n");
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_TRUE(eventually([&] { return !tools.calls().empty(); }));
        EXPECT_EQ(tools.calls(), c.started) << c.installed.size();
    }
}

}  // namespace
}  // namespace larkspur
