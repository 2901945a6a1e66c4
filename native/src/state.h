#pragma once
// Process-wide flags and values shared between commands and background threads. Flags and times are
// sequentially consistent atomics; every other value sits behind a lock of its own.
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

namespace larkspur {

template <class T>
struct Locked {
    std::mutex mutex;
    T value{};
};

// Frontmost application name and the time the query that filled it started.
extern Locked<std::optional<std::string>> FRONTMOST_APP_CACHE;
extern std::atomic<int64_t> FRONTMOST_APP_CACHED_AT_MS;
// Automation (Apple Events) probe: the grant is sticky; the time of the last real probe, 0 = never.
extern std::atomic<bool> AUTOMATION_PERMISSION_GRANTED;
extern std::atomic<int64_t> AUTOMATION_PROBED_AT_MS;
// Coordinate capture armed (read by the capture tap and the hotkey handler).
extern std::atomic<bool> COORDINATE_CAPTURE_ARMED;
// Monotonic milliseconds of the last workflow-hotkey firing (the debounce across all hotkeys);
// kNeverFired until the first one.
constexpr int64_t kNeverFired = std::numeric_limits<int64_t>::min();
extern std::atomic<int64_t> LAST_HOTKEY_FIRE_MS;
// The browser extension reported a finished page load (set by the local bridge, cleared by a reset).
extern std::atomic<bool> WEB_LOAD_COMPLETE;

// Back to the start-up values.
void reset_for_tests();

}  // namespace larkspur
