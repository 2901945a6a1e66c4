#include "support/task_sequence.h"

namespace larkspur {

void TaskSequence::post(std::function<void()> job) {
    {
        std::lock_guard lock(mu_);
        jobs_.push_back(std::move(job));
        if (running_) return;
        running_ = true;
    }
    pool_.submit([this] { drain(); });
}

void TaskSequence::drain() {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(mu_);
            if (jobs_.empty()) {
                running_ = false;
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A job answers its own failures; one that throws must not stop the jobs behind it.
        try {
            job();
        } catch (...) {
        }
    }
}

}  // namespace larkspur
