/*
 * Runs the Google sign-in and keeps its access token usable. run_google_oauth_flow makes a PKCE
 * verifier and a state, binds a loopback listener, opens the consent address and serves requests
 * until decide_redirect finds one that carries the expected state with a code or an error.
 * exchange_code then trades the code for tokens through post_token_form, lookup_email adds the
 * e-mail and the result is saved; get_valid_access_token later reuses or refreshes the saved token
 * through the same form poster. The shared GOOGLE_OAUTH_IN_PROGRESS flag is set by enter_sign_in
 * with one atomic exchange and cleared once the flow ends, so only one sign-in runs at a time.
 */
#include "commands/google/sign_in.h"

#include <limits>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "commands/google/common.h"
#include "commands/google/token_file.h"
#include "config/google_endpoints.h"
#include "json/chars.h"
#include "json/json.h"
#include "net/http_client.h"
#include "net/loopback_server.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "support/crypto.h"
#include "support/diag.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur::google {

// Set by enter_sign_in; cleared by sign_in_entered after the flow, or by google_oauth_start_beside
// when its thread cannot start.
std::atomic<bool> GOOGLE_OAUTH_IN_PROGRESS{false};

// Answers every request that is not the redirect, and every request that comes after the outcome
// is known.
const std::string_view kNoContentReply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
const std::string_view kFailureReply =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
    "<!DOCTYPE html><html><body><h2>Auth failed</h2></body></html>";
// The page closes itself 800 ms after loading, where the browser offers window.close.
const std::string_view kSuccessReply =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
    "<!DOCTYPE html><html><body><h2>Larkspur - Google connected</h2><p>You can close this window and return to "
    "the app.</p><script>window.close&&setTimeout(function(){window.close()},800)</script></body></html>";

