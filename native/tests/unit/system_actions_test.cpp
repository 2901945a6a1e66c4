/*
 * Exercises the system action commands against faked tools and a fake app, checking the exact
 * osascript arguments each command produces, the log line it prints, and how tool output, stderr
 * and start failures become results. ToolFakes supplies the named tools and records each call as
 * its argument list, while FAKE_ variables set their output, stderr and exit code. diag::Capture
 * collects the log lines. Later tests cover workflow blocks, clipboard image detection,
 * main-window focusing, and the identity JSON with escaping of awkward paths.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "commands/clipboard.h"
#include "commands/system/actions.h"
#include "fake_app.h"
#include "fakes/fake_desktop.h"
#include "fakes/tool_fakes.h"
#include "platform/process.h"
#include "support/diag.h"

using namespace larkspur;
using larkspur::testing::ToolFakes;
namespace fs = std::filesystem;

namespace {

using larkspur::fakes::FakeApp;

// A name with a quote, a backslash and a trailing space. kEscaped is the same text as it must
// appear inside an AppleScript string literal: each quote and backslash gets a leading backslash,
// and the space is kept.
const std::string kName = "My \"App\" \\ X ";
const std::string kEscaped = "My \\\"App\\\" \\\\ X ";

// Expected argument list for one script, which is passed as the argument after -e.
std::vector<std::string> osascript(const std::string& script) { return {"osascript", "-e", script}; }

}  // namespace

TEST(ControlSystemApp, ScriptPerActionWithTheNameEscaped) {
    FakeApp app;
    ToolFakes fakes({"osascript"});
    auto window_script = [](const char* attribute) {
        return "tell application \"System Events\"\ntell process \"" + kEscaped + "\"\nset value of attribute \"" +
               attribute + "\" of window 1 to true\nend tell\nend tell";
    };
    // Action names match regardless of case. Two spellings launch, three quit and three activate,
    // and the window actions set an attribute of window 1 through System Events.
    const std::pair<std::string, std::string> cases[] = {
        {"open", "tell application \"" + kEscaped + "\" to launch"},
        {"Launch", "tell application \"" + kEscaped + "\" to launch"},
        {"quit", "tell application \"" + kEscaped + "\" to quit"},
        {"CLOSE", "tell application \"" + kEscaped + "\" to quit"},
        {"terminate", "tell application \"" + kEscaped + "\" to quit"},
        {"focus", "tell application \"" + kEscaped + "\" to activate"},
        {"Front", "tell application \"" + kEscaped + "\" to activate"},
        {"activate", "tell application \"" + kEscaped + "\" to activate"},
        {"maximize", window_script("AXZoomed")},
        {"MINIMIZE", window_script("AXMiniaturized")},
    };
    size_t n = 0;
    diag::Capture lines;
    for (auto& [action, script] : cases) {
        // Cleared each round so the log check sees only this action's line, which repeats the
        // action exactly as given.
        lines.clear();
        auto r = control_system_app(app, kName, action);
        ASSERT_TRUE(r.ok()) << action << ": " << r.error();
        EXPECT_EQ(*r, "");
        EXPECT_EQ(lines.out(), (std::vector<std::string>{"Executing System App Control: App '" + kName +
                                                         "', Action '" + action + "'"}));
        auto calls = fakes.calls();
        // Each action adds exactly one osascript call, so the running count tracks the loop.
        ASSERT_EQ(calls.size(), ++n);
        EXPECT_EQ(calls.back(), osascript(script)) << action;
    }
}

TEST(ControlSystemApp, UnsupportedActionRunsAndPrintsNothing) {
    FakeApp app;
    ToolFakes fakes({"osascript"});
    diag::Capture lines;
    // Matching ignores case but not surrounding spaces or emptiness. A rejected action prints no
    // log line and starts no process.
    for (const char* action : {"Restart", " quit", "open ", ""}) {
        auto r = control_system_app(app, "Safari", action);
        EXPECT_TRUE(lines.out().empty());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), std::string("Unsupported action: ") + action);
    }
    EXPECT_TRUE(fakes.calls().empty());
}

TEST(ControlSystemApp, OutputUntrimmedFailureIsStderrStartFailureHasItsText) {
    FakeApp app;
    {
        ToolFakes fakes({"osascript"});
        // Output comes back untrimmed, and an invalid byte becomes a replacement sequence instead
        // of causing a failure.
        fakes.env.set("FAKE_OSASCRIPT_STDOUT", "  done \xff\n");
        EXPECT_EQ(*control_system_app(app, "Safari", "quit"), "  done \xEF\xBF\xBD\n");
        fakes.env.set("FAKE_OSASCRIPT_EXIT", "1");
        // On a nonzero exit, the error is stderr verbatim, trailing newline included.
        fakes.env.set("FAKE_OSASCRIPT_STDERR", "execution error: Can’t get application \"Nope\". (-1728)\n");
        auto r = control_system_app(app, "Nope", "open");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "execution error: Can’t get application \"Nope\". (-1728)\n");
    }
    // With no tools and the original PATH dropped, osascript cannot start. The log line still
    // comes first, and the error carries the OS error text.
    ToolFakes none({}, /*keep_path=*/false);
    diag::Capture lines;
    auto r = control_system_app(app, "Safari", "open");
    EXPECT_EQ(lines.out(), std::vector<std::string>{"Executing System App Control: App 'Safari', Action 'open'"});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Execution failed: No such file or directory (os error 2)");
}

