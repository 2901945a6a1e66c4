/*
 * Runs submitted jobs on fixed sets of worker threads, which take them first-in first-out from one
 * queue guarded by lock_. Three process-wide pools, of 4, 1 and 3 workers, are created on first
 * use and never destroyed. PoolShare caps how many jobs one user has queued or running in a pool,
 * and lets that user wait until all of them have finished.
 */
#include "support/blocking_pool.h"

#include <system_error>

namespace larkspur {

BlockingPool::BlockingPool(unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // If no thread starts at all, threads_ stays empty and submit refuses every job.
            break;  // the workers that started serve
        }
    }
}

BlockingPool::~BlockingPool() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

bool BlockingPool::submit(std::function<void()> job) {
    if (threads_.empty()) return false;
    {
        std::lock_guard<std::mutex> g(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void BlockingPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> g(lock_);
            wake_.wait(g, [this] { return stopping_ || !jobs_.empty(); });
            // Once stopping_ is set, workers keep draining the queue and return only when it is
            // empty, so the destructor's joins wait for every queued job.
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

BlockingPool& BlockingPool::for_input() {
    static BlockingPool* pool = new BlockingPool(3);
    return *pool;
}

bool PoolShare::submit(std::function<void()> job) {
    // The job is counted before the check, so reserving and checking are one step. For example,
    // with a limit of 2 and 2 pending, fetch_add returns 2, and done gives the slot back.
    if (pending_.fetch_add(1) >= limit_) {
        done();
        return false;
    }
    // The job captures this, so the PoolShare must outlive every job it queued.
    const bool queued = pool_.submit([this, job = std::move(job)] {
        job();
        done();
    });
    if (!queued) done();
    return queued;
}

void PoolShare::done() {
    std::lock_guard lock(mutex_);
    // Decrementing under mutex_ means wait_idle cannot test its predicate and then miss this
    // notification before it sleeps.
    if (pending_.fetch_sub(1) == 1) idle_.notify_all();
}

bool PoolShare::wait_idle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return pending_.load() == 0; });
}

}  // namespace larkspur
