#pragma once
// The desktop's store of secrets (the Keychain on macOS, the Secret Service on Linux): one item per name,
// under the application's identifier. Values never appear in a diagnostic line or an error text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace larkspur::platform {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The value stored under name; none when there is no such item.
    virtual Result<std::optional<std::string>> read(std::string_view name) = 0;
    // Stores value under name, replacing what was there; the empty value removes the item.
    virtual Status write(std::string_view name, std::string_view value) = 0;
    // Removing an item that does not exist is no error.
    virtual Status remove(std::string_view name) = 0;
    // A count that moves whenever an item may have changed, by us or by another program, up to this
    // moment; none when the store cannot tell (then only a read knows).
    virtual std::optional<uint64_t> change_count() { return std::nullopt; }
};

// How every error of a store that cannot be reached at all begins.
inline constexpr std::string_view kNoSecretStorePrefix = "no keyring available";

}  // namespace larkspur::platform