TEST(WorkflowBlock, TypesAreExactAndTheLogLineComesFirst) {
    FakeApp app;
    ToolFakes fakes({"osascript"});
    diag::Capture lines;
    // Block types match exactly, unlike action names. The log line is printed before the type is
    // checked, so even a rejected block logs.
    auto r = execute_workflow_block(app, {"b1", "Shell", "Run it", "echo hi"});
    EXPECT_EQ(lines.out(), std::vector<std::string>{"Executing block: Run it (Shell)"});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Unsupported automation block type: Shell");

    lines.clear();
    // A shell block returns its stdout untrimmed and ignores stderr on success; on failure, stderr
    // becomes the error. No osascript call is recorded for shell blocks.
    auto shell = execute_workflow_block(app, {"b2", "shell", "T", "printf ' a b '; printf oops >&2"});
    EXPECT_EQ(lines.out(), std::vector<std::string>{"Executing block: T (shell)"});
    EXPECT_EQ(*shell, " a b ");
    auto failing = execute_workflow_block(app, {"b3", "shell", "T", "printf 'bad thing' >&2; exit 4"});
    ASSERT_FALSE(failing.ok());
    EXPECT_EQ(failing.error(), "bad thing");
    EXPECT_TRUE(fakes.calls().empty());
}

TEST(WorkflowBlock, ScriptsAndNotificationThroughOsascript) {
    FakeApp app;
    ToolFakes fakes({"osascript"});
    // open_app activates the app by its escaped name, applescript runs its text as given, and
    // notification uses the value as the message under a fixed title.
    EXPECT_TRUE(execute_workflow_block(app, {"b", "open_app", "T", kName}).ok());
    EXPECT_TRUE(execute_workflow_block(app, {"b", "applescript", "T", "return \"x\""}).ok());
    EXPECT_EQ(*execute_workflow_block(app, {"b", "notification", "T", "Done \"now\""}), "Notification displayed.");
    auto calls = fakes.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], osascript("tell application \"" + kEscaped + "\" to activate"));
    EXPECT_EQ(calls[1], osascript("return \"x\""));
    EXPECT_EQ(calls[2], osascript("display notification \"Done \\\"now\\\"\" with title \"Larkspur Automation\""));
}

TEST(WorkflowBlock, KeystrokeTypesTheValue) {
    ::fakes::FakeDesktop desk;
    FakeApp app;
    // Keystrokes reach the fake desktop input as one UTF-16 chunk with the quotes unchanged, not
    // through osascript.
    auto r = execute_workflow_block(app, {"b", "keystroke", "T", "hi \"you\""});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "Successfully typed keyboard sequence: hi \"you\"");
    ASSERT_EQ(desk.input->chunks.size(), 1u);
    EXPECT_EQ(desk.input->chunks[0], u"hi \"you\"");
}

TEST(SystemActions, NotificationReadsTitleThenMessageAndScriptsRunAsGiven) {
    FakeApp app;
    ToolFakes fakes({"osascript"});
    // Title comes first in the arguments, and the message's quote and backslash are escaped in the
    // script.
    EXPECT_EQ(*show_notification(app, "Title", "a\"b\\c"), "Notification displayed.");
    fakes.env.set("FAKE_OSASCRIPT_STDOUT", "result\n");
    EXPECT_EQ(*execute_applescript(app, "get \"x\""), "result\n");
    auto calls = fakes.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], osascript("display notification \"a\\\"b\\\\c\" with title \"Title\""));
    EXPECT_EQ(calls[1], osascript("get \"x\""));
}

TEST(SystemActions, ShellCommandOutputAndFailure) {
    FakeApp app;
    // No tools are faked here, so the command's own output comes back. A failure with empty stderr
    // gives an empty error text.
    EXPECT_EQ(*execute_shell_command(app, "printf 'x\\n'"), "x\n");
    auto r = execute_shell_command(app, "exit 1");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "");
}

