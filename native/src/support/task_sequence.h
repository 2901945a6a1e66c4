#pragma once
// Jobs that must run one at a time, in the order they were posted, without a thread of their own: each
// runs on a worker of a pool, and the next one starts when it has ended.
#include <deque>
#include <functional>
#include <mutex>

#include "support/blocking_pool.h"

namespace larkspur {

class TaskSequence {
public:
    explicit TaskSequence(BlockingPool& pool) : pool_(pool) {}
    TaskSequence(const TaskSequence&) = delete;
    TaskSequence& operator=(const TaskSequence&) = delete;

    // Any thread; returns at once.
    void post(std::function<void()> job);

private:
    void drain();
    BlockingPool& pool_;
    std::mutex mu_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;  // a worker is draining the queue
};

}  // namespace larkspur
