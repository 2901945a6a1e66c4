#pragma once
// The command thread: the dispatcher's commands served one at a time, in delivery order, off the window's
// thread so that the window keeps painting during a long command. A command that answers at once from
// memory is served on the caller's thread instead when nothing else is waiting or running: handing it to
// the sleeping command thread and back would cost more than the command itself. One that the dispatcher
// only hands to a worker is served on the caller's thread always, so that it never waits behind a long one.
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
    void push(platform::Call call, platform::CommandRoute route = platform::CommandRoute::Sequence);

private:
    void loop();
    void serve(platform::Call call);
    platform::CommandHandler handler_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<platform::Call> queue_;
    bool started_ = false;
    bool busy_ = false;  // a command is running, on the thread or on a caller's
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace larkspur::bridge
