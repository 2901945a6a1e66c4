#include "platform/input.h"

#include <mutex>
#include <thread>

#include "platform/event_tap.h"
#include "platform/linux/x11.h"
#include "platform/sleeper.h"

namespace larkspur::platform {

bool is_modifier_vk(uint16_t vk) { return vk >= 54 && vk <= 63; }

KeyEvent make_key_event(uint16_t vk, bool down) {
    KeyEvent e;
    e.vk = vk;
    e.type = is_modifier_vk(vk) ? kFlagsChanged : (down ? kKeyDown : kKeyUp);
    return e;
}

namespace {

template <class T>
struct Slot {
    std::mutex mutex;
    std::shared_ptr<T> value;
    template <class Make>
    std::shared_ptr<T> get(Make make) {
        std::lock_guard lock(mutex);
        if (!value) value = make();
        return value;
    }
    void set(std::shared_ptr<T> v) {
        std::lock_guard lock(mutex);
        value = std::move(v);
    }
};

Slot<Input> g_input;
Slot<EventTaps> g_taps;
Slot<Sleeper> g_sleeper;

class RealSleeper : public Sleeper {
public:
    void sleep_for(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }
};

}  // namespace

std::shared_ptr<Input> input() { return g_input.get(linux_x11::make_input); }
void set_input(std::shared_ptr<Input> backend) { g_input.set(std::move(backend)); }
std::shared_ptr<EventTaps> event_taps() { return g_taps.get(linux_x11::make_event_taps); }
void set_event_taps(std::shared_ptr<EventTaps> taps) { g_taps.set(std::move(taps)); }
std::shared_ptr<Sleeper> sleeper() {
    return g_sleeper.get([] { return std::make_shared<RealSleeper>(); });
}
void set_sleeper(std::shared_ptr<Sleeper> s) { g_sleeper.set(std::move(s)); }
void sleep_ms(int64_t ms) { sleeper()->sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace larkspur::platform
