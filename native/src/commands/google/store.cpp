#include "commands/google/store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <mutex>
#include <variant>

#include "commands/google/common.h"
#include "json/json.h"
#include "platform/backend.h"
#include "platform/secret_store.h"
#include "support/files.h"
#include "text/os_error.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur::google {

namespace fs = std::filesystem;

namespace {

std::mutex context_mu;
std::optional<ResolveContext>& context_override() {
    static auto* c = new std::optional<ResolveContext>();
    return *c;
}

// The object of a file that reads as valid UTF-8 JSON, or none; `st` receives the metadata of the file read.
std::optional<json::Value> read_json_object(const fs::path& path, struct stat* st = nullptr) {
    auto text = files::read_regular_file(path, files::Links::Follow, st);
    if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
    auto parsed = json::parse(*text);
    auto* v = std::get_if<json::Value>(&parsed);
    if (!v || !v->is_object()) return std::nullopt;
    return std::move(*v);
}

// The one member named key: absent, or a duplicate (which makes the file invalid).
struct Field {
    const json::Value* value = nullptr;
    bool duplicate = false;
};
Field field(const json::Value& obj, std::string_view key) {
    Field f;
    for (const auto& m : obj.as_object()) {
        if (m.first != key) continue;
        if (f.value) f.duplicate = true;
        f.value = &m.second;
    }
    return f;
}

// {"client_id": string, "client_secret"?: string}; other keys ignored.
std::optional<GoogleOAuthConfig> read_client_file(const fs::path& path, struct stat* st = nullptr) {
    auto obj = read_json_object(path, st);
    if (!obj) return std::nullopt;
    Field id = field(*obj, "client_id"), secret = field(*obj, "client_secret");
    if (!id.value || !id.value->is_string() || id.duplicate || secret.duplicate) return std::nullopt;
    if (secret.value && !secret.value->is_string()) return std::nullopt;
    return GoogleOAuthConfig{id.value->as_string(), secret.value ? secret.value->as_string() : std::string()};
}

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

// A keyring round trip costs milliseconds and a Sheets request needs three items. An item read is kept
// while the store reports no change of its items (another program's included) and the file beside it is
// the same; a store that cannot report changes is asked every time.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    bool operator==(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};
struct CachedSecret {
    const platform::SecretStore* backend = nullptr;
    Stamp stamp;
    uint64_t changes = 0;
    std::optional<std::string> value;
};
std::mutex secret_mu;
std::map<std::string, CachedSecret>& secret_cache() {
    static auto* m = new std::map<std::string, CachedSecret>();
    return *m;
}

Stamp stamp_of(const struct stat& st) { return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }
std::optional<Stamp> stamp_of(const fs::path& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return stamp_of(st);
}
std::string cache_key(const fs::path& file, const char* name) { return file.string() + '\n' + name; }

// A value the secret store holds (not empty), or the store's error. `beside` is the file just read, `st`
// its metadata from that read.
Result<std::optional<std::string>> stored_secret(const char* name, const fs::path& beside, const struct stat& st) {
    auto backend = platform::Backend<platform::SecretStore>::get();
    const Stamp stamp = stamp_of(st);
    const std::string key = cache_key(beside, name);
    const std::optional<uint64_t> changes = backend->change_count();
    if (changes) {
        std::lock_guard lock(secret_mu);
        auto it = secret_cache().find(key);
        if (it != secret_cache().end() && it->second.backend == backend.get() && it->second.stamp == stamp &&
            it->second.changes == *changes)
            return it->second.value;
    }
    auto r = backend->read(name);
    if (!r.ok()) return err(r.error());  // not kept: the keyring may be back next time
    std::optional<std::string> value;
    if (r.value() && !r.value()->empty()) value = *r.value();
    std::lock_guard lock(secret_mu);
    if (changes) secret_cache()[key] = {backend.get(), stamp, *changes, value};
    else secret_cache().erase(key);
    return value;
}

// After writing the file beside the items: what they now hold.
void remember_secrets(const fs::path& beside, std::initializer_list<std::pair<const char*, std::string_view>> items) {
    auto backend = platform::Backend<platform::SecretStore>::get();
    const auto stamp = stamp_of(beside);
    const std::optional<uint64_t> changes = backend->change_count();
    std::lock_guard lock(secret_mu);
    for (const auto& [name, value] : items) {
        if (!stamp || !changes) {
            secret_cache().erase(cache_key(beside, name));
            continue;
        }
        secret_cache()[cache_key(beside, name)] = {
            backend.get(), *stamp, *changes, value.empty() ? std::nullopt : std::optional<std::string>(value)};
    }
}

void forget_secrets(const fs::path& beside, std::initializer_list<const char*> names) {
    std::lock_guard lock(secret_mu);
    for (const char* name : names) secret_cache().erase(cache_key(beside, name));
}

bool is_blank(std::string_view s) { return text::trim(s).empty(); }

// Removing from a store that cannot be reached: nothing there can be read either.
bool unreachable(const Status& s) { return !s && std::string_view(s.error()).starts_with(platform::kNoSecretStorePrefix); }

std::string env_or_empty(const ResolveContext& c, const char* name) {
    if (!c.getenv) return {};
    return c.getenv(name).value_or(std::string());
}

std::string strip_all(std::string_view s, char q) {
    while (!s.empty() && s.front() == q) s.remove_prefix(1);
    while (!s.empty() && s.back() == q) s.remove_suffix(1);
    return std::string(s);
}

std::optional<DotenvValues> read_dotenv(const fs::path& path) {
    auto text = files::read_regular_file(path);
    if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
    return parse_dotenv(*text);
}

// The last n code points.
std::string last_chars(std::string_view s, size_t n) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size();) {
        starts.push_back(i);
        (void)text::next_code_point(s, i);
    }
    if (starts.size() <= n) return std::string(s);
    return std::string(s.substr(starts[starts.size() - n]));
}

