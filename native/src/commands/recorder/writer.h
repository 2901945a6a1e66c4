#pragma once
// A session's writer: the channel the recorded events travel on, and the thread that appends them to
// events.jsonl and finalises session.json at Stop.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "commands/recorder/records.h"
#include "platform/app.h"

namespace larkspur::recorder {

struct Recorder;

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

// One per session: appends every event to events.jsonl; on Stop finalises session.json and emits
// recording-stopped; ends silently when the channel closes without Stop.
void run_event_writer(Recorder& rec, platform::App& app, std::filesystem::path folder, std::string session_id,
                      std::shared_ptr<RecorderChannel> channel, std::shared_ptr<WriterDone> done);

}  // namespace larkspur::recorder
