/*
 * Defines the shared values declared in state.h with their start-up values, and reset_for_tests
 * stores those same values again. The cached name is cleared under its own mutex, while the
 * atomics are simply assigned.
 */
#include "state.h"

namespace larkspur {

Locked<std::optional<std::string>> FRONTMOST_APP_CACHE;
std::atomic<int64_t> FRONTMOST_APP_CACHED_AT_MS{0};
std::atomic<bool> AUTOMATION_PERMISSION_GRANTED{false};
std::atomic<int64_t> AUTOMATION_PROBED_AT_MS{0};
std::atomic<bool> COORDINATE_CAPTURE_ARMED{false};
std::atomic<int64_t> LAST_HOTKEY_FIRE_MS{kNeverFired};
std::atomic<bool> WEB_LOAD_COMPLETE{false};

void reset_for_tests() {
    {
        std::lock_guard lock(FRONTMOST_APP_CACHE.mutex);
        FRONTMOST_APP_CACHE.value.reset();
    }
    FRONTMOST_APP_CACHED_AT_MS = 0;
    AUTOMATION_PERMISSION_GRANTED = false;
    AUTOMATION_PROBED_AT_MS = 0;
    COORDINATE_CAPTURE_ARMED = false;
    LAST_HOTKEY_FIRE_MS = kNeverFired;
    WEB_LOAD_COMPLETE = false;
}

}  // namespace larkspur
