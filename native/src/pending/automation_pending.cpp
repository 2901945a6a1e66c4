/*
 * Gives the automation commands and system runners bodies that do nothing in a build without them.
 * Each one returning a Result fails with its own name and ": not available in this build"; each
 * plain helper returns a fixed neutral value and has no side effect.
 */
#include "commands/automation.h"
#include "commands/system/runners.h"

namespace larkspur {
namespace {
// Builds the shared error; for example, missing("start_capture") gives "start_capture: not
// available in this build".
Err missing(const char* name) { return err(std::string(name) + ": not available in this build"); }
}  // namespace
Result<std::string> simulate_shortcut(platform::App&, const std::vector<std::string>&, const std::string&,
                                      const std::optional<std::string>&) { return missing("simulate_shortcut"); }
Result<std::string> simulate_keyboard_input(platform::App&, const std::string&) { return missing("simulate_keyboard_input"); }
Result<std::string> move_and_click_mouse(platform::App&, int32_t, int32_t, const std::string&) {
    return missing("move_and_click_mouse");
}
Result<std::string> start_capture(platform::App&) { return missing("start_capture"); }
Result<std::string> cancel_capture(platform::App&) { return missing("cancel_capture"); }
void run_mouse_capture_monitor(platform::App&) {}

// Gives 0 at every call, so any duration measured with it comes out as zero.
int64_t now_ms() { return 0; }
Result<std::string> run_applescript(const std::string&) { return missing("run_applescript"); }
Result<std::string> run_shell_command(const std::string&) { return missing("run_shell_command"); }
Result<std::string> display_notification(const std::string&, const std::string&) { return missing("display_notification"); }
std::optional<std::string> frontmost_app_name() { return std::nullopt; }
std::string modifier_flags_text(uint64_t) { return "(none)"; }
// Reports no permission, whatever the argument.
bool probe_automation_permission(bool) { return false; }
// Returns the text as given, with nothing escaped.
std::string escape_string_literal(const std::string& t) { return t; }
}  // namespace larkspur
