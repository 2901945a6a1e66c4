// Signing in: PKCE, the consent address, what the redirect listener makes of each request, the whole
// flow against a stand-in Google (the test plays the browser), and keeping an access token usable.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "commands/google/common.h"
#include "commands/google/sign_in.h"
#include "commands/google/token_file.h"
#include "fakes/fake_clock.h"
#include "google_fixture.h"
#include "net/loopback_server.h"
#include "support/diag.h"

using namespace larkspur;
using namespace larkspur::google;
using namespace larkspur::testing;
namespace fs = std::filesystem;

// Pins the pure helpers the flow builds on, so a change in encoding or in parameter order shows up
// here before the end-to-end tests run.
TEST(GoogleSignIn, PkceAndTheConsentAddress) {
    // RFC 7636, appendix B.
    EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // The redirect address uses the numeric loopback host, the port and a trailing slash; this
    // expectation also pins kGoogleOauthPort to 17843.
    EXPECT_EQ(redirect_uri(kGoogleOauthPort), "http://127.0.0.1:17843/");
    // The consent query keeps a fixed parameter order and escapes each value with url_escape. The
    // ':' and '/' of the redirect address and scopes are escaped, and the scopes are joined by
    // %20. A state made only of unreserved characters (letters, digits, '-', '_', '.', '~') passes
    // through unchanged.
    EXPECT_EQ(consent_address("https://accounts.google.com/o/oauth2/v2/auth", "12-ab.apps.x.com", redirect_uri(17843),
                              "st_-.~", "E9Me-cM"),
              "https://accounts.google.com/o/oauth2/v2/auth?client_id=12-ab.apps.x.com"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A17843%2F&response_type=code"
              "&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fspreadsheets%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2F"
              "drive.readonly%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fuserinfo.email%20openid"
              "&state=st_-.~&code_challenge=E9Me-cM&code_challenge_method=S256&access_type=offline&prompt=consent");
    // Everything outside the unreserved set is escaped with uppercase hex, and a non-ASCII
    // character is escaped byte by byte from its UTF-8 form, so 'é' becomes %C3%A9.
    EXPECT_EQ(url_escape("a b+c/é!'*"), "a%20b%2Bc%2F%C3%A9%21%27%2A");

    // The three canned HTTP replies are checked only by length, so any edit to their status line,
    // headers or body must also update these counts.
    EXPECT_EQ(kNoContentReply.size(), 46u);
    EXPECT_EQ(kFailureReply.size(), 148u);
    EXPECT_EQ(kSuccessReply.size(), 283u);
}

