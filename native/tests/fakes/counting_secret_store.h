/*
 * Wraps another secret store and forwards every call to it, counting reads only.
 */
#pragma once
// A secret store in front of another that counts the reads reaching it.
#include <memory>

#include "platform/secret_store.h"

namespace fakes {

struct CountingSecretStore : larkspur::platform::SecretStore {
    explicit CountingSecretStore(std::shared_ptr<larkspur::platform::SecretStore> inner) : inner(std::move(inner)) {}
    larkspur::Result<std::optional<std::string>> read(std::string_view name) override {
        // The count goes up before the call is forwarded, so failed reads are counted too.
        ++reads;
        return inner->read(name);
    }
    larkspur::Status write(std::string_view name, std::string_view value) override { return inner->write(name, value); }
    larkspur::Status remove(std::string_view name) override { return inner->remove(name); }
    std::optional<uint64_t> change_count() override { return inner->change_count(); }
    std::shared_ptr<larkspur::platform::SecretStore> inner;
    int reads = 0;
};

}  // namespace fakes
