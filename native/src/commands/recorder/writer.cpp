#include "commands/recorder/writer.h"

#include "bridge/emit.h"
#include "commands/recorder/session_files.h"
#include "commands/recorder/state.h"
#include "json/json.h"
#include "platform/clock.h"

namespace larkspur::recorder {

bool RecorderChannel::send(RecorderMessage message) {
    {
        std::lock_guard lock(mutex_);
        if (receiver_gone_) return false;
        queue_.push_back(std::move(message));
    }
    ready_.notify_one();
    return true;
}

std::optional<RecorderMessage> RecorderChannel::receive() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !queue_.empty() || sender_gone_; });
    if (queue_.empty()) return std::nullopt;
    RecorderMessage m = std::move(queue_.front());
    queue_.pop_front();
    return m;
}

void RecorderChannel::close_sending() {
    {
        std::lock_guard lock(mutex_);
        sender_gone_ = true;
    }
    ready_.notify_all();
}

void RecorderChannel::close_receiving() {
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    queue_.clear();
}

void WriterDone::set() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    cv_.notify_all();
}

bool WriterDone::wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return done_; });
}

void run_event_writer(Recorder& rec, platform::App& app, std::filesystem::path folder, std::string session_id,
                      std::shared_ptr<RecorderChannel> channel, std::shared_ptr<WriterDone> done) {
    uint64_t count = 0;
    while (auto message = channel->receive()) {
        if (message->kind == RecorderMessage::Event) {
            if (append_event(folder, message->event).ok()) ++count;
            continue;
        }
        {
            std::lock_guard lock(rec.SESSION_FILE_LOCK);
            if (auto meta = read_session_meta(folder)) {
                meta->endedAt = platform::wall_ms();
                meta->status = "ready";
                meta->eventCount = count;
                (void)write_session_meta(folder, *meta);
            }
        }
        channel->close_receiving();
        (void)emit(app, "recording-stopped",
                   json::write_compact(json::Value::object().set("sessionId", session_id).set("eventCount", count)));
        done->set();
        return;
    }
    channel->close_receiving();
    done->set();
}

}  // namespace larkspur::recorder
