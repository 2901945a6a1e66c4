#pragma once
// Pauses that are part of observable behaviour go through here, so tests can record them.
#include <chrono>
#include <memory>

namespace larkspur::platform {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep_for(std::chrono::milliseconds d) = 0;
};

std::shared_ptr<Sleeper> sleeper();
void set_sleeper(std::shared_ptr<Sleeper> s);
void sleep_ms(int64_t ms);

}  // namespace larkspur::platform
