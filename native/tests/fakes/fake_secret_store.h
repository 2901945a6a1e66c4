/*
 * Holds secrets in a map behind one mutex. read, write and remove first check the failure switch,
 * so while it is set nothing changes and changes stays the same. Every successful write or remove,
 * and every put, counts as a change, even removing a name that is absent.
 */
#pragma once
// An in-memory secret store: items to inspect, and a failure to switch on ("no keyring").
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/secret_store.h"

namespace fakes {

struct FakeSecretStore : larkspur::platform::SecretStore {
    std::map<std::string, std::string> items() const {
        std::lock_guard lock(mu);
        return items_;
    }
    // Another program's change.
    void put(const std::string& name, const std::string& value) {
        std::lock_guard lock(mu);
        items_[name] = value;
        ++changes;
    }
    // While set, every call fails with this text.
    void fail_with(std::optional<std::string> text) {
        std::lock_guard lock(mu);
        failure = std::move(text);
    }

    larkspur::Result<std::optional<std::string>> read(std::string_view name) override {
        std::lock_guard lock(mu);
        if (failure) return larkspur::err(*failure);
        auto it = items_.find(std::string(name));
        // An absent name is a success with no value, not an error.
        if (it == items_.end()) return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }
    larkspur::Status write(std::string_view name, std::string_view value) override {
        std::lock_guard lock(mu);
        if (failure) return larkspur::err(*failure);
        // An empty value deletes the name, as the contract expects.
        if (value.empty()) items_.erase(std::string(name));
        else items_[std::string(name)] = std::string(value);
        ++changes;
        return larkspur::ok_status();
    }
    larkspur::Status remove(std::string_view name) override {
        std::lock_guard lock(mu);
        if (failure) return larkspur::err(*failure);
        items_.erase(std::string(name));
        ++changes;
        return larkspur::ok_status();
    }
    // Ignores the failure switch, so the count can still be read while calls fail.
    std::optional<uint64_t> change_count() override {
        std::lock_guard lock(mu);
        return changes;
    }

private:
    mutable std::mutex mu;
    std::map<std::string, std::string> items_;
    uint64_t changes = 0;
    std::optional<std::string> failure;
};

}  // namespace fakes
