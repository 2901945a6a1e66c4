/*
 * Builds the connection status the dialog shows. read_auth_status resolves only the client id,
 * counts as configured when it is not blank and as connected when the saved store holds either
 * token, and adds the saved e-mail and a shortened client-id hint. write_status turns the result
 * into compact JSON with null for absent values.
 */
#include "commands/google/status.h"

#include <vector>

#include "commands/google/common.h"
#include "commands/google/token_file.h"
#include "json/json.h"
#include "text/utf8.h"

namespace larkspur::google {

namespace {

// The last n code points.
std::string last_chars(std::string_view s, size_t n) {
    // Records where each code point starts. "abcdef" with n = 4 starts its result at the third
    // start, giving "cdef".
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size();) {
        starts.push_back(i);
        (void)text::next_code_point(s, i);
    }
    if (starts.size() <= n) return std::string(s);
    return std::string(s.substr(starts[starts.size() - n]));
}

}  // namespace

std::string write_status(const GoogleAuthStatus& s) {
    json::Value v = json::Value::object();
    v.set("configured", s.configured).set("connected", s.connected);
    v.set("email", s.email ? json::Value(*s.email) : json::Value());
    v.set("clientIdHint", s.client_id_hint ? json::Value(*s.client_id_hint) : json::Value());
    return json::write_compact(v);
}

std::optional<std::string> status_client_id_hint(const GoogleOAuthConfig& config) {
    if (is_blank(config.client_id)) return std::nullopt;
    const std::string& id = config.client_id;
    // The 12 is counted in bytes. A 20-character ASCII id "abcdefghij0123456789" gives
    // "abcdef…6789".
    if (id.size() <= 12) return id;
    return first_chars(id, 6) + "\u2026" + last_chars(id, 4);
}

GoogleAuthStatus read_auth_status(platform::App& app) {
    // The status shows no secret: only the client id is needed, and no keyring is asked for it.
    GoogleOAuthConfig config = resolve_google_client_id(app);
    GoogleAuthStatus s;
    s.configured = !is_blank(config.client_id);
    if (auto store = load_google_token_store(app)) {
        // load_google_token_store gives nothing on any read failure, so an unreadable store counts
        // as not connected.
        s.connected = !store->access_token.empty() || !store->refresh_token.empty();
        s.email = store->email;
    }
    s.client_id_hint = status_client_id_hint(config);
    return s;
}

}  // namespace larkspur::google
