/*
 * Replaces input, event taps, sleeping and permission checks with fakes that record what the code
 * under test asks of them. FakeInput hands out FakeSource objects that log every posted key and
 * mouse event to a shared Journal. FakeSleeper logs its pauses to the same Journal, so one list
 * shows posts and waits in order. FakeTaps builds taps that replay preset events to their callback
 * each time they run, and FakePermissions answers from a queue. FakeDesktop creates one of each
 * and installs them for its lifetime.
 */
#pragma once
// Recording stand-ins for the input seam, the taps, the sleeper and the trust check.
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/app.h"
#include "platform/backend.h"
#include "platform/event_tap.h"
#include "platform/input.h"
#include "platform/permissions.h"
#include "platform/sleeper.h"

namespace fakes {

using namespace larkspur;
using namespace larkspur::platform;

// One ordered log of everything posted and every pause.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> lines;
    void add(std::string s) {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(s));
    }
    // Returns the lines and leaves the journal empty, so each call sees only what happened since
    // the last one.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
};

inline std::string key_text(const KeyEvent& e) {
    return fmt::format("key type={} vk={} flags=0x{:x}", e.type, e.vk, e.flags);
}

struct FakeInput;

// Keeps a reference to its FakeInput, which must outlive it; all the recorded state lives there.
struct FakeSource : EventSource {
    FakeInput& in;
    explicit FakeSource(FakeInput& i) : in(i) {}
    std::optional<KeyEvent> create_keyboard_event(uint16_t vk, bool down) override;
    std::optional<MouseEvent> create_mouse_event(uint32_t type, Point location, MouseButton button) override;
    Status post(const KeyEvent& e) override;
    Status post(const MouseEvent& e) override;
    uint32_t pressed_mouse_buttons() override;
    std::optional<Point> pointer_location() override;
};

struct FakeInput : Input {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    bool refuse_source = false;
    int fail_keyboard_create_at = -1;  // the n-th (0-based) keyboard event creation fails
    int keyboard_creates = 0;
    bool fail_mouse_create = false;
    uint32_t buttons = 0;
    Point pointer{0, 0};
    std::set<uint16_t> keys_down;
    std::vector<std::u16string> chunks;
    std::vector<MouseEvent> mouse;

    std::unique_ptr<EventSource> create_source() override {
        journal->add("source");
        if (refuse_source) return nullptr;
        return std::make_unique<FakeSource>(*this);
    }
    bool key_down(uint16_t vk) override { return keys_down.count(vk) > 0; }
};

inline std::optional<KeyEvent> FakeSource::create_keyboard_event(uint16_t vk, bool down) {
    // The counter goes up on every call. With fail_keyboard_create_at = 2, the first two creations
    // succeed and the third fails; the default of -1 never matches.
    if (in.keyboard_creates++ == in.fail_keyboard_create_at) return std::nullopt;
    return make_key_event(vk, down);
}
inline std::optional<MouseEvent> FakeSource::create_mouse_event(uint32_t type, Point location, MouseButton button) {
    if (in.fail_mouse_create) return std::nullopt;
    MouseEvent e;
    e.type = type;
    e.location = location;
    e.button = button;
    return e;
}
inline Status FakeSource::post(const KeyEvent& e) {
    // Events that carry text also keep their UTF-16 units in chunks, and the journal line notes
    // how many there were.
    if (!e.unicode.empty()) in.chunks.push_back(e.unicode);
    in.journal->add(key_text(e) + (e.unicode.empty() ? "" : fmt::format(" units={}", e.unicode.size())));
    return ok_status();
}
inline Status FakeSource::post(const MouseEvent& e) {
    in.mouse.push_back(e);
    in.journal->add(fmt::format("mouse type={} at={},{} button={} clicks={}", e.type, e.location.x, e.location.y,
                                int(e.button), e.click_state));
    return ok_status();
}
inline uint32_t FakeSource::pressed_mouse_buttons() { return in.buttons; }
inline std::optional<Point> FakeSource::pointer_location() { return in.pointer; }

struct FakeSleeper : Sleeper {
    std::shared_ptr<Journal> journal;
    explicit FakeSleeper(std::shared_ptr<Journal> j) : journal(std::move(j)) {}
    void sleep_for(std::chrono::milliseconds d) override { journal->add(fmt::format("sleep {}", d.count())); }
};

