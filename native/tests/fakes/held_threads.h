#pragma once
// A thread starter that holds the bodies of the threads it is told to (every one when told none) and
// records their names; any other thread starts for real.
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/threads.h"

namespace fakes {

struct HeldThreads : larkspur::platform::ThreadStarter {
    explicit HeldThreads(std::set<std::string> held = {}) : held_(std::move(held)) {}

    larkspur::Status start(const char* name, std::function<void()> body) override {
        if (!held_.empty() && !held_.count(name)) return real_->start(name, std::move(body));
        std::lock_guard lock(mutex_);
        names_.emplace_back(name);
        bodies_.push_back(std::move(body));
        return larkspur::ok_status();
    }
    // The names of the held threads, in the order they were asked for.
    std::vector<std::string> names() {
        std::lock_guard lock(mutex_);
        return names_;
    }
    // The body of the i-th held thread, for the test to run where it likes.
    std::function<void()> body(size_t i) {
        std::lock_guard lock(mutex_);
        return bodies_.at(i);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        names_.clear();
        bodies_.clear();
    }

private:
    std::set<std::string> held_;
    std::shared_ptr<larkspur::platform::ThreadStarter> real_ = larkspur::platform::make_detached_thread_starter();
    std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<std::function<void()>> bodies_;
};

// A HeldThreads installed for the life of the guard.
struct ScopedHeldThreads {
    explicit ScopedHeldThreads(std::set<std::string> held = {}) : threads(std::make_shared<HeldThreads>(std::move(held))) {}
    std::shared_ptr<HeldThreads> threads;

private:
    larkspur::platform::ScopedBackend<larkspur::platform::ThreadStarter> in_place_{threads};
};

}  // namespace fakes
