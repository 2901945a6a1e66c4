#pragma once
// The Google client configuration and the token store: where the client id and secret come from, the two
// files in the data folder (which never hold a secret we wrote), the secret-store items, and the status.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.h"
#include "support/result.h"

namespace larkspur::google {

inline constexpr const char* kConfigFile = "google_oauth_config.json";
inline constexpr const char* kTokenFile = "google_oauth.json";
inline constexpr const char* kClientFile = "google_oauth.client.json";
inline constexpr const char* kClientIdEnv = "GOOGLE_OAUTH_CLIENT_ID";
inline constexpr const char* kClientSecretEnv = "GOOGLE_OAUTH_CLIENT_SECRET";

// Secret-store items, named like the JSON keys of their values.
inline constexpr const char* kItemClientSecret = "client_secret";
inline constexpr const char* kItemAccessToken = "access_token";
inline constexpr const char* kItemRefreshToken = "refresh_token";

inline constexpr const char* kMissingClientText =
    "Google 로그인을 위한 앱 Client ID가 없습니다. 개발자가 .env에 GOOGLE_OAUTH_CLIENT_ID를 넣거나, 모달 고급 설정에서 "
    "Client ID를 한 번 입력하세요.";

struct GoogleOAuthConfig {
    std::string client_id;      // empty: no client
    std::string client_secret;  // empty: the client has none
};

struct GoogleTokenStore {
    std::string access_token;
    std::string refresh_token;
    int64_t expires_at = 0;  // seconds since the epoch
    std::optional<std::string> email;
};

struct GoogleAuthStatus {
    bool configured = false;
    bool connected = false;
    std::optional<std::string> email;
    std::optional<std::string> client_id_hint;
};
// {"configured","connected","email","clientIdHint"}, compact.
std::string write_status(const GoogleAuthStatus& status);

// Where the developer sources are looked up: the environment, the working directory, the executable's
// folder. Tests build their own.
struct ResolveContext {
    std::function<std::optional<std::string>(const char* name)> getenv;
    std::filesystem::path cwd;
    std::optional<std::filesystem::path> exe_dir;
};
ResolveContext process_resolve_context();
// What the commands use: the process's own unless a test replaced it.
ResolveContext current_resolve_context();
class ScopedResolveContext {
public:
    explicit ScopedResolveContext(ResolveContext context);
    ~ScopedResolveContext();
    ScopedResolveContext(const ScopedResolveContext&) = delete;
    ScopedResolveContext& operator=(const ScopedResolveContext&) = delete;

private:
    std::optional<ResolveContext> previous_;
};

// The two keys of one dotenv file; a later line wins.
struct DotenvValues {
    std::string client_id;
    std::string client_secret;
};
DotenvValues parse_dotenv(std::string_view text);

// The data folder (created with its parents) joined with the file name.
Result<std::filesystem::path> google_data_file_path(platform::App& app, std::string_view file_name);

// Never fails: a secret store that fails gives the saved client without its secret.
GoogleOAuthConfig resolve_google_client_config(platform::App& app, const ResolveContext& context);
GoogleOAuthConfig resolve_google_client_config(platform::App& app);
// The resolved configuration when its id is not blank, else kMissingClientText; the secret store's error
// when it failed for the saved client's secret.
Result<GoogleOAuthConfig> require_google_client_config(platform::App& app);

// None unless google_oauth.json exists and reads; tokens come from the secret store where it has them.
// The store's error when it fails for a token the file does not hold itself.
Result<std::optional<GoogleTokenStore>> load_google_token_store_checked(platform::App& app);
// The same with an error counting as none, for what never fails (the status).
std::optional<GoogleTokenStore> load_google_token_store(platform::App& app);
// The token items first, then the whole file (with empty tokens).
Status save_google_token_store(platform::App& app, const GoogleTokenStore& store);

// The status's hint: null when not configured, the whole id up to 12 bytes, else 6 + "…" + 4.
std::optional<std::string> status_client_id_hint(const GoogleOAuthConfig& config);

GoogleAuthStatus read_auth_status(platform::App& app);
Result<std::string> save_client_config(platform::App& app, const std::string& client_id,
                                       const std::string& client_secret);
Result<std::string> disconnect(platform::App& app);

}  // namespace larkspur::google
