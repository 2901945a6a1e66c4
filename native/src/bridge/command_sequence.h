#pragma once
// The command thread: the dispatcher's commands served one at a time, in delivery order, off the window's
// thread so that the window keeps painting during a long command.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/call.h"

namespace larkspur::bridge {

class CommandSequence {
public:
    CommandSequence() = default;
    CommandSequence(const CommandSequence&) = delete;
    CommandSequence& operator=(const CommandSequence&) = delete;
    // Lets the running command end, then stops; calls still waiting are dropped unanswered by it.
    ~CommandSequence();

    // Starts the thread; calls pushed before wait for it.
    void start(platform::CommandHandler handler);
    // Any thread.
    void push(platform::Call call);

private:
    void loop();
    platform::CommandHandler handler_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<platform::Call> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace larkspur::bridge
