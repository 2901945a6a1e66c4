#include "runners/runners.h"

#include "platform/process.h"
#include "runners/osascript.h"
#include "scripts/system.h"
#include "support/diag.h"
#include "text/utf8.h"

namespace larkspur {
namespace {

// The script's output; its standard error when it failed, start_failure and the reason when osascript did
// not start.
Result<std::string> output_of(Result<OsascriptRun> run, const char* start_failure) {
    if (!run) return err(start_failure + run.error());
    if (!run->ok) return err(std::move(run->err));
    return std::move(run->out);
}

}  // namespace

Result<std::string> run_applescript(const std::string& script) {
    diag::out("Executing AppleScript: " + script);
    return applescript_output(script);
}

Result<std::string> applescript_output(const std::string& script) {
    return output_of(run_osascript(script), "Execution failed: ");
}

Result<std::string> run_shell_command(const std::string& command) {
    platform::ProcessOptions options;
    options.max_output = kShellOutputLimit;
    // After "--" a command that begins with "-" is still the command, not an option of sh.
    auto run = platform::run_process({"sh", "-c", "--", command}, options);
    if (run && run->success()) return text::from_utf8_lossy(run->out);
    if (run && run->capped) return err(kShellOutputLimitError);
    if (!run) return err("Failed to execute command: " + run.error());
    return err(text::from_utf8_lossy(run->err));
}

Result<std::string> display_notification(const std::string& title, const std::string& message) {
    auto shown = output_of(run_osascript(notification_script(title, message)), "Failed to show notification: ");
    if (!shown) return shown;
    return std::string("Notification displayed.");
}

}  // namespace larkspur
