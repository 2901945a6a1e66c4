#include "app/setup.h"

#include <memory>

#include "commands/automation.h"
#include "commands/recorder.h"
#include "commands/web.h"
#include "commands/workflows.h"
#include "hotkeys.h"
#include "platform/threads.h"
#include "scheduler.h"
#include "store/workflow_store.h"
#include "support/diag.h"

namespace larkspur {

void setup_app(platform::App& app, AppParts& parts) {
    using platform::start_thread_or_abort;
    remove_leftover_temporaries(app);
    start_thread_or_abort("capture-monitor", [&app, &parts] { run_mouse_capture_monitor(app, parts.capture); });

    // From here on every save re-registers the hotkeys; the first synchronisation reads any save before it.
    set_resync_after_save([&parts](platform::App& a, const std::vector<SavedWorkflow>& saved) {
        return sync_saved_shortcuts(a, parts.hotkeys, saved);
    });
    Status synced = sync_global_shortcuts(app, parts.hotkeys);
    if (!synced.ok()) {
        diag::out("Failed to sync global shortcuts: " + synced.error());
    }

    start_thread_or_abort("local-http-bridge", [&parts] { run_local_http_bridge(parts.web_load); });

    auto last_minute = std::make_shared<LastScheduleMinute>();
    start_thread_or_abort("scheduler", [&app, last_minute] { start_scheduler(app, last_minute); });

    // Without them a recording start answers why; everything else runs.
    if (Status recorder = ensure_recorder_threads(parts.recorder, app); !recorder) diag::out(recorder.error());
}

}  // namespace larkspur
