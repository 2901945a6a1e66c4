#pragma once
// The recorder's state (one object) and the road of every recorded event: idle gaps, the live event to
// the page, the session's writer thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "commands/recorder/records.h"
#include "platform/app.h"
#include "support/blocking_pool.h"
#include "support/locked.h"

namespace larkspur::recorder {

struct RecorderMessage {
    enum Kind { Event, Stop } kind = Event;
    RecordingEvent event;
};

// An unbounded first-in-first-out channel with one sender and one receiver.
class RecorderChannel {
public:
    // False once the receiver has ended.
    bool send(RecorderMessage message);
    // Blocks for the next message; none when the sender is gone and everything was received.
    std::optional<RecorderMessage> receive();
    void close_sending();
    void close_receiving();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<RecorderMessage> queue_;
    bool sender_gone_ = false;
    bool receiver_gone_ = false;
};

// Set by the writer when it ends, so that the stop command can wait for the drain.
class WriterDone {
public:
    void set();
    bool wait_for(std::chrono::milliseconds limit);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
};

// The sending end of a session's channel; dropping it closes the channel.
class EventSender {
public:
    EventSender(std::shared_ptr<RecorderChannel> channel, std::shared_ptr<WriterDone> done)
        : channel_(std::move(channel)), done_(std::move(done)) {}
    ~EventSender() { channel_->close_sending(); }
    EventSender(const EventSender&) = delete;
    EventSender& operator=(const EventSender&) = delete;

    bool send(RecorderMessage message) { return channel_->send(std::move(message)); }
    const std::shared_ptr<WriterDone>& writer_done() const { return done_; }

private:
    std::shared_ptr<RecorderChannel> channel_;
    std::shared_ptr<WriterDone> done_;
};

// Replaces or takes out a locked slot's value under its lock.
template <class T>
void put(Locked<T>& slot, T value) {
    std::lock_guard lock(slot.mutex);
    slot.value = std::move(value);
}
template <class T>
T take(Locked<T>& slot) {
    std::lock_guard lock(slot.mutex);
    return std::exchange(slot.value, T{});
}

// The secure-field answer for one focus; typed text waits for it before it is recorded.
struct SecureCheck {
    enum State { pending, plain, secure, unknown };  // unknown: no answer (in time), so the text is masked
    std::atomic<int> state{pending};
    int64_t started_ms = 0;  // the wall clock when it was asked
};
// A check that has not answered after this long counts as unknown.
inline constexpr int64_t kSecureCheckLimitMs = 5000;

// An event waiting behind typed text whose check has not answered yet.
struct HeldEvent {
    RecordingEvent event;
    std::shared_ptr<SecureCheck> check;  // none: decided already
};

// The recorder's state: one object, made by the application's set-up and handed to the commands and the
// threads; a test makes a fresh one.
struct Recorder {
    std::atomic<bool> RECORDING_ACTIVE{false};
    Locked<std::optional<std::string>> CURRENT_SESSION_ID;
    Locked<std::unique_ptr<EventSender>> EVENT_SENDER;
    std::atomic<int64_t> LAST_EVENT_TS{0};
    Locked<std::optional<std::string>> LAST_FOCUSED_APP;
    Locked<std::optional<std::string>> LAST_BROWSER_URL;
    Locked<std::string> TEXT_INPUT_BUFFER;
    Locked<std::optional<std::string>> TEXT_INPUT_APP;
    std::atomic<bool> SECURE_FIELD_FOCUSED{false};
    std::atomic<bool> RECORDER_THREADS_STARTED{false};
    std::atomic<bool> POLLER_STARTED{false};
    // SECURE_FIELD_FOCUSED is only as fresh as its last query. Every input that can move the focus (a
    // click, Tab, Return, a shortcut, an application switch) counts here, and typed text is not recorded
    // in clear until the secure field has been asked again after the last such input.
    std::atomic<uint64_t> FOCUS_MOVES{1};
    std::atomic<uint64_t> SECURE_FIELD_CHECKED_AT_MOVE{0};
    // The check of the text in TEXT_INPUT_BUFFER; none when the poller's answer was already for its focus.
    Locked<std::shared_ptr<SecureCheck>> TEXT_INPUT_CHECK;
    // The check of the latest focus that was typed in, with the focus move it belongs to.
    Locked<std::pair<uint64_t, std::shared_ptr<SecureCheck>>> FOCUS_CHECK;
    // Serialises every read-modify-write of a session.json (the stop command and the writer's finalisation).
    std::mutex SESSION_FILE_LOCK;

    // Publication order: events waiting behind typed text whose check has not answered yet.
    std::mutex order_mutex;
    std::condition_variable nothing_held;
    std::deque<HeldEvent> held;  // under order_mutex

    // The looks at a click and the secure-field checks, on the input pool, a bounded number at a time.
    // Last, so that they have ended before anything they use goes.
    PoolShare click_jobs{BlockingPool::for_input(), 16};
    PoolShare check_jobs{BlockingPool::for_input(), 8};
};

void note_focus_moved(Recorder& rec);
// Runs the secure-field query for the frontmost application and stores its answer.
void query_secure_field(Recorder& rec, platform::App& app);

// Asks whether the focused element of app_name is a secure field: our own page when our window has the
// focus, the accessibility query, and in a browser the page probe. A browser where neither the bus nor
// the page can tell counts as secure.
SecureCheck::State ask_secure_field(platform::App& app, const std::optional<std::string>& app_name);
// The check for text typed now: the running one of this focus, a new one (asked on the input pool) when
// the focus moved since the last answer, or none. A check that cannot be asked counts as unknown.
std::shared_ptr<SecureCheck> secure_check_for_typing(Recorder& rec, platform::App& app,
                                                     const std::optional<std::string>& app_name);
// Records what waits on answered checks, in order; at `now_ms` a check older than the limit counts as
// unknown, and `force` counts every pending one so.
void release_held_events(Recorder& rec, platform::App& app, int64_t now_ms, bool force = false);
// Waits until nothing is held; false after the limit.
bool wait_until_nothing_held(Recorder& rec, std::chrono::milliseconds limit);

// True while a check is queued or running (tests wait for it to end).
bool secure_checks_running(Recorder& rec);

// Events are published in the order they are recorded; while typed text waits for its secure-field
// answer, everything recorded after it waits behind it.
void record_event(Recorder& rec, platform::App& app, RecordingEvent event);
void publish_recording_event(Recorder& rec, platform::App& app, const RecordingEvent& event);
// `at`: the time of the input that ends the text (so the text never comes after it in time); else now.
void flush_text_input(Recorder& rec, platform::App& app, std::optional<int64_t> at = std::nullopt);
std::optional<std::string> browser_name_for_app(const std::string& app_name);

// One per session: appends every event to events.jsonl; on Stop finalises session.json and emits
// recording-stopped; ends silently when the channel closes without Stop.
void run_event_writer(Recorder& rec, platform::App& app, std::filesystem::path folder, std::string session_id,
                      std::shared_ptr<RecorderChannel> channel, std::shared_ptr<WriterDone> done);

}  // namespace larkspur::recorder
