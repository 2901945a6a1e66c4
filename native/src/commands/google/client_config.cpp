/*
 * Finds the Google OAuth client id and secret, and saves the user's choice. resolve_config tries,
 * in order: the saved config file with its secret from the secret store, the environment,
 * developer client files near the working and executable directories, and dotenv files. The first
 * usable id wins. The environment, working directory and executable directory come from a
 * ResolveContext, read from the process unless a ScopedResolveContext is alive. Saving writes the
 * secret to the store and only the id to the config file.
 */
#include "commands/google/client_config.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "commands/google/common.h"
#include "commands/google/data_files.h"
#include "commands/google/keyring.h"
#include "json/json.h"
#include "platform/backend.h"
#include "platform/secret_store.h"
#include "support/files.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur::google {

namespace fs = std::filesystem;

namespace {

// Guards the override below, which is heap-allocated and never destroyed.
std::mutex g_context_mu;
std::optional<ResolveContext>& context_override() {
    static auto* c = new std::optional<ResolveContext>();
    return *c;
}

// {"client_id": string, "client_secret"?: string}; other keys ignored.
std::optional<GoogleOAuthConfig> read_client_file(const fs::path& path, struct stat* st = nullptr) {
    // A missing client_id, a non-string value, or either key appearing twice rejects the whole
    // file; a missing secret reads as empty.
    auto obj = read_json_object(path, st);
    if (!obj) return std::nullopt;
    Field id = field(*obj, "client_id"), secret = field(*obj, "client_secret");
    if (!id.value || !id.value->is_string() || id.duplicate || secret.duplicate) return std::nullopt;
    if (secret.value && !secret.value->is_string()) return std::nullopt;
    return GoogleOAuthConfig{id.value->as_string(), secret.value ? secret.value->as_string() : std::string()};
}

std::string env_or_empty(const ResolveContext& c, const char* name) {
    if (!c.getenv) return {};
    return c.getenv(name).value_or(std::string());
}

// Strips every leading and trailing q, not a single pair. Since parse_dotenv strips double quotes
// first and single quotes second, "'id'" gives id, while '"id"' gives "id".
std::string strip_all(std::string_view s, char q) {
    while (!s.empty() && s.front() == q) s.remove_prefix(1);
    while (!s.empty() && s.back() == q) s.remove_suffix(1);
    return std::string(s);
}

std::optional<DotenvValues> read_dotenv(const fs::path& path) {
    auto text = files::read_regular_file(path);
    // An unreadable file or invalid UTF-8 makes the file count as absent rather than empty.
    if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
    return parse_dotenv(*text);
}

std::string pretty_config(const std::string& client_id) {
    json::Value v = json::Value::object();
    // The secret is always written as empty; the real one goes to the secret store.
    v.set("client_id", client_id).set("client_secret", "");
    return json::write_pretty(v);
}

}  // namespace

ResolveContext process_resolve_context() {
    ResolveContext c;
    c.getenv = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        // A variable whose value is not valid UTF-8 reads as unset.
        if (!v || !text::is_valid_utf8(v)) return std::nullopt;
        return std::string(v);
    };
    std::error_code ec;
    c.cwd = fs::current_path(ec);
    // On failure ec is set and exe_dir stays empty, so the executable's directory is not searched.
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) c.exe_dir = exe.parent_path();
    return c;
}

ResolveContext current_resolve_context() {
    {
        std::lock_guard lock(g_context_mu);
        // The override is copied out under the lock; the process context is built after the lock
        // is released.
        if (context_override()) return *context_override();
    }
    return process_resolve_context();
}

ScopedResolveContext::ScopedResolveContext(ResolveContext context) {
    std::lock_guard lock(g_context_mu);
    // Keeps the override it replaces, so nested scopes restore in reverse order of creation.
    previous_ = context_override();
    context_override() = std::move(context);
}
ScopedResolveContext::~ScopedResolveContext() {
    std::lock_guard lock(g_context_mu);
    context_override() = std::move(previous_);
}

DotenvValues parse_dotenv(std::string_view text) {
    DotenvValues out;
    size_t start = 0;
    // Runs while start <= size, so a last line without a newline is still read; after it, start
    // becomes size + 1 and the loop ends. Example: "A=1\nB=2" reads A=1, then B=2, then stops.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // A CRLF ending loses its carriage return before trimming.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = text::trim(line);
        if (line.empty() || line.front() == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = text::trim(line.substr(0, eq));
        // Trailing text is not treated as a comment: K=x # y gives x # y. A key set twice keeps
        // its later value, and keys other than the two constants are ignored.
        std::string value = strip_all(strip_all(text::trim(line.substr(eq + 1)), '"'), '\'');
        if (key == kClientIdEnv) out.client_id = std::move(value);
        else if (key == kClientSecretEnv) out.client_secret = std::move(value);
    }
    return out;
}