namespace {

void log_line(std::string_view text) { diag::err(fmt::format("[google_oauth] {}", text)); }

// a + b - 60 without overflow.
int64_t expiry(int64_t now, int64_t lifetime) {
    // On overflow the sum saturates toward the sign of lifetime. Taking 60 away could then
    // underflow only below min + 60, so that case is clamped to min. Example: now 1000, lifetime
    // 3600 gives 4540. The token thus counts as expired a minute before Google's stated end.
    constexpr int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
    int64_t sum;
    if (__builtin_add_overflow(now, lifetime, &sum)) sum = lifetime > 0 ? max : min;
    if (sum < min + 60) return min;
    return sum - 60;
}

// expires_in is used only when it is an integer; absent, a string or a fraction gives 3600
// seconds.
int64_t lifetime_of(const json::Value& body) {
    const json::Value* v = body.find("expires_in");
    return v && v->type() == json::Type::Int ? v->as_int() : 3600;
}

// The request target of the first line, once that line has ended (or 8 KiB have come without its end).
std::string target_of(std::string_view raw) {
    // No line end yet and under 8 KiB means the request line is still arriving: an empty target
    // keeps the listener waiting. The 8 KiB matches the server's max_head_bytes, and at that size
    // the whole text is taken as the line.
    size_t nl = raw.find('\n');
    if (nl == std::string_view::npos && raw.size() < 8192) return {};
    std::string line = text::from_utf8_lossy(raw.substr(0, nl));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto words = text::split_white_space(line);
    // For "GET /?code=x HTTP/1.1" the second word "/?code=x" is the target; fewer than two words
    // give "".
    return words.size() >= 2 ? std::string(words[1]) : std::string();
}

// The tokens of one exchange; expires_at comes from expiry and is compared with
// platform::wall_secs later.
struct TokenAnswer {
    std::string access_token;
    std::string refresh_token;
    int64_t expires_at = 0;
};

// error_description is preferred, then error; a body without either, or one that is not an object,
// is written whole.
std::string describe_exchange_error(const json::Value& body) {
    if (body.is_object()) {
        if (const json::Value* d = body.find("error_description")) return compact_sorted(*d);
        if (const json::Value* e = body.find("error")) return compact_sorted(*e);
    }
    return compact_sorted(body);
}

// post_token_form always fills body, so callers dereference it without checking; success reflects
// only the HTTP status.
struct TokenReply {
    bool success = false;
    std::optional<json::Value> body;
};

// Posts a form to the token endpoint, with the client secret when there is one; the decoded answer.
Result<TokenReply> post_token_form(const GoogleOAuthConfig& config,
                                   std::vector<std::pair<std::string, std::string>> form) {
    // The form is taken by value, so adding the secret leaves the caller's copy unchanged.
    if (!config.client_secret.empty()) form.emplace_back("client_secret", config.client_secret);
    net::HttpClient client(http_options());
    // Transport and decoding failures return as errors here; a non-success status does not, so the
    // caller can still read the body.
    auto res = TRY(client.request("POST", config::google_endpoints().token,
                                  {{"Content-Type", "application/x-www-form-urlencoded"}}, form_encode(form)));
    auto body = TRY(decode_body(res));
    return TokenReply{is_success(res.status), std::move(body)};
}

// redirect and verifier must be the redirect address and PKCE verifier used for the consent
// address, since the token endpoint checks both against the code.
Result<TokenAnswer> exchange_code(const GoogleOAuthConfig& config, const std::string& code,
                                  const std::string& redirect, const std::string& verifier) {
    std::vector<std::pair<std::string, std::string>> form = {
        {"code", code},
        {"client_id", config.client_id},
        {"redirect_uri", redirect},
        {"grant_type", "authorization_code"},
        {"code_verifier", verifier},
    };
    auto reply = TRY(post_token_form(config, std::move(form)));
    auto& body = reply.body;
    if (!reply.success) return err("토큰 교환 실패: " + describe_exchange_error(*body));
    const json::Value* access = body->find("access_token");
    if (!access || !access->is_string()) return err("access_token missing");
    TokenAnswer t;
    t.access_token = access->as_string();
    // The refresh token is optional in the answer; when absent it stays empty and
    // run_google_oauth_flow keeps the saved one.
    if (const json::Value* r = body->find("refresh_token"); r && r->is_string()) t.refresh_token = r->as_string();
    t.expires_at = expiry(platform::wall_secs(), lifetime_of(*body));
    return t;
}

// Any failure is no e-mail: the sign-in goes on without it.
std::optional<std::string> lookup_email(const std::string& access_token) {
    net::HttpClient client(http_options());
    auto res = client.request("GET", config::google_endpoints().userinfo,
                              {{"Authorization", "Bearer " + access_token}});
    if (!res) return std::nullopt;
    auto body = decode_body(*res);
    if (!body) return std::nullopt;
    const json::Value* email = body->find("email");
    if (!email || !email->is_string()) return std::nullopt;
    return email->as_string();
}

Status open_with_system(const std::string& url) {
    platform::ProcessOptions o;
    o.inherit_output = true;  // the browser it starts may keep our pipes open long after
    TRY(platform::run_process({"open", url}, o));
    return ok_status();
}

// As a debugger would show the optional e-mail: None or Some("a@b").
std::string debug_email(const std::optional<std::string>& email) {
    if (!email) return "None";
    std::string out = "Some(\"";
    for (char c : *email) {
        // Only quotes and backslashes are escaped: a"b becomes Some("a\"b").
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\")";
}

}  // namespace

std::string pkce_challenge(std::string_view verifier) { return crypto::base64url_encode(crypto::sha256(verifier)); }

// The same text must be sent in the consent address and in the code exchange.
std::string redirect_uri(uint16_t port) { return fmt::format("http://127.0.0.1:{}/", port); }

std::string consent_address(std::string_view auth_endpoint, std::string_view client_id, std::string_view redirect,
                            std::string_view state, std::string_view challenge) {
    // Every value is URL-escaped. access_type=offline with prompt=consent asks Google to return a
    // refresh token on each sign-in.
    return fmt::format(
        "{}?client_id={}&redirect_uri={}&response_type=code&scope={}&state={}&code_challenge={}"
        "&code_challenge_method=S256&access_type=offline&prompt=consent",
        auth_endpoint, url_escape(client_id), url_escape(redirect), url_escape(kScopes), url_escape(state),
        url_escape(challenge));
}

std::string decode_query_value(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Both hex digits must exist: a trailing "%4" stays literal, and "%zz" fails hex_value and
        // stays too. "a%2Fb" gives "a/b".
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = json::chars::hex_value(s[i + 1]), lo = json::chars::hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    // A decoded byte such as "%FF" alone is not valid UTF-8, so the whole value becomes "".
    return text::is_valid_utf8(out) ? out : std::string();
}

RedirectDecision decide_redirect(std::string_view raw_request, std::string_view expected_state) {
    RedirectDecision keep{RedirectDecision::keep_waiting, {}, kNoContentReply};
    const std::string target = target_of(raw_request);
    size_t q = target.find('?');
    // Requests without a query, and /favicon requests, get the 204 reply and leave the listener
    // waiting.
    if (q == std::string::npos || target.rfind("/favicon", 0) == 0) return keep;
    std::optional<std::string> code, state, error;
    std::string_view query = std::string_view(target).substr(q + 1);
    size_t start = 0;
    // The loop runs while start <= size, so an empty piece after a trailing "&" is still visited;
    // start = size + 1 ends it. A key without "=" gets an empty value, and a repeated key keeps
    // its last value. "code=abc&state=xyz" yields code "abc" and state "xyz".
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        std::string_view piece = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        start = amp == std::string_view::npos ? query.size() + 1 : amp + 1;
        size_t eq = piece.find('=');
        std::string_view key = piece.substr(0, eq);
        std::string value = eq == std::string_view::npos ? std::string() : decode_query_value(piece.substr(eq + 1));
        if (key == "code") code = std::move(value);
        else if (key == "state") state = std::move(value);
        else if (key == "error") error = std::move(value);
    }
    // Only the browser tab we opened knows the state: without it, even an error is a stray request.
    if (!state || *state != expected_state) return keep;
    // An error wins over a code when both come with the right state.
    if (error) return {RedirectDecision::failed, *error, kFailureReply};
    if (code) return {RedirectDecision::code, *code, kSuccessReply};
    return keep;
}