// A favicon request is ignored even when it carries a valid state and code. The state must match
// exactly, case included, after percent-decoding. Once the state matches, an error wins over a
// code. A request line without its newline keeps the listener waiting.
TEST(GoogleSignIn, EachRedirectRequestIsDecidedByStateErrorAndCode) {
    const std::string state = "S7ate-_x";
    // One row holds the bytes read so far, the expected decision, and the code or error text that
    // decision carries, which is empty for keep_waiting.
    struct Case {
        std::string raw;
        RedirectDecision::Kind kind;
        std::string value;
    } cases[] = {
        {get_request("/favicon.ico"), RedirectDecision::keep_waiting, ""},
        {get_request("/favicon.ico?state=S7ate-_x&code=c"), RedirectDecision::keep_waiting, ""},
        {get_request("/"), RedirectDecision::keep_waiting, ""},
        {get_request("/?code=c"), RedirectDecision::keep_waiting, ""},
        {get_request("/?state=wrong&code=c"), RedirectDecision::keep_waiting, ""},
        {get_request("/?state=s7ate-_x&code=c"), RedirectDecision::keep_waiting, ""},
        // An error must come from our own tab too.
        {get_request("/?error=access_denied"), RedirectDecision::keep_waiting, ""},
        {get_request("/?error=access_denied&state=wrong"), RedirectDecision::keep_waiting, ""},
        {get_request("/?error=access_denied&state=S7ate-_x&code=c"), RedirectDecision::failed, "access_denied"},
        {get_request("/?state=S7ate-_x"), RedirectDecision::keep_waiting, ""},
        {get_request("/?state=S7ate%2D_x&code=4%2F0Ab+c%zz%4"), RedirectDecision::code, "4/0Ab+c%zz%4"},
        {get_request("/cb?code=first&state=S7ate-_x&code=second&code"), RedirectDecision::code, ""},
        {get_request("/?code=%FF&state=S7ate-_x"), RedirectDecision::code, ""},
        {"GET /?state=S7ate-_x&code=ok HTTP/1.1", RedirectDecision::keep_waiting, ""},  // the line has not ended
        {"GET /?state=S7ate-_x&code=ok HTTP/1.1\n", RedirectDecision::code, "ok"},
        {"", RedirectDecision::keep_waiting, ""},
    };
    for (const auto& c : cases) {
        RedirectDecision d = decide_redirect(c.raw, state);
        EXPECT_EQ(d.kind, c.kind) << c.raw;
        // The code is percent-decoded, but '+' stays a plus, and malformed escapes such as %zz or
        // a trailing %4 are kept literally. A code whose decoding is not valid UTF-8, such as %FF,
        // still gives kind code, with an empty value.
        EXPECT_EQ(d.value, c.value) << c.raw;
        // Every decision also carries the bytes to send back to the browser, chosen from its kind
        // alone, so the same table checks what the browser sees.
        EXPECT_EQ(d.reply, c.kind == RedirectDecision::code     ? kSuccessReply
                           : c.kind == RedirectDecision::failed ? kFailureReply
                                                                : kNoContentReply)
            << c.raw;
    }
}

namespace {

// A stand-in Google for the sign-in: token answers scripted per test, the userinfo answer fixed.
class GoogleFlow : public GoogleTest {
protected:
    // Every test in this fixture starts with a configured client. The handler serves /token from
    // the scripted queue, front first, and answers 500 with "{}" once the queue is empty. It
    // serves the userinfo answer as it stands and gives 404 for any other path.
    GoogleFlow() {
        configure("client-1234567890.apps.example", "client-shh");
        google.respond([this](const net::ServerRequest& r) -> ::fakes::StandInReply {
            // The handler runs on the server's thread while tests refill token_replies or change
            // userinfo, so both are read under mu.
            std::lock_guard lock(mu);
            if (r.target == "/token") {
                auto reply = token_replies.empty() ? ::fakes::StandInReply{500, "{}"} : token_replies.front();
                if (!token_replies.empty()) token_replies.erase(token_replies.begin());
                return reply;
            }
            if (r.target == "/oauth2/v2/userinfo") return userinfo;
            return {404, "{}"};
        });
    }

    // Plays the browser on the listener once the consent page is "opened": a favicon request, a redirect
    // with a wrong state, then the real one.
    SignInOptions browser(std::string code = "4/0AbC+d%2Fe") {
        // Port 0 lets the listener take any free port; the real one is read back from the redirect
        // address inside the consent URL.
        SignInOptions o;
        o.port = 0;
        // Twenty seconds bounds the wait, so a broken exchange fails the test instead of hanging
        // it.
        o.wait = std::chrono::seconds(20);
        // google_oauth_start_json returns only after a redirect decides the wait, so the browser's
        // requests must come from another thread. The future is kept in player for the test to
        // join.
        o.open_browser = [this, code](const std::string& url) -> Status {
            opened = url;
            auto q = query_of(url);
            const std::string state = field_of(q, "state");
            const uint16_t port = port_of_redirect(field_of(q, "redirect_uri"));
            // Only the third request carries the state from the consent URL; the first two must
            // get the no-content reply without ending the wait. The default code holds an escaped
            // '/' and a literal '+', which the exchange must send as 4/0AbC+d/e.
            player = std::async(std::launch::async, [=] {
                std::vector<std::string> replies;
                replies.push_back(http_exchange(port, get_request("/favicon.ico")));
                replies.push_back(http_exchange(port, get_request("/?state=guess&code=stolen")));
                replies.push_back(http_exchange(port, get_request("/?state=" + state + "&code=" + code + "&scope=x")));
                return replies;
            });
            return ok_status();
        };
        return o;
    }