struct FakeTap : EventTap {
    std::vector<TapEvent> events;
    TapCallback cb;
    int* enables;
    std::vector<long>* runs;
    void deliver() {
        // Each run hands the same preset events to the callback again, in order.
        for (const auto& e : events) cb(*this, e);
    }
    void run_for(std::chrono::milliseconds d) override {
        runs->push_back(d.count());
        deliver();
    }
    void run() override {
        runs->push_back(-1);
        deliver();
    }
    void enable() override { ++*enables; }
};

struct FakeTaps : EventTaps {
    bool refuse = false;
    std::vector<TapEvent> events;  // handed to the callback when the tap runs
    std::vector<uint64_t> masks;
    std::vector<long> runs;        // run_for durations; -1 for run()
    int enables = 0;
    std::unique_ptr<EventTap> create_listen_tap(uint64_t mask, TapCallback callback) override {
        // The mask is recorded before any refusal, so tests can check what was asked for even when
        // no tap is made.
        masks.push_back(mask);
        if (refuse) return nullptr;
        auto t = std::make_unique<FakeTap>();
        t->events = events;
        t->cb = std::move(callback);
        t->enables = &enables;
        t->runs = &runs;
        return t;
    }
};

struct FakePermissions : Permissions {
    std::shared_ptr<std::deque<bool>> answers;  // next answers of accessibility_trusted; then `otherwise`
    bool otherwise = true;
    std::shared_ptr<int> asked;
    bool accessibility_trusted(bool) override {
        ++*asked;
        // Queued answers are used once each, in order; when none remain, otherwise decides.
        if (!answers->empty()) {
            bool a = answers->front();
            answers->pop_front();
            return a;
        }
        return otherwise;
    }
    bool screen = true;  // what the screen-capture preflight answers
    bool screen_capture_allowed() override { return screen; }
    bool request_screen_capture() override { return true; }
};

// Records the events the core emits.
struct RecordingApp : larkspur::platform::App {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> events;
    void deliver_event(const std::string& name, const std::string& payload) override {
        std::lock_guard lock(mutex);
        events.emplace_back(name, payload);
    }
    // There is no data folder here, so anything that asks for one gets an error.
    Result<std::filesystem::path> app_data_dir() const override { return err("no data dir in tests"); }
    larkspur::platform::Window* window(std::string_view) override { return nullptr; }
    // Runs the function at once on the calling thread.
    void run_on_main(std::function<void()> fn) override { fn(); }
    std::vector<std::pair<std::string, std::string>> take() {
        std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }
};

inline std::shared_ptr<FakePermissions> make_fake_permissions(std::shared_ptr<std::deque<bool>> answers,
                                                              std::shared_ptr<int> asked) {
    auto p = std::make_shared<FakePermissions>();
    p->answers = std::move(answers);
    p->asked = std::move(asked);
    return p;
}

// Installs all the fakes for one test and puts the earlier backends back after it.
struct FakeDesktop {
    std::shared_ptr<FakeInput> input = std::make_shared<FakeInput>();
    std::shared_ptr<FakeTaps> taps = std::make_shared<FakeTaps>();
    std::shared_ptr<std::deque<bool>> trust = std::make_shared<std::deque<bool>>();
    std::shared_ptr<int> trust_asked = std::make_shared<int>(0);
    // The permissions fake shares trust and trust_asked, so the test fills and reads them through
    // FakeDesktop.
    std::shared_ptr<FakePermissions> permissions = make_fake_permissions(trust, trust_asked);

    // Queues 1000 refusals. Once they are used up, answers fall back to otherwise, which defaults
    // to true.
    void untrusted() { trust->assign(1000, false); }
    std::vector<std::string> journal() { return input->journal->take(); }

private:
    // These members are declared after the fakes, so the fakes exist when they are installed. They
    // are also destroyed first, so the earlier backends are put back while the fakes still exist.
    ScopedBackend<Input> input_in_place_{input};
    ScopedBackend<EventTaps> taps_in_place_{taps};
    // The sleeper writes to the input's journal, so each sleep appears between the posts it
    // separates.
    ScopedBackend<Sleeper> sleeper_in_place_{std::make_shared<FakeSleeper>(input->journal)};
    ScopedBackend<Permissions> trust_in_place_{permissions};
};

}  // namespace fakes
