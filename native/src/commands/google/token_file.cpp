#include "commands/google/token_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "commands/google/data_files.h"
#include "commands/google/keyring.h"
#include "json/json.h"
#include "platform/backend.h"
#include "platform/secret_store.h"
#include "support/files.h"
#include "text/os_error.h"

namespace larkspur::google {

namespace fs = std::filesystem;

namespace {

std::optional<GoogleTokenStore> read_token_file(const fs::path& path, struct stat* st) {
    auto obj = read_json_object(path, st);
    if (!obj) return std::nullopt;
    Field access = field(*obj, "access_token"), refresh = field(*obj, "refresh_token");
    Field expires = field(*obj, "expires_at"), email = field(*obj, "email");
    for (const Field& f : {access, refresh, expires, email})
        if (f.duplicate) return std::nullopt;
    if (!access.value || !access.value->is_string() || !refresh.value || !refresh.value->is_string())
        return std::nullopt;
    GoogleTokenStore s{access.value->as_string(), refresh.value->as_string(), 0, std::nullopt};
    if (expires.value) {
        if (expires.value->type() != json::Type::Int) return std::nullopt;  // also refuses what exceeds i64
        s.expires_at = expires.value->as_int();
    }
    if (email.value && !email.value->is_null()) {
        if (!email.value->is_string()) return std::nullopt;
        s.email = email.value->as_string();
    }
    return s;
}

std::string pretty_token_file(const GoogleTokenStore& s) {
    json::Value v = json::Value::object();
    v.set("access_token", "").set("refresh_token", "").set("expires_at", json::Value(s.expires_at));
    v.set("email", s.email ? json::Value(*s.email) : json::Value());
    return json::write_pretty(v);
}

}  // namespace

Result<std::optional<GoogleTokenStore>> load_google_token_store_checked(platform::App& app) {
    auto path = google_data_file_path(app, kTokenFile);
    if (!path.ok()) return std::optional<GoogleTokenStore>();
    struct stat st;
    auto s = read_token_file(*path, &st);
    if (!s) return std::optional<GoogleTokenStore>();
    // Tokens of an older file stay usable until the next save moves them into the secret store, also while
    // the store fails. A store that failed once is not asked again for the second token.
    std::optional<std::string> failure;
    for (auto [name, token] : {std::pair{kItemAccessToken, &s->access_token}, std::pair{kItemRefreshToken, &s->refresh_token}}) {
        if (!failure) {
            auto stored = stored_secret(name, *path, st);
            if (stored) {
                if (*stored) *token = **stored;
                continue;
            }
            failure = stored.error();
        }
        if (token->empty()) return err(*failure);
    }
    return s;
}

std::optional<GoogleTokenStore> load_google_token_store(platform::App& app) {
    auto s = load_google_token_store_checked(app);
    return s ? *s : std::nullopt;
}

Status save_google_token_store(platform::App& app, const GoogleTokenStore& store) {
    auto path = TRY(google_data_file_path(app, kTokenFile));
    auto secrets = platform::Backend<platform::SecretStore>::get();
    forget_secrets(path, {kItemAccessToken, kItemRefreshToken});
    if (Status w = secrets->write(kItemAccessToken, store.access_token); !w) return w;
    if (Status w = secrets->write(kItemRefreshToken, store.refresh_token); !w) return w;
    if (Status w = files::write_private_file(path, pretty_token_file(store)); !w) return w;
    remember_secrets(path, {{kItemAccessToken, store.access_token}, {kItemRefreshToken, store.refresh_token}});
    return ok_status();
}

Result<std::string> disconnect(platform::App& app) {
    auto path = TRY(google_data_file_path(app, kTokenFile));
    struct stat st;
    const bool connected = ::lstat(path.c_str(), &st) == 0;
    if (connected && ::unlink(path.c_str()) != 0) return err(text::os_error_text(errno));
    forget_secrets(path, {kItemAccessToken, kItemRefreshToken});
    // Nothing can be stored in a keyring that does not exist: with none there is nothing left to remove.
    auto secrets = platform::Backend<platform::SecretStore>::get();
    for (const char* item : {kItemAccessToken, kItemRefreshToken})
        if (Status r = secrets->remove(item); !r && !keyring_unreachable(r)) return err(r.error());
    return std::string("Google 계정 연결을 해제했습니다.");
}

}  // namespace larkspur::google