    // Collects one form field from every /token request seen so far, in request order.
    std::vector<std::string> token_requests_field(const std::string& name) {
        std::vector<std::string> out;
        for (const auto& r : google.requests())
            if (r.target == "/token") out.push_back(field_of(form_fields(r.body), name));
        return out;
    }

    std::mutex mu;
    // Answers for /token, consumed one per request from the front.
    std::vector<::fakes::StandInReply> token_replies;
    ::fakes::StandInReply userinfo{200, R"({"id":"1","email":"kim@example.com","verified_email":true})"};
    std::string opened;
    std::future<std::vector<std::string>> player;
};

}  // namespace

// Each row runs the whole flow once. The test then checks the browser's replies, the result, the
// exchange request, the keyring items, the token file and the progress lines.
TEST_F(GoogleFlow, AWholeSignInThroughTheStandIn) {
    struct Case {
        const char* name;
        std::string token_answer;
        int status;
        std::string existing_refresh;  // of a store saved before
        std::string answer_or_error;
        std::string access, refresh;
        // These are seconds. The clock stands at 1,000,000 s, and both successful rows expect
        // 1,000,000 + 3540, which is 3600 s less a 60 s margin. The row with expires_in 120.5 gets
        // the same value as a missing lifetime.
        int64_t expires_at;
    } cases[] = {
        {"full answer", R"({"access_token":"ya29.new","refresh_token":"1//new","expires_in":3600,"token_type":"Bearer"})",
         200, "", R"({"configured":true,"connected":true,"email":"kim@example.com","clientIdHint":"client-1…"})",
         "ya29.new", "1//new", 1'000'000 + 3540},
        {"no refresh token keeps the stored one", R"({"access_token":"ya29.b","expires_in":120.5})", 200, "1//old",
         R"({"configured":true,"connected":true,"email":"kim@example.com","clientIdHint":"client-1…"})", "ya29.b",
         "1//old", 1'000'000 + 3540},
        {"refused code", R"({"error":"invalid_grant","error_description":"Bad Request"})", 400, "1//old",
         "토큰 교환 실패: \"Bad Request\"", "old-access", "1//old", 5},
        {"no access token", R"({"refresh_token":"r"})", 200, "", "access_token missing", "", "", 0},
        {"not JSON", "<html>oops</html>", 502, "", "error decoding response body: expected value at line 1 column 1",
         "", "", 0},
    };
    // Each row starts with no token file and no keyring tokens. A row with existing_refresh first
    // connects an older session expiring at 5, which a failed exchange must leave in place.
    for (const auto& c : cases) {
        fs::remove(data("google_oauth.json"));
        for (const char* item : {"access_token", "refresh_token"}) (void)secrets->remove(item);
        if (!c.existing_refresh.empty()) connect("old-access", c.existing_refresh, 5, nullptr);
        {
            std::lock_guard lock(mu);
            // There is one scripted answer per row, so a second token request in the same row
            // would get the 500 default.
            token_replies = {::fakes::StandInReply{c.status, c.token_answer}};
        }
        // Requests before this count belong to earlier rows, so requests[before] is this row's
        // token exchange.
        const size_t before = google.requests().size();
        ::fakes::ScopedFakeClock clock(1'000'000 * 1000);
        diag::Capture lines;

        auto got = google_oauth_start_json(app, browser());
        // player is set only inside open_browser, and the previous row's get() left it invalid, so
        // a valid future means the browser was opened in this row.
        ASSERT_TRUE(player.valid()) << c.name;
        auto replies = player.get();
        ASSERT_EQ(replies.size(), 3u);
        EXPECT_EQ(replies[0], kNoContentReply) << c.name;
        EXPECT_EQ(replies[1], kNoContentReply) << c.name;
        EXPECT_EQ(replies[2], kSuccessReply) << c.name;
        EXPECT_EQ(got.ok() ? *got : got.error(), c.answer_or_error) << c.name;
        // The in-progress flag is cleared on failure as well as success; otherwise the next row
        // would be refused.
        EXPECT_FALSE(GOOGLE_OAUTH_IN_PROGRESS.load());

        // The exchange: fields in order, the code as the browser brought it, the verifier of the challenge.
        auto requests = google.requests();
        ASSERT_GT(requests.size(), before);
        const auto& exchange = requests[before];
        EXPECT_EQ(exchange.method, "POST");
        EXPECT_EQ(exchange.header("Content-Type"), "application/x-www-form-urlencoded");
        auto form = form_fields(exchange.body);
        std::vector<std::string> keys;
        for (const auto& f : form) keys.push_back(f.first);
        EXPECT_EQ(keys, (std::vector<std::string>{"code", "client_id", "redirect_uri", "grant_type", "code_verifier",
                                                  "client_secret"}));
        auto consent = query_of(opened);
        // The code arrives percent-decoded: the %2F from the redirect became '/', and the '+'
        // stayed a plus.
        EXPECT_EQ(field_of(form, "code"), "4/0AbC+d/e");
        EXPECT_EQ(field_of(form, "redirect_uri"), field_of(consent, "redirect_uri"));
        EXPECT_EQ(field_of(form, "grant_type"), "authorization_code");
        const std::string verifier = field_of(form, "code_verifier");
        // 43 characters is the shortest verifier RFC 7636 allows. Its challenge must equal the one
        // in the consent address, which ties the exchange to this sign-in.
        EXPECT_EQ(verifier.size(), 43u);
        EXPECT_EQ(pkce_challenge(verifier), field_of(consent, "code_challenge"));
        EXPECT_EQ(field_of(consent, "state").size(), 22u);
        // The consent page is the server's auth path, with the configured client first in the
        // query.
        EXPECT_EQ(opened.rfind(google.url("/o/oauth2/v2/auth?client_id=client-1234567890.apps.example&redirect_uri="), 0), 0u);

        auto items = secrets->items();
        // A failed exchange leaves the keyring as it was: 'old-access' and '1//old' from connect,
        // or nothing at all.
        EXPECT_EQ(items.count("access_token") ? items["access_token"] : "", c.access) << c.name;
        EXPECT_EQ(items.count("refresh_token") ? items["refresh_token"] : "", c.refresh) << c.name;
        if (got.ok()) {
            // The last request is the userinfo call, authorized with the newly received access
            // token.
            EXPECT_EQ(requests.back().header("Authorization"), "Bearer " + c.access);
            const std::string file = read_text(data("google_oauth.json"));
            // The file keeps only the expiry and the email. Both token fields are written empty,
            // and the tokens themselves sit in the keyring items checked above.
            EXPECT_EQ(file, "{\n  \"access_token\": \"\",\n  \"refresh_token\": \"\",\n  \"expires_at\": " +
                                std::to_string(c.expires_at) + ",\n  \"email\": \"kim@example.com\"\n}")
                << c.name;
        } else if (!c.existing_refresh.empty()) {
            // When a session existed before, a failed exchange leaves its file untouched, still
            // expiring at 5.
            EXPECT_NE(read_text(data("google_oauth.json")).find("\"expires_at\": 5"), std::string::npos) << c.name;
        }

        // Progress lines, none of them with a code, a token or a secret.
        std::string all;
        for (const auto& l : lines.err()) all += l + "\n";
        EXPECT_EQ(lines.err().front(), "[google_oauth] start");
        EXPECT_NE(all.find("[google_oauth] browser_opened\n[google_oauth] code_received\n"), std::string::npos) << all;
        // On failure the same error text appears twice, first for the exchange and then for the
        // whole sign-in.
        if (got.ok()) EXPECT_NE(all.find("[google_oauth] exchange_ok\n[google_oauth] done email=Some(\"kim@example.com\")\n"), std::string::npos) << all;
        else EXPECT_NE(all.find("[google_oauth] exchange_err: " + got.error() + "\n[google_oauth] failed: " + got.error()), std::string::npos) << all;
        // None of these may appear in any captured line: part of the code, the client secret, an
        // access or refresh token prefix, or the verifier.
        for (const std::string& secret : {std::string("4/0AbC"), std::string("client-shh"), std::string("ya29"), verifier,
                                          std::string("1//")})
            EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in " << all;
    }
}

