#pragma once
#include <filesystem>
#include <vector>

#include "commands/answer.h"
#include "platform/app.h"
#include "support/result.h"
#include "types/workflow.h"

namespace larkspur {

Result<std::filesystem::path> workflows_json_path(platform::App& app);
Result<std::vector<SavedWorkflow>> load_workflows(platform::App& app);

// Commands.
Result<JsonText> load_workflows_command(platform::App& app);
Status save_workflows(platform::App& app, const std::vector<SavedWorkflow>& workflows);

}  // namespace larkspur
