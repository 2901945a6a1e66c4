/*
 * Supplies wall and monotonic milliseconds from the installed Clock backend, or else from a system
 * clock made once and kept.
 */
#include "platform/clock.h"

#include <chrono>

#include "platform/backend.h"

namespace larkspur::platform {
namespace {

class SystemClock : public Clock {
public:
    int64_t wall_ms() override {
        auto d = std::chrono::system_clock::now().time_since_epoch();
        // A time before the epoch is reported as 0, never as a negative number.
        if (d.count() < 0) return 0;
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    }
    int64_t monotonic_ms() override {
        auto d = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    }
};

// Looked up at each call, so a test's ScopedBackend takes effect at once.
std::shared_ptr<Clock> clock() { return installed_or_portable<Clock>(make_system_clock); }

}  // namespace

std::shared_ptr<Clock> make_system_clock() { return std::make_shared<SystemClock>(); }

int64_t wall_ms() { return clock()->wall_ms(); }
// Truncates, so 1999 ms gives 1 second.
int64_t wall_secs() { return wall_ms() / 1000; }
int64_t monotonic_ms() { return clock()->monotonic_ms(); }

}  // namespace larkspur::platform
