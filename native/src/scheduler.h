#pragma once
// The cron scheduler thread.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "support/result.h"
#include "types/workflow.h"

namespace larkspur {

// The minute key of the last scheduler pass, created empty at start-up and owned by the scheduler thread.
struct LastScheduleMinute {
    std::mutex lock;
    std::string minute;
};

// Thread body; runs for the life of the process.
void start_scheduler(platform::App& app, std::shared_ptr<LastScheduleMinute> last_minute);

// One cron field against one value: "*", "*/N", or a comma list of numbers and ranges a-b.
bool cron_field_matches(std::string_view field, uint32_t value);

// The local wall-clock minute a pass evaluates.
struct LocalMinute {
    uint32_t minute = 0, hour = 0, day = 0, month = 0, weekday = 0;  // weekday 0 = Sunday
    std::string key;                                                  // "2025-03-07-09-05"
};
// now in the local time zone (TZ honoured).
LocalMinute local_minute(std::time_t now);
// All five fields of a cron text match the minute.
bool cron_matches(std::string_view cron, const LocalMinute& at);

using WorkflowLoader = std::function<Result<std::vector<SavedWorkflow>>()>;

// One wake-up: evaluates the minute of now unless it was evaluated already.
void scheduler_tick(std::time_t now, LastScheduleMinute& last, const WorkflowLoader& load, platform::App& app);

// The thread's loop: sleep, then tick at the wall clock's time. sleep returns false to end the loop (only
// tests do).
void run_scheduler(platform::App& app, LastScheduleMinute& last, const WorkflowLoader& load,
                   const std::function<bool(std::chrono::seconds)>& sleep);

}  // namespace larkspur
