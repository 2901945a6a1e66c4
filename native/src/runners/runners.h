#pragma once
// The runners of scripts and shell commands, and the clock.
#include <cstdint>
#include <optional>
#include <string>

#include "support/result.h"

namespace larkspur {

// A script a person asked for, logged first: its output; its standard error when it fails.
Result<std::string> run_applescript(const std::string& script);
// The same without the log line, for callers that write their own.
Result<std::string> applescript_output(const std::string& script);
Result<std::string> run_shell_command(const std::string& command);
// What a shell command may write (stdout and stderr together) before it is stopped and the run fails.
inline constexpr size_t kShellOutputLimit = size_t(64) << 20;
inline constexpr const char* kShellOutputLimitError =
    "The command wrote more than 64 MiB of output and was stopped";
Result<std::string> display_notification(const std::string& title, const std::string& message);

}  // namespace larkspur