// A failing userinfo call does not fail the sign-in; the email becomes null in both the answer and
// the file.
TEST_F(GoogleFlow, WithoutTheEmailTheSignInStillSucceeds) {
    token_replies = {::fakes::StandInReply{200, R"({"access_token":"ya29.x","expires_in":60})"}};
    userinfo = ::fakes::StandInReply{401, R"({"error":{"code":401}})"};
    diag::Capture lines;
    auto got = google_oauth_start_json(app, browser());
    player.get();
    EXPECT_EQ(*got, R"({"configured":true,"connected":true,"email":null,"clientIdHint":"client-1…"})");
    EXPECT_NE(read_text(data("google_oauth.json")).find("\"email\": null"), std::string::npos);
    EXPECT_EQ(lines.err().back(), "[google_oauth] done email=None");
}

TEST_F(GoogleFlow, AnErrorFromOurOwnTabEndsTheSignIn) {
    // Starts from browser() only for its port and wait settings, then replaces open_browser so
    // that it sends two error redirects.
    SignInOptions o = browser();
    o.open_browser = [&](const std::string& url) -> Status {
        auto q = query_of(url);
        const uint16_t port = port_of_redirect(field_of(q, "redirect_uri"));
        const std::string state = field_of(q, "state");
        // An error with a wrong state is ignored; the same error with the right state ends the
        // wait and gets the failure reply.
        player = std::async(std::launch::async, [=] {
            return std::vector<std::string>{
                http_exchange(port, get_request("/?error=access_denied&state=wrong")),
                http_exchange(port, get_request("/?error=access_denied&state=" + state)),
            };
        });
        return ok_status();
    };
    auto got = google_oauth_start_json(app, o);
    auto replies = player.get();
    EXPECT_EQ(replies[0], kNoContentReply);
    EXPECT_EQ(replies[1], kFailureReply);
    EXPECT_EQ(got.error(), "Google OAuth error: access_denied");
    // The sign-in stops before any token request, and no token file is written.
    EXPECT_TRUE(google.requests().empty());
    EXPECT_FALSE(fs::exists(data("google_oauth.json")));
}

