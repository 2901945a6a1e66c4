#pragma once
// The token store: google_oauth.json (the expiry and the e-mail; the tokens of an older file), the two
// token items beside it in the secret store, and disconnecting.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/app.h"
#include "support/result.h"

namespace larkspur::google {

inline constexpr const char* kTokenFile = "google_oauth.json";

struct GoogleTokenStore {
    std::string access_token;
    std::string refresh_token;
    int64_t expires_at = 0;  // seconds since the epoch
    std::optional<std::string> email;
};

// None unless google_oauth.json exists and reads; tokens come from the secret store where it has them.
// The store's error when it fails for a token the file does not hold itself.
Result<std::optional<GoogleTokenStore>> load_google_token_store_checked(platform::App& app);
// The same with an error counting as none, for what never fails (the status).
std::optional<GoogleTokenStore> load_google_token_store(platform::App& app);
// The token items first, then the whole file (with empty tokens).
Status save_google_token_store(platform::App& app, const GoogleTokenStore& store);

Result<std::string> disconnect(platform::App& app);

}  // namespace larkspur::google
