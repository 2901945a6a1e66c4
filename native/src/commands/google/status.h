#pragma once
// The connection's status as the dialog shows it.
#include <optional>
#include <string>

#include "commands/google/client_config.h"
#include "platform/app.h"

namespace larkspur::google {

struct GoogleAuthStatus {
    bool configured = false;
    bool connected = false;
    std::optional<std::string> email;
    std::optional<std::string> client_id_hint;
};
// {"configured","connected","email","clientIdHint"}, compact.
std::string write_status(const GoogleAuthStatus& status);

// The status's hint: null when not configured, the whole id up to 12 bytes, else 6 + "…" + 4.
std::optional<std::string> status_client_id_hint(const GoogleOAuthConfig& config);

// Never fails: what cannot be read counts as not configured or not connected.
GoogleAuthStatus read_auth_status(platform::App& app);

}  // namespace larkspur::google
