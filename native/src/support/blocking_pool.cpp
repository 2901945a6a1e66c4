#include "support/blocking_pool.h"

namespace larkspur {

BlockingPool::BlockingPool(unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

BlockingPool::~BlockingPool() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void BlockingPool::submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> g(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void BlockingPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> g(lock_);
            wake_.wait(g, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

BlockingPool& BlockingPool::shared() {
    // Never destroyed: workers may still be answering when the process exits.
    static BlockingPool* pool = new BlockingPool(4);
    return *pool;
}

BlockingPool& BlockingPool::housekeeping() {
    static BlockingPool* pool = new BlockingPool(1);
    return *pool;
}

}  // namespace larkspur