namespace {

// With not_needed the secret store is skipped, so resolve_config then never returns an error.
enum class Secret { wanted, not_needed };

// The resolution; its only error is that of a secret store asked for the saved client's secret, when no
// older file holds one to fall back on.
Result<GoogleOAuthConfig> resolve_config(platform::App& app, const ResolveContext& c, Secret secret) {
    // 1. What the user saved in the dialog.
    if (auto path = google_data_file_path(app, kConfigFile); path.ok()) {
        // The file's stat from this read is handed to stored_secret along with the path.
        struct stat st;
        if (auto saved = read_client_file(*path, &st); saved && !is_blank(saved->client_id)) {
            if (secret == Secret::not_needed) return *saved;
            auto stored = stored_secret(kItemClientSecret, *path, st);
            // A store error is fatal only when the file holds no secret of its own. A secret from
            // the store replaces the file's, and a store that holds none leaves the file's in
            // place.
            if (!stored && saved->client_secret.empty()) return err(stored.error());
            if (stored && *stored) saved->client_secret = **stored;
            return *saved;
        }
    }
    // 2. The environment; an id of blanks only still stops here.
    const std::string env_id = env_or_empty(c, kClientIdEnv);
    const std::string env_secret = env_or_empty(c, kClientSecretEnv);
    // The environment secret comes along, even when it is empty.
    if (!env_id.empty()) return GoogleOAuthConfig{env_id, env_secret};
    // 3. and 4. A developer's client file.
    std::vector<fs::path> client_files = {c.cwd / kClientFile, c.cwd / "native" / kClientFile, c.cwd / ".." / kClientFile};
    // The executable's directory is searched last, after the three working-directory candidates.
    if (c.exe_dir) client_files.push_back(*c.exe_dir / kClientFile);
    for (const auto& p : client_files)
        if (auto f = read_client_file(p); f && !is_blank(f->client_id)) return *f;
    // 5. Dotenv files, each on its own.
    for (const auto& p : {c.cwd / ".env", c.cwd / ".." / ".env"}) {
        auto d = read_dotenv(p);
        // A dotenv file without a client id is skipped, and the next one is tried.
        if (!d || d->client_id.empty()) continue;
        // A secret set in the environment outranks the dotenv file's secret.
        return GoogleOAuthConfig{d->client_id, env_secret.empty() ? d->client_secret : env_secret};
    }
    // When nothing is found, the id is empty, though an environment secret may still be set.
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

GoogleOAuthConfig resolve_google_client_id(platform::App& app) {
    // The secret store is never asked here, though a secret from a file or the environment still
    // comes back.
    return *resolve_config(app, current_resolve_context(), Secret::not_needed);
}

Result<GoogleOAuthConfig> require_google_client_config(platform::App& app) {
    GoogleOAuthConfig c = TRY(resolve_config(app, current_resolve_context(), Secret::wanted));
    // A blank id, including none found at all, becomes the missing-client error; a store error
    // from resolution is returned before this check.
    if (is_blank(c.client_id)) return err(kMissingClientText);
    return c;
}

Result<std::string> save_client_config(platform::App& app, const std::string& client_id,
                                       const std::string& client_secret) {
    const std::string id = std::string(text::trim(client_id));
    const std::string secret = std::string(text::trim(client_secret));
    // Checked after trimming, so an id made only of spaces is refused.
    if (id.empty()) return err("Client ID는 필수입니다.");
    auto path = TRY(google_data_file_path(app, kConfigFile));
    // Forgets what is remembered for this path before writing; the new secret is remembered only
    // after both the store and the file are written.
    forget_secrets(path, {kItemClientSecret});
    // An empty secret is nothing to store: a keyring that cannot be reached holds none for us either.
    if (Status w = platform::Backend<platform::SecretStore>::get()->write(kItemClientSecret, secret);
        !w && !(secret.empty() && keyring_unreachable(w)))
        return err(w.error());
    // If the store write failed above, this file is never written and keeps its old contents.
    TRY(files::write_private_file(path, pretty_config(id)));
    remember_secrets(path, {{kItemClientSecret, secret}});
    return std::string("Google OAuth 설정을 저장했습니다.");
}

}  // namespace larkspur::google
