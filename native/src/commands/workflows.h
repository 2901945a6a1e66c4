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
// Writes the list as the file's pretty text, replacing the file at `path` atomically; a file there that
// does not load is first renamed aside.
Status store_workflows(const std::filesystem::path& path, const std::vector<SavedWorkflow>& workflows);

// Commands.
Result<JsonText> load_workflows_command(platform::App& app);
Status save_workflows(platform::App& app, const std::vector<SavedWorkflow>& workflows);

}  // namespace larkspur
