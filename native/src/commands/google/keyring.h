#pragma once
// The secret-store items of the Google files, and what we keep of them: an item read is remembered while
// the store reports no change of its items and the file beside them is the same.
#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/result.h"

namespace larkspur::google {

// Secret-store items, named like the JSON keys of their values.
inline constexpr const char* kItemClientSecret = "client_secret";
inline constexpr const char* kItemAccessToken = "access_token";
inline constexpr const char* kItemRefreshToken = "refresh_token";

// A value the secret store holds (not empty), or the store's error. `beside` is the file just read, `st`
// its metadata from that read.
Result<std::optional<std::string>> stored_secret(const char* name, const std::filesystem::path& beside,
                                                 const struct stat& st);
// After writing the file beside the items: what they now hold.
void remember_secrets(const std::filesystem::path& beside,
                      std::initializer_list<std::pair<const char*, std::string_view>> items);
void forget_secrets(const std::filesystem::path& beside, std::initializer_list<const char*> names);

// The failure of a store that cannot be reached at all: nothing there can be read either.
bool keyring_unreachable(const Status& s);

}  // namespace larkspur::google
