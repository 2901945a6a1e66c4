#pragma once
// Pauses that are part of observable behaviour go through here, so tests can record them.
#include <chrono>
#include <cstdint>
#include <memory>

namespace larkspur::platform {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep_for(std::chrono::milliseconds d) = 0;
};

// Sleeps on the calling thread; the backend of every platform.
std::shared_ptr<Sleeper> make_thread_sleeper();

// Through the installed Sleeper.
void sleep_ms(int64_t ms);

}  // namespace larkspur::platform