TEST_F(GoogleFlow, APortInUseATimeOutAndABrowserThatCannotStartEachEndTheSignIn) {
    // Holding a port makes the sign-in's bind fail, and the OS error text is carried into the
    // message.
    auto holder = net::LoopbackServer::bind(0);
    ASSERT_TRUE(holder.ok());
    SignInOptions o;
    o.port = (*holder)->port();
    o.open_browser = [](const std::string&) { return ok_status(); };
    auto got = google_oauth_start_json(app, o);
    EXPECT_EQ(got.error(), "OAuth 콜백 포트 " + std::to_string(o.port) +
                               " 바인드 실패 (이미 로그인 진행 중일 수 있음): Address already in use (os error 98)");
    // A failed bind must not leave the flag set.
    EXPECT_FALSE(GOOGLE_OAUTH_IN_PROGRESS.load());

    // Nobody comes back from the browser; an idle connection does not hold the wait past its end.
    o.port = 0;
    o.wait = std::chrono::milliseconds(300);
    // idle connects to the listener and sends nothing; the wait must still end after its 300 ms.
    std::optional<::fakes::RawClient> idle;
    o.open_browser = [&](const std::string& url) -> Status {
        idle.emplace(port_of_redirect(field_of(query_of(url), "redirect_uri")));
        return ok_status();
    };
    auto started = std::chrono::steady_clock::now();
    diag::Capture lines;
    got = google_oauth_start_json(app, o);
    // Five seconds is far above the 300 ms wait, so only a wait held by the idle connection fails
    // this check.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // The idle connection is closed only after the sign-in has returned.
    idle.reset();
    EXPECT_EQ(got.error(), "OAuth 콜백 대기 시간 초과. 다시 시도해 주세요.");
    EXPECT_EQ(lines.err().back(), "[google_oauth] failed: OAuth 콜백 대기 시간 초과. 다시 시도해 주세요.");

    // An error from open_browser comes back unchanged as the sign-in's error.
    o.open_browser = [](const std::string&) -> Status { return err("No such file or directory (os error 2)"); };
    EXPECT_EQ(google_oauth_start_json(app, o).error(), "No such file or directory (os error 2)");

    // Without a client nothing is bound at all.
    fs::remove(data("google_oauth_config.json"));
    // With the client config removed, the sign-in fails with kMissingClientText before any
    // listener is bound, and the flag stays clear.
    EXPECT_EQ(google_oauth_start_json(app, o).error(), kMissingClientText);
    EXPECT_FALSE(GOOGLE_OAUTH_IN_PROGRESS.load());
}

