#include "app/setup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include "app/spawner.h"
#include "commands/automation.h"
#include "commands/recorder.h"
#include "commands/web.h"
#include "commands/workflows.h"
#include "hotkeys.h"
#include "scheduler.h"
#include "store/workflow_store.h"
#include "support/diag.h"

namespace larkspur {

namespace {

class ThreadSpawner : public Spawner {
public:
    void spawn(const char*, std::function<void()> body) override {
        try {
            std::thread(std::move(body)).detach();
        } catch (const std::system_error&) {
            std::fputs("failed to spawn thread\n", stderr);
            std::abort();
        }
    }
};

}  // namespace

void setup_app(platform::App& app, Spawner& spawner) {
    remove_leftover_temporaries(app);
    spawner.spawn("capture-monitor", [&app] { run_mouse_capture_monitor(app); });

    // From here on every save re-registers the hotkeys; the first synchronisation reads any save before it.
    set_resync_after_save(sync_global_shortcuts);
    Status synced = sync_global_shortcuts(app);
    if (!synced.ok()) {
        diag::out("Failed to sync global shortcuts: " + synced.error());
    }

    spawner.spawn("local-http-bridge", [] { run_local_http_bridge(); });

    auto last_minute = std::make_shared<LastScheduleMinute>();
    spawner.spawn("scheduler", [&app, last_minute] { start_scheduler(app, last_minute); });

    ensure_recorder_threads(app);
}

void setup_app(platform::App& app) {
    ThreadSpawner spawner;
    setup_app(app, spawner);
}

}  // namespace larkspur
