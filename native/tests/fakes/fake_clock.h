#pragma once
// A wall clock the test sets; the monotonic clock keeps running (for the waits and timers built on it)
// until the test sets that too.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/backend.h"
#include "platform/clock.h"

namespace fakes {

struct FakeClock : larkspur::platform::Clock {
    explicit FakeClock(int64_t start_ms = 0, int64_t step = 0) : ms(start_ms), step_ms(step) {}
    // What the next read answers, less step_ms.
    std::atomic<int64_t> ms;
    // Added before every read: a clock that moves on by itself.
    std::atomic<int64_t> step_ms;

    void set_monotonic(int64_t value) {
        monotonic = value;
        monotonic_set = true;
    }

    int64_t wall_ms() override { return ms += step_ms.load(); }
    int64_t monotonic_ms() override {
        if (monotonic_set) return monotonic;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    std::atomic<bool> monotonic_set{false};
    std::atomic<int64_t> monotonic{0};
};

// A FakeClock installed for the life of the guard.
struct ScopedFakeClock {
    explicit ScopedFakeClock(int64_t start_ms = 0, int64_t step_ms = 0)
        : clock(std::make_shared<FakeClock>(start_ms, step_ms)) {}
    std::shared_ptr<FakeClock> clock;

private:
    larkspur::platform::ScopedBackend<larkspur::platform::Clock> in_place_{clock};
};

}  // namespace fakes