Result<GoogleAuthStatus> run_google_oauth_flow(platform::App& app, const SignInOptions& options) {
    const auto config = TRY(require_google_client_config(app));

    // 32 random bytes encode unpadded to a 43-character verifier, the shortest PKCE allows; the
    // 16-byte state gives 22 characters.
    auto verifier_bytes = TRY(crypto::random_bytes(32));
    auto state_bytes = TRY(crypto::random_bytes(16));
    const std::string verifier = crypto::base64url_encode(verifier_bytes);
    const std::string challenge = pkce_challenge(verifier);
    const std::string state = crypto::base64url_encode(state_bytes);

    net::ServerOptions server_options;
    server_options.max_head_bytes = 8192;
    server_options.read_timeout = std::chrono::seconds(10);
    // The 10-second read timeout applies to each connection; options.wait bounds the whole wait.
    server_options.stop_on_accept_error = true;
    auto bound = net::LoopbackServer::bind(options.port, server_options);
    // Binding fails when the port is taken, for instance by a sign-in already listening; the
    // message says so.
    if (!bound)
        return err(fmt::format("OAuth 콜백 포트 {} 바인드 실패 (이미 로그인 진행 중일 수 있음): {}", options.port,
                               bound.error()));
    auto& server = *bound;
    log_line(fmt::format("bound port {}", server->port()));
    // Built from the bound port rather than options.port, so port 0 works.
    const std::string redirect = redirect_uri(server->port());

    const std::string address =
        consent_address(config::google_endpoints().auth, config.client_id, redirect, state, challenge);
    // A browser that cannot be opened ends the flow before any waiting.
    TRY(options.open_browser ? options.open_browser(address) : open_with_system(address));
    log_line("browser_opened");

    std::optional<RedirectDecision> outcome;
    // The first request that decides stops the server; any request already queued after it gets
    // 204 without being parsed.
    auto served = server->serve(
        [&](const net::ServerRequest& r) -> std::optional<std::string> {
            if (outcome) return std::string(kNoContentReply);
            RedirectDecision d = decide_redirect(r.raw, state);
            if (d.kind != RedirectDecision::keep_waiting) {
                outcome = d;
                server->stop();
            }
            return std::string(d.reply);
        },
        options.wait);
    // The listener and its port are released before the slower token exchange.
    server.reset();
    // No decision means the listener either failed or the wait ran out; the two get different
    // messages.
    if (!outcome) {
        if (served.end == net::ServeOutcome::failed) return err("OAuth 콜백 실패: " + served.error);
        return err("OAuth 콜백 대기 시간 초과. 다시 시도해 주세요.");
    }
    if (outcome->kind == RedirectDecision::failed) return err("Google OAuth error: " + outcome->value);

    log_line("code_received");
    auto tokens = exchange_code(config, outcome->value, redirect, verifier);
    if (!tokens) {
        log_line("exchange_err: " + tokens.error());
        return err(tokens.error());
    }
    log_line("exchange_ok");
    if (tokens->refresh_token.empty()) {
        // A refresh token we hold but could not read now must not be written over with none.
        auto existing = TRY(load_google_token_store_checked(app));
        if (existing && !existing->refresh_token.empty()) tokens->refresh_token = existing->refresh_token;
    }
    // lookup_email failing leaves the e-mail unset without failing the sign-in.
    GoogleTokenStore store{tokens->access_token, tokens->refresh_token, tokens->expires_at,
                           lookup_email(tokens->access_token)};
    TRY(save_google_token_store(app, store));
    log_line("done email=" + debug_email(store.email));

    GoogleAuthStatus status;
    status.configured = true;
    status.connected = true;
    status.email = store.email;
    // This hint is the first eight characters and an ellipsis, unlike the form
    // status_client_id_hint builds.
    status.client_id_hint = first_chars(config.client_id, 8) + "\u2026";
    return status;
}

