#pragma once
// A small pool of worker threads for one-off blocking work that must not hold the command thread or the
// window's (icons, the shell's own plug-in calls, outside links).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace larkspur {

class BlockingPool {
public:
    // As many of the workers as the system lets start (none: every submit is refused).
    explicit BlockingPool(unsigned workers);
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    // False, and the job is not run, when the pool has no worker.
    bool submit(std::function<void()> job);

    // The process-wide pool the dispatcher uses.
    static BlockingPool& shared();
    // One worker for the process's own housekeeping (letting go of a replaced file): nothing from outside
    // runs there, so it never waits behind outside work that has stalled.
    static BlockingPool& housekeeping();
    // A pool of its own for the short work that follows the user's input (the recorder's look at a click
    // and at the focused field, the key observer of a shortcut), so a queue of icons never delays it.
    static BlockingPool& for_input();

private:
    void work();
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// One kind of job on a pool: at most `limit` of them queued or running at once, so that a burst waits in a
// bounded line instead of a growing one.
class PoolShare {
public:
    PoolShare(BlockingPool& pool, int limit) : pool_(pool), limit_(limit) {}
    ~PoolShare() { (void)wait_idle(std::chrono::seconds(30)); }
    PoolShare(const PoolShare&) = delete;
    PoolShare& operator=(const PoolShare&) = delete;

    // False, and the job is not run, when `limit` of them wait or run already or the pool has no worker.
    bool submit(std::function<void()> job);
    // Jobs queued or running.
    int pending() const { return pending_.load(); }
    // Waits until none is queued or running; false after the limit.
    bool wait_idle(std::chrono::milliseconds limit);

private:
    void done();
    BlockingPool& pool_;
    const int limit_;
    std::atomic<int> pending_{0};
    std::mutex mutex_;
    std::condition_variable idle_;
};

}  // namespace larkspur
