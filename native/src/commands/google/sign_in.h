#pragma once
// Signing in to Google: the authorization-code flow of an installed application with PKCE (S256), the
// consent page in the user's browser, the redirect caught on 127.0.0.1:17843, the code exchanged for
// tokens; and a usable access token afterwards, refreshed when it has expired.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/google/client_config.h"
#include "commands/google/status.h"
#include "platform/app.h"
#include "support/result.h"

namespace larkspur::google {

inline constexpr uint16_t kGoogleOauthPort = 17843;
inline constexpr auto kSignInWait = std::chrono::seconds(180);

// True while a sign-in runs; one atomic swap to enter.
extern std::atomic<bool> GOOGLE_OAUTH_IN_PROGRESS;

// The replies of the redirect listener, byte for byte.
extern const std::string_view kNoContentReply;
extern const std::string_view kFailureReply;
extern const std::string_view kSuccessReply;

inline constexpr const char* kScopes =
    "https://www.googleapis.com/auth/spreadsheets https://www.googleapis.com/auth/drive.readonly "
    "https://www.googleapis.com/auth/userinfo.email openid";

// base64url(SHA-256(verifier)), unpadded.
std::string pkce_challenge(std::string_view verifier);
std::string redirect_uri(uint16_t port);
std::string consent_address(std::string_view auth_endpoint, std::string_view client_id, std::string_view redirect,
                            std::string_view state, std::string_view challenge);

// "%XX" (either case) becomes that byte, any other "%" and "+" stay; invalid UTF-8 gives "".
std::string decode_query_value(std::string_view s);

// What one request to the listener means.
struct RedirectDecision {
    enum Kind { keep_waiting, failed, code } kind = keep_waiting;
    std::string value;       // the code, or the error Google reported
    std::string_view reply;  // what the browser gets
};
// From the raw request bytes: the target of the request line, its query, then the state (which an error
// redirect must carry too: anything else is a stray request), error, code.
RedirectDecision decide_redirect(std::string_view raw_request, std::string_view expected_state);

struct SignInOptions {
    uint16_t port = kGoogleOauthPort;  // 0: any free port (tests)
    std::chrono::milliseconds wait = kSignInWait;
    // Opens the consent address; by default the program `open` with the address as its one argument.
    std::function<Status(const std::string& url)> open_browser;
};

Result<GoogleAuthStatus> run_google_oauth_flow(platform::App& app, const SignInOptions& options = {});
// The command: one sign-in at a time; the status, or the error text.
Result<std::string> google_oauth_start_json(platform::App& app, const SignInOptions& options = {});
// The same beside the caller: the sign-in runs on a thread of its own and `done` gets its answer there (a
// second start while one runs is answered at once, on the caller's thread).
void google_oauth_start_beside(platform::App& app, std::function<void(Result<std::string>)> done,
                               const SignInOptions& options = {});

Result<std::string> get_valid_access_token(platform::App& app, const GoogleOAuthConfig& config);

}  // namespace larkspur::google
