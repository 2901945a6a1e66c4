#include "bridge/command_sequence.h"

#include <pthread.h>

#include <exception>

namespace larkspur::bridge {

CommandSequence::~CommandSequence() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void CommandSequence::start(platform::CommandHandler handler) {
    {
        std::lock_guard lock(mu_);
        handler_ = std::move(handler);
        started_ = true;
    }
    thread_ = std::thread([this] { loop(); });
}

void CommandSequence::push(platform::Call call, platform::CommandRoute route) {
    if (route == platform::CommandRoute::Beside) {
        bool started;
        {
            std::lock_guard lock(mu_);
            started = started_ && !stopping_;
        }
        if (started) return serve(std::move(call));
    }
    {
        std::lock_guard lock(mu_);
        if (route != platform::CommandRoute::AtOnce || !started_ || busy_ || !queue_.empty() || stopping_) {
            queue_.push_back(std::move(call));
            cv_.notify_one();
            return;
        }
        busy_ = true;  // the sequence's turn is ours until this call has been served
    }
    serve(std::move(call));
    bool queued_meanwhile;
    {
        std::lock_guard lock(mu_);
        busy_ = false;
        queued_meanwhile = !queue_.empty();
    }
    // Only then: waking the thread for nothing costs what serving here saved.
    if (queued_meanwhile) cv_.notify_one();
}

void CommandSequence::loop() {
    pthread_setname_np(pthread_self(), "commands");
    for (;;) {
        platform::Call call;
        {
            std::unique_lock lock(mu_);
            cv_.wait(lock, [this] { return stopping_ || (!busy_ && !queue_.empty()); });
            if (stopping_) return;
            call = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        serve(std::move(call));
        std::lock_guard lock(mu_);
        busy_ = false;
    }
}

void CommandSequence::serve(platform::Call call) {
    std::string name = call.name;
    std::shared_ptr<platform::Responder> responder = call.responder;
    try {
        if (!handler_ || !handler_(std::move(call))) responder->reject("Command " + name + " not found");
    } catch (const std::exception& e) {
        responder->reject(e.what());
    } catch (...) {
        responder->reject("the command failed");
    }
}

}  // namespace larkspur::bridge