TEST_F(GoogleFlow, ASecondSignInIsRefusedWhileOneRuns) {
    // The promise hands the first sign-in's port to the test thread once that sign-in has built
    // its consent URL and called open_browser.
    std::promise<uint16_t> listening;
    SignInOptions o;
    o.port = 0;
    o.wait = std::chrono::seconds(20);
    std::string state;
    o.open_browser = [&](const std::string& url) -> Status {
        auto q = query_of(url);
        state = field_of(q, "state");
        listening.set_value(port_of_redirect(field_of(q, "redirect_uri")));
        return ok_status();
    };
    token_replies = {::fakes::StandInReply{200, R"({"access_token":"ya29.one","refresh_token":"r"})"}};
    // The first sign-in blocks until its redirect, so it runs on its own thread.
    auto first = std::async(std::launch::async, [&] { return google_oauth_start_json(app, o); });
    // Waiting here makes sure the first sign-in is already running when the second starts.
    const uint16_t port = listening.get_future().get();

    SignInOptions other;
    other.port = 0;
    other.open_browser = [](const std::string&) { return ok_status(); };
    // The second sign-in is refused while the first is waiting, and the first one's listener keeps
    // serving afterwards.
    EXPECT_EQ(google_oauth_start_json(app, other).error(),
              "이미 Google 로그인이 진행 중입니다. 열린 브라우저 탭에서 완료해 주세요.");

    // Completing the first redirect lets it exchange c1 and store ya29.one.
    EXPECT_EQ(http_exchange(port, get_request("/?code=c1&state=" + state)), kSuccessReply);
    EXPECT_TRUE(first.get().ok());
    EXPECT_EQ(secrets->items().at("access_token"), "ya29.one");
}

namespace {

class GoogleToken : public GoogleTest {
protected:
    GoogleToken() { configure("client-1234567890.apps.example", "client-shh"); }
};

}  // namespace

