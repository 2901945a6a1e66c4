#pragma once
// The cron scheduler thread.
#include <memory>
#include <mutex>
#include <string>

#include "platform/app.h"

namespace larkspur {

// The minute key of the last scheduler pass, created empty at start-up and owned by the scheduler thread.
struct LastScheduleMinute {
    std::mutex lock;
    std::string minute;
};

// Thread body; runs for the life of the process.
void start_scheduler(platform::App& app, std::shared_ptr<LastScheduleMinute> last_minute);

}  // namespace larkspur
