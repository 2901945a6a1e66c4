#pragma once
// The clock the core reads the time from. Tests put a fake one in with ScopedBackend; where no backend
// is installed (the stand-in programs, the tools) the system clock answers.
#include <cstdint>
#include <memory>

namespace larkspur::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the epoch (0 before it).
    virtual int64_t wall_ms() = 0;
    // Milliseconds from an arbitrary start that never goes back.
    virtual int64_t monotonic_ms() = 0;
};

// std::chrono's system and steady clocks; the backend of every platform.
std::shared_ptr<Clock> make_system_clock();

// Through the installed Clock.
int64_t wall_ms();
int64_t wall_secs();
int64_t monotonic_ms();

}  // namespace larkspur::platform
