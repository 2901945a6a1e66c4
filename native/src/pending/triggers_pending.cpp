#include "hotkeys.h"
#include "scheduler.h"

namespace larkspur {
// Hotkeys and the scheduler are not built yet: nothing is registered and no scheduler thread runs.
Status sync_global_shortcuts(platform::App&) { return ok_status(); }
void start_scheduler(platform::App&, std::shared_ptr<LastScheduleMinute>) {}
}  // namespace larkspur
