/*
 * Supplies the default Sleeper, which blocks the calling thread, and sleep_ms, which sends each
 * pause to whichever Sleeper the backend holds.
 */
#include "platform/sleeper.h"

#include <thread>

#include "platform/backend.h"

namespace larkspur::platform {
namespace {

class ThreadSleeper : public Sleeper {
public:
    void sleep_for(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }
};

}  // namespace

std::shared_ptr<Sleeper> make_thread_sleeper() { return std::make_shared<ThreadSleeper>(); }

void sleep_ms(int64_t ms) { Backend<Sleeper>::get()->sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace larkspur::platform
