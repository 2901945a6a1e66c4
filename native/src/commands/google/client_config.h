#pragma once
// Where the Google client comes from: the configuration saved in the dialog (its secret in the secret
// store), the environment, a developer's client file, dotenv files; and saving it.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.h"
#include "support/result.h"

namespace larkspur::google {

inline constexpr const char* kConfigFile = "google_oauth_config.json";
inline constexpr const char* kClientFile = "google_oauth.client.json";
inline constexpr const char* kClientIdEnv = "GOOGLE_OAUTH_CLIENT_ID";
inline constexpr const char* kClientSecretEnv = "GOOGLE_OAUTH_CLIENT_SECRET";

inline constexpr const char* kMissingClientText =
    "Google 로그인을 위한 앱 Client ID가 없습니다. 개발자가 .env에 GOOGLE_OAUTH_CLIENT_ID를 넣거나, 모달 고급 설정에서 "
    "Client ID를 한 번 입력하세요.";

struct GoogleOAuthConfig {
    std::string client_id;      // empty: no client
    std::string client_secret;  // empty: the client has none
};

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

// Never fails: a secret store that fails gives the saved client without its secret.
GoogleOAuthConfig resolve_google_client_config(platform::App& app, const ResolveContext& context);
GoogleOAuthConfig resolve_google_client_config(platform::App& app);
// The same without asking the secret store: for what needs the client id only.
GoogleOAuthConfig resolve_google_client_id(platform::App& app);
// The resolved configuration when its id is not blank, else kMissingClientText; the secret store's error
// when it failed for the saved client's secret.
Result<GoogleOAuthConfig> require_google_client_config(platform::App& app);

Result<std::string> save_client_config(platform::App& app, const std::string& client_id,
                                       const std::string& client_secret);

}  // namespace larkspur::google