namespace {

const char* const kInProgressText = "이미 Google 로그인이 진행 중입니다. 열린 브라우저 탭에서 완료해 주세요.";

// True when this caller now holds the sign-in; false (logged) when one runs already.
bool enter_sign_in() {
    log_line("start");
    // exchange returns the previous value: true means another caller holds the sign-in. acq_rel
    // pairs with the release stores that clear the flag.
    if (GOOGLE_OAUTH_IN_PROGRESS.exchange(true, std::memory_order_acq_rel)) {
        log_line("already in progress \u2014 reject");
        return false;
    }
    return true;
}

// The flow of the caller that entered, then the flag is cleared whatever the outcome.
Result<std::string> sign_in_entered(platform::App& app, const SignInOptions& options) {
    auto status = run_google_oauth_flow(app, options);
    if (!status) log_line("failed: " + status.error());
    // Cleared before building the answer, on success and failure alike, so a failed flow never
    // blocks later sign-ins.
    GOOGLE_OAUTH_IN_PROGRESS.store(false, std::memory_order_release);
    if (!status) return err(status.error());
    return write_status(*status);
}

}  // namespace

Result<std::string> google_oauth_start_json(platform::App& app, const SignInOptions& options) {
    if (!enter_sign_in()) return err(kInProgressText);
    return sign_in_entered(app, options);
}

// app is captured by reference and must outlive the thread; done and options are copied into it.
void google_oauth_start_beside(platform::App& app, std::function<void(Result<std::string>)> done,
                               const SignInOptions& options) {
    if (!enter_sign_in()) return done(err(kInProgressText));
    Status started =
        platform::start_thread("google-sign-in", [&app, done, options] { done(sign_in_entered(app, options)); });
    // When no thread starts, the flag is cleared here and done runs on the caller's thread.
    if (!started) {
        GOOGLE_OAUTH_IN_PROGRESS.store(false, std::memory_order_release);
        done(err(started.error()));
    }
}

Result<std::string> get_valid_access_token(platform::App& app, const GoogleOAuthConfig& config) {
    auto store = TRY(load_google_token_store_checked(app));
    if (!store) return err("Google 계정이 연결되지 않았습니다.");
    // expires_at already lies 60 seconds before Google's stated end, so the token is refreshed
    // early.
    if (!store->access_token.empty() && platform::wall_secs() < store->expires_at) return store->access_token;
    if (store->refresh_token.empty())
        return err("Refresh token이 없습니다. Settings에서 Google 계정을 다시 연결하세요.");

    std::vector<std::pair<std::string, std::string>> form = {
        {"client_id", config.client_id},
        {"refresh_token", store->refresh_token},
        {"grant_type", "refresh_token"},
    };
    auto reply = TRY(post_token_form(config, std::move(form)));
    auto& body = reply.body;
    // A refused refresh reports the whole answer body as compact sorted JSON.
    if (!reply.success) return err("토큰 갱신 실패: " + compact_sorted(*body));
    const json::Value* access = body->find("access_token");
    if (!access || !access->is_string()) return err("access_token missing");
    // A new refresh token in the answer is not taken: the one we hold stays, and so does the e-mail.
    store->access_token = access->as_string();
    store->expires_at = expiry(platform::wall_secs(), lifetime_of(*body));
    // A failed save returns an error even though a fresh token was obtained.
    TRY(save_google_token_store(app, *store));
    return store->access_token;
}

}  // namespace larkspur::google
