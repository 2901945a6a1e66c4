#include "runners/runners.h"

#include <chrono>
#include <mutex>

#include "platform/process.h"
#include "runners/osascript.h"
#include "scripts/system.h"
#include "support/diag.h"
#include "text/utf8.h"

namespace larkspur {
namespace {

std::mutex g_clock_mutex;
std::function<int64_t()> g_clock;

int64_t wall_ms() {
    auto d = std::chrono::system_clock::now().time_since_epoch();
    if (d.count() < 0) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// The script's output; its standard error when it failed, start_failure and the reason when osascript did
// not start.
Result<std::string> output_of(Result<OsascriptRun> run, const char* start_failure) {
    if (!run) return err(start_failure + run.error());
    if (!run->ok) return err(std::move(run->err));
    return std::move(run->out);
}

}  // namespace

void set_now_ms_for_tests(std::function<int64_t()> clock) {
    std::lock_guard lock(g_clock_mutex);
    g_clock = std::move(clock);
}

int64_t now_ms() {
    {
        std::lock_guard lock(g_clock_mutex);
        if (g_clock) return g_clock();
    }
    return wall_ms();
}

Result<std::string> run_applescript(const std::string& script) {
    diag::out("Executing AppleScript: " + script);
    return applescript_output(script);
}

Result<std::string> applescript_output(const std::string& script) {
    return output_of(run_osascript(script), "Execution failed: ");
}

Result<std::string> run_shell_command(const std::string& command) {
    platform::ProcessOptions options;
    options.max_output = SHELL_OUTPUT_LIMIT;
    // After "--" a command that begins with "-" is still the command, not an option of sh.
    auto run = platform::run_process({"sh", "-c", "--", command}, options);
    if (run && run->success()) return text::from_utf8_lossy(run->out);
    if (run && run->capped) return err(SHELL_OUTPUT_LIMIT_ERROR);
    if (!run) return err("Failed to execute command: " + run.error());
    return err(text::from_utf8_lossy(run->err));
}

Result<std::string> display_notification(const std::string& title, const std::string& message) {
    auto shown = output_of(run_osascript(notification_script(title, message)), "Failed to show notification: ");
    if (!shown) return shown;
    return std::string("Notification displayed.");
}

}  // namespace larkspur
