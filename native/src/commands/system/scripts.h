#pragma once
// The AppleScript texts of the system actions. Outside text reaches a literal only through
// escape_string_literal.
#include <optional>
#include <string>

namespace larkspur {

// The script of control_system_app for an action (any letter case); none for an action it does not know.
std::optional<std::string> system_app_script(const std::string& action, const std::string& app_name);

// The script of an "open_app" workflow block.
std::string open_app_block_script(const std::string& app_name);

}  // namespace larkspur
