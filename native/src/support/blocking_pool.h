#pragma once
// A small pool of worker threads for one-off blocking work that must not hold the command thread or the
// window's (icons, the shell's own plug-in calls, outside links).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace larkspur {

class BlockingPool {
public:
    explicit BlockingPool(unsigned workers);
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    void submit(std::function<void()> job);

    // The process-wide pool the dispatcher uses.
    static BlockingPool& shared();
    // One worker for the process's own housekeeping (letting go of a replaced file): nothing from outside
    // runs there, so it never waits behind outside work that has stalled.
    static BlockingPool& housekeeping();

private:
    void work();
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace larkspur