TEST(ClipboardHasImage, ScriptAndMarkers) {
    FakeApp app;
    ToolFakes fakes({"osascript"});
    // Whitespace-only output means no image. The jpgx case differs from the accepted jpg code only
    // in its last character, so a looser prefix match would break the table.
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {" \n\t ", false},
        {"«class PNGf», 4512, «class 8BPS», 10\n", true},
        {"TIFF picture, 100", true},
        {"«class jpg », 20", true},
        {"«class jpgx», 20", false},
        {"GIF picture", true},
        {"«class BMP », 1", true},
        {"string, 12, Unicode text, 24", false},
        {"«class utf8», 5, «class ut16», 12, «class IMAGE», 3", true},
        {"«class NSBitmap»", true},
    };
    for (auto [info, want] : cases) {
        fakes.env.set("FAKE_OSASCRIPT_STDOUT", info);
        auto r = clipboard_has_image(app);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, want) << info;
    }
    auto calls = fakes.calls();
    ASSERT_FALSE(calls.empty());
    // The script turns a clipboard error into an empty string, which the first cases show reads as
    // no image. Its length is pinned so a stray character fails.
    const std::string script = "try\nclipboard info\non error\nreturn \"\"\nend try";
    EXPECT_EQ(script.size(), 45u);
    EXPECT_EQ(calls[0], osascript(script));

    // A failing script turns into an error that puts a fixed label before stderr.
    fakes.env.set("FAKE_OSASCRIPT_EXIT", "1");
    fakes.env.set("FAKE_OSASCRIPT_STDERR", "boom");
    auto failed = clipboard_has_image(app);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "clipboard info 실패: boom");
}

TEST(ClipboardHasImage, OsascriptThatCannotStart) {
    FakeApp app;
    ToolFakes none({}, /*keep_path=*/false);
    auto r = clipboard_has_image(app);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "clipboard info 실패: No such file or directory (os error 2)");
}

TEST(FocusMainWindow, PinningRunsEveryStepInOrderUnpinningOnlyUnpins) {
    FakeApp app;
    // The fake window refuses every request, yet focusing still succeeds and performs every step
    // in this order.
    app.main_window().set_accepts(false);  // refusals change nothing: the results are ignored
    EXPECT_TRUE(focus_main_window(app, true).ok());
    EXPECT_EQ(app.main_window().calls(), (std::vector<std::string>{"unminimize", "show", "set_always_on_top(true)",
                                                                   "set_focus", "activate_application"}));
    // Unpinning adds only the single always-on-top call, bringing the total to six.
    EXPECT_TRUE(focus_main_window(app, false).ok());
    EXPECT_EQ(app.main_window().calls().back(), "set_always_on_top(false)");
    EXPECT_EQ(app.main_window().calls().size(), 6u);

    app.remove_window();
    auto r = focus_main_window(app, true);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "main window not found");
}

TEST(AppIdentity, ExecutableNameAndIdentifier) {
    FakeApp app;
    auto r = get_app_identity(app);
    ASSERT_TRUE(r.ok());
    // The identity reports the running test binary's resolved path.
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(r->text, "{\"executable\":\"" + exe +
                           "\",\"bundle_id\":\"com.larkspur.automation\",\"process_name\":\"larkspur_tests\"}");

    // A path with a quote, a backslash and a byte that is not UTF-8 still gives valid JSON text.
    fs::path dir = larkspur::testing::make_temp_dir("identity");
    fs::path copy = dir / "we\"ird\\na\xffme";
    // A copy of the identity-printing helper, run under the awkward name so that both the
    // executable path and the process name carry those characters.
    fs::copy_file(fs::path(LARKSPUR_TEST_BIN_DIR) / "print_identity", copy);
    auto run = platform::run_process({copy.string()});
    // Removed before the assertions, so a failing ASSERT does not leave the directory behind.
    fs::remove_all(dir);
    ASSERT_TRUE(run.ok()) << run.error();
    // Quote and backslash each gain a backslash and the invalid byte becomes a replacement
    // sequence. The expected JSON is searched for in the helper's stderr.
    std::string shown = dir.string() + "/we\\\"ird\\\\na\xEF\xBF\xBDme";
    EXPECT_NE(run->err.find("{\"executable\":\"" + shown + "\",\"bundle_id\":\"com.larkspur.automation\","
                            "\"process_name\":\"we\\\"ird\\\\na\xEF\xBF\xBDme\"}"),
              std::string::npos)
        << run->err;
}