// Each row connects a stored session, optionally scripts one refresh answer, and asks for a usable
// token. The test then checks the result, whether a refresh was requested, and what stayed in the
// store.
TEST_F(GoogleToken, AStoredTokenIsUsedUntilItExpiresThenRefreshed) {
    const int64_t now = 2'000'000;
    struct Case {
        const char* name;
        std::string access, refresh;
        int64_t expires_at;
        // nullopt means the row must make no token request.
        std::optional<::fakes::StandInReply> reply;
        std::string token_or_error;
        std::string stored_access;
        int64_t stored_expiry;
    } cases[] = {
        {"still valid", "ya29.valid", "1//r", now + 1, std::nullopt, "ya29.valid", "ya29.valid", now + 1},
        {"expires right now", "ya29.old", "1//r", now,
         ::fakes::StandInReply{200, R"({"access_token":"ya29.fresh","expires_in":3599,"refresh_token":"1//rotated"})"},
         "ya29.fresh", "ya29.fresh", now + 3599 - 60},
        {"no access token yet", "", "1//r", 0, ::fakes::StandInReply{200, R"({"access_token":"ya29.f"})"}, "ya29.f",
         "ya29.f", now + 3540},
        {"no refresh token", "ya29.old", "", now - 1, std::nullopt,
         "Refresh token이 없습니다. Settings에서 Google 계정을 다시 연결하세요.", "ya29.old", now - 1},
        {"revoked", "ya29.old", "1//r", 0,
         ::fakes::StandInReply{400, R"({"error_description":"Token has been expired or revoked.","error":"invalid_grant"})"},
         R"(토큰 갱신 실패: {"error":"invalid_grant","error_description":"Token has been expired or revoked."})",
         "ya29.old", 0},
        {"an error page", "ya29.old", "1//r", 0, ::fakes::StandInReply{503, "<h1>Service Unavailable</h1>", {}},
         "error decoding response body: expected value at line 1 column 1", "ya29.old", 0},
        {"no access token in the answer", "ya29.old", "1//r", 0, ::fakes::StandInReply{200, R"(["x"])"},
         "access_token missing", "ya29.old", 0},
    };
    ::fakes::ScopedFakeClock clock(now * 1000);
    for (const auto& c : cases) {
        for (const char* item : {"access_token", "refresh_token"}) (void)secrets->remove(item);
        // Reconnecting per row resets the file and keyring to this row's tokens and expiry.
        connect(c.access, c.refresh, c.expires_at, "kim@example.com");
        const size_t before = google.requests().size();
        if (c.reply) google.script(*c.reply);
        GoogleOAuthConfig config = *require_google_client_config(app);
        auto got = get_valid_access_token(app, config);
        EXPECT_EQ(got.ok() ? *got : got.error(), c.token_or_error) << c.name;
        // A refresh is requested only when expires_at <= now and a refresh token exists: now + 1
        // is still used, but expires_at == now refreshes. A missing refresh token fails without
        // any request.
        EXPECT_EQ(google.requests().size() - before, c.reply ? 1u : 0u) << c.name;
        if (c.reply) {
            auto form = form_fields(google.requests().back().body);
            std::vector<std::string> order;
            for (const auto& f : form) order.push_back(f.first + "=" + f.second);
            // The refresh form keeps this field order, with client_secret last.
            EXPECT_EQ(order, (std::vector<std::string>{"client_id=client-1234567890.apps.example", "refresh_token=1//r",
                                                       "grant_type=refresh_token", "client_secret=client-shh"}))
                << c.name;
        }
        auto store = load_google_token_store(app);
        ASSERT_TRUE(store) << c.name;
        EXPECT_EQ(store->access_token, c.stored_access) << c.name;
        // A failed refresh leaves the stored access token and expiry as they were. A successful
        // one stores now + expires_in - 60, or now + 3540 when the answer has no lifetime.
        EXPECT_EQ(store->expires_at, c.stored_expiry) << c.name;
        EXPECT_EQ(store->refresh_token, c.refresh) << c.name;  // a rotated one in the answer is not taken
        EXPECT_EQ(store->email, "kim@example.com") << c.name;
    }

    fs::remove(data("google_oauth.json"));
    // With the token file gone, the account counts as not connected, whatever config is passed.
    EXPECT_EQ(get_valid_access_token(app, {"id", ""}).error(), "Google 계정이 연결되지 않았습니다.");
}
