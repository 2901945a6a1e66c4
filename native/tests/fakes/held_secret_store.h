#pragma once
// A secret store in front of another whose calls wait, while it is held, until it is let go: a keyring
// waiting on a password prompt nobody answers.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/secret_store.h"

namespace fakes {

struct HeldSecretStore : larkspur::platform::SecretStore {
    explicit HeldSecretStore(std::shared_ptr<larkspur::platform::SecretStore> inner) : inner(std::move(inner)) {}

    void hold() {
        std::lock_guard lock(mu);
        held = true;
    }
    void let_go() {
        std::lock_guard lock(mu);
        held = false;
        cv.notify_all();
    }
    // Until a call waits inside (false after ten seconds without one).
    bool wait_for_a_caller() {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return waiting > 0; });
    }

    larkspur::Result<std::optional<std::string>> read(std::string_view name) override {
        pass();
        return inner->read(name);
    }
    larkspur::Status write(std::string_view name, std::string_view value) override {
        pass();
        return inner->write(name, value);
    }
    larkspur::Status remove(std::string_view name) override {
        pass();
        return inner->remove(name);
    }
    std::optional<uint64_t> change_count() override { return inner->change_count(); }

private:
    void pass() {
        std::unique_lock lock(mu);
        ++waiting;
        cv.notify_all();
        cv.wait(lock, [&] { return !held; });
        --waiting;
    }
    std::shared_ptr<larkspur::platform::SecretStore> inner;
    std::mutex mu;
    std::condition_variable cv;
    bool held = false;
    int waiting = 0;
};

}  // namespace fakes
