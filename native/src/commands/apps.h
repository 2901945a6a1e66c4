#pragma once
#include <optional>
#include <string>

#include "commands/answer.h"
#include "platform/app.h"
#include "support/result.h"

namespace larkspur {

Result<JsonText> list_installed_apps(platform::App& app);
// Runs on a worker thread: the icon as a PNG data URL, or none.
Result<std::optional<std::string>> get_app_icon(const std::string& path);

}  // namespace larkspur
