#pragma once
#include <string>

#include "commands/answer.h"
#include "platform/app.h"
#include "support/result.h"

namespace larkspur {

Result<JsonText> get_permissions_status(platform::App& app);
Result<std::string> open_privacy_settings(platform::App& app, const std::string& pane);
Result<std::string> request_automation_permission(platform::App& app);
Result<std::string> request_accessibility_permission(platform::App& app);
Result<std::string> request_screen_recording_permission(platform::App& app);

}  // namespace larkspur
