#pragma once
// System actions: identity, notification, window focus, application control, scripts, workflow blocks.
#include <string>

#include "commands/answer.h"
#include "platform/app.h"
#include "support/result.h"
#include "types/workflow.h"

namespace larkspur {

Result<JsonText> get_app_identity(platform::App& app);
Result<std::string> show_notification(platform::App& app, const std::string& title, const std::string& message);
Status focus_main_window(platform::App& app, bool pin_top);
Result<std::string> control_system_app(platform::App& app, const std::string& app_name, const std::string& action);
Result<std::string> execute_applescript(platform::App& app, const std::string& script);
Result<std::string> execute_shell_command(platform::App& app, const std::string& command);
Result<std::string> execute_workflow_block(platform::App& app, const AutomationBlock& block);

}  // namespace larkspur
