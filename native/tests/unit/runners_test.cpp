/*
 * Tests the process runners: AppleScript execution, shell commands, notifications, the cached
 * frontmost-app query and the automation permission probe. Each test runs against a fake osascript
 * placed first on PATH, which logs its arguments to a file and replies with the stdout, stderr and
 * exit code that answer() puts in the environment. A settable fake clock lets tests step time to
 * check the frontmost cache window and probe throttling. SetUp and TearDown reset both
 * module-level caches so no test sees another's state.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runners/automation_probe.h"
#include "runners/frontmost.h"
#include "fakes/fake_clock.h"
#include "runners/runners.h"
#include "scripts/escape.h"

using namespace larkspur;
namespace fs = std::filesystem;

namespace {

// A folder with the recording fake linked as osascript put first on PATH, and a settable clock.
class Runners : public testing::Test {
protected:
    fs::path dir, log;
    std::string old_path;
    ::fakes::ScopedFakeClock fake_clock{1'000'000};
    // Millisecond counter of the fake clock, starting at 1,000,000; tests advance it with += to
    // cross cache and throttle windows.
    std::atomic<int64_t>& clock = fake_clock.clock->ms;

    void SetUp() override {
        reset_frontmost_app_cache_for_tests();
        reset_automation_probe_for_tests();
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather
        // than a string literal.
        char tmpl[] = "/tmp/larkspur-runners-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directory(dir / "bin");
        fs::create_symlink(fs::path(LARKSPUR_TEST_BIN_DIR) / "fake_tool", dir / "bin" / "osascript");
        log = dir / "calls.log";
        old_path = getenv("PATH");
        // Prepending keeps the rest of PATH, so the fake shadows osascript while sh and other
        // tools still resolve.
        setenv("PATH", ((dir / "bin").string() + ":" + old_path).c_str(), 1);
        setenv("LARKSPUR_FAKE_LOG", log.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", old_path.c_str(), 1);
        // Clearing the fake's reply variables stops one test's answer() from leaking into the
        // next.
        for (const char* v : {"LARKSPUR_FAKE_LOG", "FAKE_OSASCRIPT_STDOUT", "FAKE_OSASCRIPT_STDERR", "FAKE_OSASCRIPT_EXIT"})
            unsetenv(v);
        fs::remove_all(dir);
        reset_frontmost_app_cache_for_tests();
        reset_automation_probe_for_tests();
    }
    void answer(const char* out, const char* err = "", int code = 0) {
        setenv("FAKE_OSASCRIPT_STDOUT", out, 1);
        setenv("FAKE_OSASCRIPT_STDERR", err, 1);
        setenv("FAKE_OSASCRIPT_EXIT", std::to_string(code).c_str(), 1);
    }
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    // The empty folder is never created, so every program lookup fails with ENOENT, which the
    // runners report as "os error 2".
    void no_programs() { setenv("PATH", (dir / "empty").c_str(), 1); }
};

}  // namespace

TEST_F(Runners, AppleScriptPassesTheScriptAsOneArgumentAndLogsIt) {
    answer("  result\n");
    testing::internal::CaptureStdout();
    auto r = run_applescript("tell app \"X\"\n  activate\nend tell");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Executing AppleScript: tell app \"X\"\n  activate\nend tell\n");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, "  result\n");
    // The log separates arguments with tabs and writes newlines as \n, so this line proves the
    // multi-line script arrived as a single -e argument.
    EXPECT_EQ(calls(), std::vector<std::string>{"osascript\t-e\ttell app \"X\"\\n  activate\\nend tell"});
}

TEST_F(Runners, FailuresAnswerStderrOrTheStartFailure) {
    answer("ignored", "syntax error: nope (-2741)\n", 1);
    auto failed = run_applescript("bad");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "syntax error: nope (-2741)\n");

    answer("bad \xff\xfe bytes");
    // The invalid bytes 0xff and 0xfe each become U+FFFD (EF BF BD) rather than failing the run.
    EXPECT_EQ(*run_applescript("x"), "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");
    answer("");
    EXPECT_EQ(*run_applescript("x"), "");

    no_programs();
    testing::internal::CaptureStdout();
    auto missing = run_applescript("x");
    // Captured only to keep the runner's "Executing AppleScript" line out of the test output.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing.error(), "Execution failed: No such file or directory (os error 2)");
    EXPECT_EQ(display_notification("t", "m").error(), "Failed to show notification: No such file or directory (os error 2)");
    EXPECT_EQ(run_shell_command("true").error(), "Failed to execute command: No such file or directory (os error 2)");
}

TEST_F(Runners, ShellRunsShDashC) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(*run_shell_command("printf ' a\\n'"), " a\n");
    auto quiet = run_shell_command("exit 1");
    ASSERT_FALSE(quiet.ok());
    // A nonzero exit with nothing on stderr still fails, with an empty error text.
    EXPECT_EQ(quiet.error(), "");
    // A shell killed by a signal still fails, and its stderr becomes the error.
    EXPECT_EQ(run_shell_command("echo oops >&2; kill -9 $$").error(), "oops\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no log line
}

TEST_F(Runners, NotificationEscapesBothTextsAndDoesNotLog) {
    testing::internal::CaptureStdout();
    auto r = display_notification("T\"i", "a\"b\\c");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(*r, "Notification displayed.");
    // The log doubles every backslash of the script.
    EXPECT_EQ(calls(), std::vector<std::string>{std::string("osascript\t-e\t") +
                                                R"(display notification "a\\"b\\\\c" with title "T\\"i")"});
    EXPECT_EQ(escape_string_literal("a\"b\\c"), "a\\\"b\\\\c");
    answer("", "no\n", 1);
    EXPECT_EQ(display_notification("t", "m").error(), "no\n");
}

// Trace: the query starts at 1,000,000; at +100 and +349 the cached name is served with no new
// call, and at +350 osascript runs again.
TEST_F(Runners, FrontmostNameIsCachedFor349Milliseconds) {
    answer("  Finder \n");
    EXPECT_EQ(frontmost_app_name(), "Finder");
    EXPECT_EQ(calls(), std::vector<std::string>{
                           "osascript\t-e\ttell application \"System Events\" to get name of first application "
                           "process whose frontmost is true"});
    answer("Safari\n");
    clock += 100;
    EXPECT_EQ(frontmost_app_name(), "Finder");
    clock += 249;  // 349 after the query started
    EXPECT_EQ(frontmost_app_name(), "Finder");
    EXPECT_EQ(calls().size(), 1u);
    clock += 1;
    EXPECT_EQ(frontmost_app_name(), "Safari");
    EXPECT_EQ(calls().size(), 2u);

    // Empty output or a failure answers none and keeps the older name.
    clock += 1000;
    answer(" \n");
    EXPECT_EQ(frontmost_app_name(), std::nullopt);
    answer("", "boom", 1);
    EXPECT_EQ(frontmost_app_name(), std::nullopt);
    // The last successful name survives the two failed queries above.
    EXPECT_EQ(cached_frontmost_app(), "Safari");
    EXPECT_EQ(calls().size(), 4u);
}

TEST_F(Runners, ProbeThrottlesDenialsAndKeepsAGrant) {
    answer("", "execution error: Not authorized to send Apple events to System Events. (-1743)\n", 1);
    EXPECT_FALSE(probe_automation_permission(false));
    // A denial records the clock value as the probe time, which drives throttling.
    EXPECT_EQ(automation_probed_at_ms(), clock.load());
    clock += 10'000;
    // Ten seconds after a denial an unforced probe returns false without running osascript.
    EXPECT_FALSE(probe_automation_permission(false));  // throttled
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_FALSE(probe_automation_permission(true));   // forced probes again
    EXPECT_EQ(calls().size(), 2u);
    // Fifteen seconds after the forced probe, 25 after the first, an unforced probe runs again.
    clock += 15'000;
    answer("System Events\n");
    EXPECT_TRUE(probe_automation_permission(false));
    EXPECT_EQ(calls().back(), "osascript\t-e\ttell application \"System Events\" to get name");
    answer("", "not authorized", 1);
    EXPECT_TRUE(probe_automation_permission(true));  // sticky, no process
    EXPECT_TRUE(probe_automation_permission(false));
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(Runners, ProbeMarkersAndOtherOutcomes) {
    struct Case {
        const char* err;
        int code;
        bool granted;
    } cases[] = {
        {"NOT AUTHORIZED to send", 1, false}, {"Not authorised", 1, false}, {"is not allowed to send keystrokes", 1, false},
        {"OSStatus -1743", 1, false},         {"error -1743", 1, false},    {"some unrelated failure", 1, true},
    };
    for (const auto& c : cases) {
        reset_automation_probe_for_tests();
        answer("", c.err, c.code);
        EXPECT_EQ(probe_automation_permission(true), c.granted) << c.err;
        EXPECT_EQ(automation_permission_granted(), c.granted) << c.err;
    }
    reset_automation_probe_for_tests();
    no_programs();
    // Failing to start osascript counts as a denial.
    EXPECT_FALSE(probe_automation_permission(false));
    EXPECT_FALSE(automation_permission_granted());
    EXPECT_EQ(automation_probed_at_ms(), clock.load());  // stored before the run
}