std::string pretty_config(const std::string& client_id) {
    json::Value v = json::Value::object();
    v.set("client_id", client_id).set("client_secret", "");
    return json::write_pretty(v);
}

std::string pretty_token_file(const GoogleTokenStore& s) {
    json::Value v = json::Value::object();
    v.set("access_token", "").set("refresh_token", "").set("expires_at", json::Value(s.expires_at));
    v.set("email", s.email ? json::Value(*s.email) : json::Value());
    return json::write_pretty(v);
}

}  // namespace

std::string write_status(const GoogleAuthStatus& s) {
    json::Value v = json::Value::object();
    v.set("configured", s.configured).set("connected", s.connected);
    v.set("email", s.email ? json::Value(*s.email) : json::Value());
    v.set("clientIdHint", s.client_id_hint ? json::Value(*s.client_id_hint) : json::Value());
    return json::write_compact(v);
}

ResolveContext process_resolve_context() {
    ResolveContext c;
    c.getenv = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (!v || !text::is_valid_utf8(v)) return std::nullopt;
        return std::string(v);
    };
    std::error_code ec;
    c.cwd = fs::current_path(ec);
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) c.exe_dir = exe.parent_path();
    return c;
}

ResolveContext current_resolve_context() {
    {
        std::lock_guard lock(context_mu);
        if (context_override()) return *context_override();
    }
    return process_resolve_context();
}

ScopedResolveContext::ScopedResolveContext(ResolveContext context) {
    std::lock_guard lock(context_mu);
    previous_ = context_override();
    context_override() = std::move(context);
}
ScopedResolveContext::~ScopedResolveContext() {
    std::lock_guard lock(context_mu);
    context_override() = std::move(previous_);
}

DotenvValues parse_dotenv(std::string_view text) {
    DotenvValues out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = text::trim(line);
        if (line.empty() || line.front() == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = text::trim(line.substr(0, eq));
        std::string value = strip_all(strip_all(text::trim(line.substr(eq + 1)), '"'), '\'');
        if (key == kClientIdEnv) out.client_id = std::move(value);
        else if (key == kClientSecretEnv) out.client_secret = std::move(value);
    }
    return out;
}

Result<fs::path> google_data_file_path(platform::App& app, std::string_view file_name) {
    auto dir = app.app_data_dir();
    if (!dir.ok()) return err("app_data_dir: " + dir.error());
    TRY(files::create_dirs(*dir, 0777));
    return *dir / std::string(file_name);
}

