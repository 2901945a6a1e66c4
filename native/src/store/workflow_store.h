#pragma once
// The workflow list in workflows.json in the application data folder: where it lives, reading it, and
// replacing it. The workflow commands, the hotkey synchronisation and the scheduler all go through here.
#include <filesystem>
#include <vector>

#include "platform/app.h"
#include "support/result.h"
#include "types/workflow.h"

namespace larkspur {

// The data folder (created with its parents on every call) joined with "workflows.json".
Result<std::filesystem::path> workflows_json_path(platform::App& app);
// The stored list; the empty list when there is no file yet.
Result<std::vector<SavedWorkflow>> load_workflows(platform::App& app);
// Writes the list as the file's pretty text, replacing the file at `path` atomically; a file there that
// does not load is first renamed aside.
Status store_workflows(const std::filesystem::path& path, const std::vector<SavedWorkflow>& workflows);
// The temporary files that saves cut short by a crash left beside workflows.json (store_workflows also
// removes them before it writes).
void remove_leftover_temporaries(platform::App& app);
// store_workflows at workflows_json_path.
Status write_workflows(platform::App& app, const std::vector<SavedWorkflow>& workflows);

}  // namespace larkspur
