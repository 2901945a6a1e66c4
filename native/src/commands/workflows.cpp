/*
 * Workflow commands: loading answers the stored list as compact JSON, and saving writes the list
 * and then runs the installed resync hook.
 */
#include "commands/workflows.h"

#include <mutex>

#include "store/workflow_store.h"
#include "support/diag.h"

namespace larkspur {

namespace {
std::mutex g_resync_mu;
std::function<Status(platform::App&, const std::vector<SavedWorkflow>&)> g_resync_after_save;
}  // namespace

void set_resync_after_save(std::function<Status(platform::App&, const std::vector<SavedWorkflow>&)> resync) {
    std::lock_guard<std::mutex> lock(g_resync_mu);
    g_resync_after_save = std::move(resync);
}

Result<JsonText> load_workflows_command(platform::App& app) {
    auto list = TRY(load_workflows(app));
    return JsonText{write_workflow_list_compact(list)};
}

Status save_workflows(platform::App& app, const std::vector<SavedWorkflow>& workflows) {
    if (Status written = write_workflows(app, workflows); !written.ok()) return written;
    std::function<Status(platform::App&, const std::vector<SavedWorkflow>&)> resync;
    {
        std::lock_guard<std::mutex> lock(g_resync_mu);
        // Copied under the lock and called outside it, so a resync that runs long does not hold up
        // set_resync_after_save.
        resync = g_resync_after_save;
    }
    if (!resync) return ok_status();
    Status synced = resync(app, workflows);
    // The file is already written, so a failed resync is only logged and the save still succeeds;
    // a failed write returns before any resync.
    if (!synced.ok()) diag::out("Failed to resync global shortcuts after save: " + synced.error());
    return ok_status();
}

}  // namespace larkspur
