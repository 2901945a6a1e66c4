#pragma once
// The AppleScript texts of the system actions, the runners' own queries and the clipboard check. Outside
// text reaches a literal only through escape_string_literal.
#include <optional>
#include <string>

namespace larkspur {

// The script of control_system_app for an action (any letter case); none for an action it does not know.
std::optional<std::string> system_app_script(const std::string& action, const std::string& app_name);

// The script of an "open_app" workflow block.
std::string open_app_block_script(const std::string& app_name);

std::string notification_script(const std::string& title, const std::string& message);

inline constexpr const char* kFrontmostAppScript =
    "tell application \"System Events\" to get name of first application process whose frontmost is true";
inline constexpr const char* kAutomationProbeScript = "tell application \"System Events\" to get name";

// What clipboard_has_image asks osascript; an error reads as an empty clipboard.
inline constexpr const char* kClipboardInfoScript = "try\nclipboard info\non error\nreturn \"\"\nend try";

}  // namespace larkspur
