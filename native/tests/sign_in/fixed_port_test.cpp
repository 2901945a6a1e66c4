// The sign-in on its real port, 17843, through the command itself: the browser is opened by running
// `open` (a recording stand-in here) and the test plays that browser. ctest gives these tests a lock of
// their own, so no two bind the port at once.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "bridge/command_sequence.h"
#include "commands/automation/capture.h"
#include "commands/google.h"
#include "commands/mod.h"
#include "commands/recorder/state.h"
#include "commands/web.h"
#include "commands/google/sign_in.h"
#include "fakes/tool_fakes.h"
#include "google_fixture.h"
#include "net/loopback_server.h"

using namespace larkspur;
using namespace larkspur::google;
using namespace larkspur::testing;
namespace fs = std::filesystem;

namespace {

// Each test starts with a saved client and no connection.
class FixedPort : public GoogleTest {
protected:
    FixedPort() { configure("client-1234567890.apps.example"); }

    recorder::Recorder recorder;
    WebLoad web_load;
    capture::CaptureState capture;
    // Declared after the three members it is built from, so they exist when it is constructed.
    Services services{recorder, web_load, capture};

    // One command's answer, from whichever thread gives it.
    struct Answer : platform::Responder {
        // The "ok "/"error " prefix keeps a finished answer's text non-empty, which `wait` relies
        // on.
        void resolve(std::string t) override { done("ok " + t); }
        void reject(std::string t) override { done("error " + t); }
        void done(std::string t) {
            std::lock_guard lock(mu);
            text = std::move(t);
            cv.notify_all();
        }
        std::string wait() {
            std::unique_lock lock(mu);
            // Waits at most 20 seconds. On timeout it returns an empty string, which fails the
            // comparison.
            cv.wait_for(lock, std::chrono::seconds(20), [&] { return !text.empty(); });
            return text;
        }
        std::mutex mu;
        std::condition_variable cv;
        std::string text;
    };
    // Returns before the command is answered; callers `wait` on the result.
    std::shared_ptr<Answer> push(bridge::CommandSequence& commands, const std::string& name) {
        auto answer = std::make_shared<Answer>();
        platform::Call call;
        call.name = name;
        call.args = json::Value::object();
        call.responder = answer;
        call.app = &app;
        commands.push(std::move(call));
        return answer;
    }

    // The address the stand-in `open` was given, once it has been run.
    std::string opened_address(const ToolFakes& fakes) {
        // Polls the recorded calls every 10 ms for up to 10 seconds. It accepts only `open` with
        // exactly one argument.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& call : fakes.calls())
                if (call.size() == 2 && call[0] == "open") return call[1];
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
};

}  // namespace

TEST_F(FixedPort, SignInOnTheRealPortWithTheBrowserOpenedByName) {
    EXPECT_EQ(kGoogleOauthPort, 17843);
    ToolFakes fakes({"open"});
    // Scripted replies are consumed in order: first the token exchange, then the email lookup.
    google.script(::fakes::StandInReply{200, R"({"access_token":"ya29.port","refresh_token":"1//p","expires_in":3600})"});
    google.script(::fakes::StandInReply{200, R"({"email":"lee@example.com"})"});

    // Run on another thread because the start blocks until the browser comes back.
    auto started = std::async(std::launch::async, [&] { return google_oauth_start(app); });
    const std::string address = opened_address(fakes);
    ASSERT_FALSE(address.empty());
    auto q = query_of(address);
    EXPECT_EQ(field_of(q, "redirect_uri"), "http://127.0.0.1:17843/");
    // A favicon request gets no-content and must not end the sign-in.
    EXPECT_EQ(http_exchange(17843, get_request("/favicon.ico")), kNoContentReply);
    // The state is echoed from the opened address, as a browser would carry it back.
    EXPECT_EQ(http_exchange(17843, get_request("/?code=abc&state=" + field_of(q, "state"))), kSuccessReply);

    auto got = started.get();
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->text, R"({"configured":true,"connected":true,"email":"lee@example.com","clientIdHint":"client-1…"})");
    // The access token reaches the secret store, not the token file.
    EXPECT_EQ(secrets->items().at("access_token"), "ya29.port");
    // The listener is gone with the sign-in.
    EXPECT_EQ(http_exchange(17843, get_request("/?code=late")), "<no connection>");
}

TEST_F(FixedPort, APortHeldByAnotherProgramFailsAtOnceAndClearsTheFlag) {
    // Holding the port first makes the start's own bind fail.
    auto holder = net::LoopbackServer::bind(kGoogleOauthPort);
    ASSERT_TRUE(holder.ok()) << holder.error();
    ToolFakes fakes({"open"});
    EXPECT_EQ(google_oauth_start(app).error(),
              "OAuth 콜백 포트 17843 바인드 실패 (이미 로그인 진행 중일 수 있음): Address already in use (os error 98)");
    // The failure comes before any browser is opened.
    EXPECT_TRUE(fakes.calls().empty());
    // The in-progress flag is cleared, so a later start is not refused.
    EXPECT_FALSE(GOOGLE_OAUTH_IN_PROGRESS.load());
}

TEST_F(FixedPort, WhileTheSignInWaitsForTheBrowserOtherCommandsAnswerAndASecondStartIsRefused) {
    ToolFakes fakes({"open"});
    bridge::CommandSequence commands;
    // Commands from the sequence run through `handle_invoke` with the fixture's services.
    commands.start([this](platform::Call call) { return handle_invoke(std::move(call), services); });
    auto sign_in = push(commands, "google_oauth_start");
    const std::string address = opened_address(fakes);
    ASSERT_FALSE(address.empty());

    EXPECT_EQ(push(commands, "google_oauth_status")->wait(),
              R"(ok {"configured":true,"connected":false,"email":null,"clientIdHint":"client…mple"})");
    EXPECT_EQ(push(commands, "google_oauth_start")->wait(),
              "error 이미 Google 로그인이 진행 중입니다. 열린 브라우저 탭에서 완료해 주세요.");

    // The browser comes back with a refusal: the sign-in answers and a new one may start.
    const std::string state = field_of(query_of(address), "state");
    // A refusal with the matching state gets the failure page, and the waiting sign-in rejects.
    EXPECT_EQ(http_exchange(17843, get_request("/?error=access_denied&state=" + state)), kFailureReply);
    EXPECT_EQ(sign_in->wait(), "error Google OAuth error: access_denied");
    // Cleared after the refusal, so a new sign-in may start.
    EXPECT_FALSE(GOOGLE_OAUTH_IN_PROGRESS.load());
}