namespace {

enum class Secret { wanted, not_needed };

// The resolution; its only error is that of a secret store asked for the saved client's secret, when no
// older file holds one to fall back on.
Result<GoogleOAuthConfig> resolve_config(platform::App& app, const ResolveContext& c, Secret secret) {
    // 1. What the user saved in the dialog.
    if (auto path = google_data_file_path(app, kConfigFile); path.ok()) {
        struct stat st;
        if (auto saved = read_client_file(*path, &st); saved && !is_blank(saved->client_id)) {
            if (secret == Secret::not_needed) return *saved;
            auto stored = stored_secret(kItemClientSecret, *path, st);
            if (!stored && saved->client_secret.empty()) return err(stored.error());
            if (stored && *stored) saved->client_secret = **stored;
            return *saved;
        }
    }
    // 2. The environment; an id of blanks only still stops here.
    const std::string env_id = env_or_empty(c, kClientIdEnv);
    const std::string env_secret = env_or_empty(c, kClientSecretEnv);
    if (!env_id.empty()) return GoogleOAuthConfig{env_id, env_secret};
    // 3. and 4. A developer's client file.
    std::vector<fs::path> client_files = {c.cwd / kClientFile, c.cwd / "native" / kClientFile, c.cwd / ".." / kClientFile};
    if (c.exe_dir) client_files.push_back(*c.exe_dir / kClientFile);
    for (const auto& p : client_files)
        if (auto f = read_client_file(p); f && !is_blank(f->client_id)) return *f;
    // 5. Dotenv files, each on its own.
    for (const auto& p : {c.cwd / ".env", c.cwd / ".." / ".env"}) {
        auto d = read_dotenv(p);
        if (!d || d->client_id.empty()) continue;
        return GoogleOAuthConfig{d->client_id, env_secret.empty() ? d->client_secret : env_secret};
    }
    return GoogleOAuthConfig{env_id, env_secret};
}

}  // namespace

GoogleOAuthConfig resolve_google_client_config(platform::App& app, const ResolveContext& c) {
    if (auto resolved = resolve_config(app, c, Secret::wanted)) return *resolved;
    // The saved client, without the secret the store could not give.
    return *resolve_config(app, c, Secret::not_needed);
}

GoogleOAuthConfig resolve_google_client_config(platform::App& app) {
    return resolve_google_client_config(app, current_resolve_context());
}

Result<GoogleOAuthConfig> require_google_client_config(platform::App& app) {
    GoogleOAuthConfig c = TRY(resolve_config(app, current_resolve_context(), Secret::wanted));
    if (is_blank(c.client_id)) return err(kMissingClientText);
    return c;
}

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

std::optional<std::string> status_client_id_hint(const GoogleOAuthConfig& config) {
    if (is_blank(config.client_id)) return std::nullopt;
    const std::string& id = config.client_id;
    if (id.size() <= 12) return id;
    return first_chars(id, 6) + "\u2026" + last_chars(id, 4);
}

GoogleAuthStatus read_auth_status(platform::App& app) {
    // The status shows no secret: only the client id is needed, and no keyring is asked for it.
    GoogleOAuthConfig config = *resolve_config(app, current_resolve_context(), Secret::not_needed);
    GoogleAuthStatus s;
    s.configured = !is_blank(config.client_id);
    if (auto store = load_google_token_store(app)) {
        s.connected = !store->access_token.empty() || !store->refresh_token.empty();
        s.email = store->email;
    }
    s.client_id_hint = status_client_id_hint(config);
    return s;
}

Result<std::string> save_client_config(platform::App& app, const std::string& client_id,
                                       const std::string& client_secret) {
    const std::string id = std::string(text::trim(client_id));
    const std::string secret = std::string(text::trim(client_secret));
    if (id.empty()) return err("Client ID는 필수입니다.");
    auto path = TRY(google_data_file_path(app, kConfigFile));
    forget_secrets(path, {kItemClientSecret});
    // An empty secret is nothing to store: a keyring that cannot be reached holds none for us either.
    if (Status w = platform::Backend<platform::SecretStore>::get()->write(kItemClientSecret, secret);
        !w && !(secret.empty() && unreachable(w)))
        return err(w.error());
    TRY(files::write_private_file(path, pretty_config(id)));
    remember_secrets(path, {{kItemClientSecret, secret}});
    return std::string("Google OAuth 설정을 저장했습니다.");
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
        if (Status r = secrets->remove(item); !r && !unreachable(r)) return err(r.error());
    return std::string("Google 계정 연결을 해제했습니다.");
}

}  // namespace larkspur::google
