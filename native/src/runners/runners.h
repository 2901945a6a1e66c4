#pragma once
// Process runners and small helpers shared by every action.
#include <cstdint>
#include <optional>
#include <string>

#include "support/result.h"

namespace larkspur {

Result<std::string> run_applescript(const std::string& script);
Result<std::string> run_shell_command(const std::string& command);
// What a shell command may write (stdout and stderr together) before it is stopped and the run fails.
inline constexpr size_t SHELL_OUTPUT_LIMIT = size_t(64) << 20;
inline constexpr const char* SHELL_OUTPUT_LIMIT_ERROR =
    "The command wrote more than 64 MiB of output and was stopped";
Result<std::string> display_notification(const std::string& title, const std::string& message);
// The frontmost application, cached for 349 ms after the query that found it.
std::optional<std::string> frontmost_app_name();
// The name the cache holds (kept past its 349 ms until a query finds another).
std::optional<std::string> cached_frontmost_app();
std::string modifier_flags_text(uint64_t flags);
// Whether Apple Events may be sent: a grant is kept for good; until then a real probe runs at most once
// in 15 s unless forced.
bool probe_automation_permission(bool forced);
bool automation_permission_granted();
// When the last real probe started; 0 before the first.
int64_t automation_probed_at_ms();
std::string escape_string_literal(const std::string& text);
// For a double-quoted JavaScript literal: escape_string_literal, and the line breaks a JavaScript string
// may not hold (line feed, carriage return, U+2028, U+2029) as escapes, so the page gets the text exactly.
std::string escape_js_string_literal(const std::string& text);

// The scripts the runners hand to osascript, for the programs that must recognise them.
inline constexpr const char* FRONTMOST_APP_SCRIPT =
    "tell application \"System Events\" to get name of first application process whose frontmost is true";
inline constexpr const char* AUTOMATION_PROBE_SCRIPT = "tell application \"System Events\" to get name";
std::string notification_script(const std::string& title, const std::string& message);

// Back to the start-up values: nothing cached; never probed, nothing granted.
void reset_frontmost_app_cache_for_tests();
void reset_automation_probe_for_tests();

}  // namespace larkspur
