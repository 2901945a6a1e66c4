#pragma once
// The workflow commands; the list itself is kept by store/workflow_store.
#include <functional>
#include <vector>

#include "commands/answer.h"
#include "platform/app.h"
#include "support/result.h"
#include "types/workflow.h"

namespace larkspur {

Result<JsonText> load_workflows_command(platform::App& app);
Status save_workflows(platform::App& app, const std::vector<SavedWorkflow>& workflows);

// What a save does once the file is written: re-register the workflow hotkeys of the list it wrote.
// Start-up installs it; without one a save only writes.
void set_resync_after_save(std::function<Status(platform::App&, const std::vector<SavedWorkflow>&)> resync);

}  // namespace larkspur
