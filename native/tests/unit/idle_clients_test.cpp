// Both loopback listeners, the local bridge and the sign-in redirect, under a crowd of local clients that
// connect and send nothing: a good request is answered before any idle one's read time-out has passed,
// and the oldest idle ones are let go to make room.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "commands/google/sign_in.h"
#include "commands/web.h"
#include "commands/web/local_bridge.h"
#include "fakes/raw_client.h"
#include "google_fixture.h"
#include "support/diag.h"

using namespace larkspur;
using namespace larkspur::testing;
using ::fakes::RawClient;

namespace {

constexpr int kIdle = 300;  // far past the listeners' connection limit

std::vector<std::unique_ptr<RawClient>> idle_crowd(uint16_t port) {
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < kIdle; ++i) {
        crowd.push_back(std::make_unique<RawClient>(port));
        EXPECT_TRUE(crowd.back()->connected());
    }
    return crowd;
}

class IdleSignIn : public GoogleTest {};

}  // namespace

TEST(IdleBridge, AGoodRequestIsAnsweredPastAnIdleCrowd) {
    WebLoad web;
    diag::Capture quiet;
    std::promise<net::LoopbackServer*> listening;
    std::thread bridge([&] { run_local_http_bridge(web, 0, [&](net::LoopbackServer& s) { listening.set_value(&s); }); });
    net::LoopbackServer* server = listening.get_future().get();
    const uint16_t port = server->port();

    const auto start = std::chrono::steady_clock::now();
    auto crowd = idle_crowd(port);
    EXPECT_EQ(http_exchange(port, "GET /complete HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n")
                  .rfind("HTTP/1.1 200 OK\r\n", 0),
              0u);
    // Waiting on the crowd's 2 s read time-outs would take a round for every 64 of them (over 8 s); the
    // bound leaves room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    EXPECT_TRUE(web.WEB_LOAD_COMPLETE.load());
    EXPECT_TRUE(crowd.back()->still_open());
    EXPECT_EQ(crowd.front()->read_all(), "");  // the oldest made way, without a reply

    server->stop();
    bridge.join();
}

TEST_F(IdleSignIn, TheRedirectIsTakenPastAnIdleCrowd) {
    configure("client-1234567890.apps.example");
    google.script(::fakes::StandInReply{200, R"({"access_token":"ya29.crowd","refresh_token":"1//c","expires_in":3600})"});
    google.script(::fakes::StandInReply{200, R"({"email":"lee@example.com"})"});
    diag::Capture quiet;

    std::future<std::vector<std::string>> browser;
    google::SignInOptions options;
    options.port = 0;
    options.wait = std::chrono::seconds(60);
    options.open_browser = [&](const std::string& url) -> Status {
        auto q = query_of(url);
        const std::string state = field_of(q, "state");
        const uint16_t port = port_of_redirect(field_of(q, "redirect_uri"));
        browser = std::async(std::launch::async, [=] {
            const auto start = std::chrono::steady_clock::now();
            auto crowd = idle_crowd(port);
            std::vector<std::string> seen;
            seen.push_back(http_exchange(port, get_request("/favicon.ico")));
            // Before even the first idle one's 10 s read time-out could have made room.
            seen.push_back(std::chrono::steady_clock::now() - start < std::chrono::seconds(10) ? "in time" : "late");
            seen.push_back(http_exchange(port, get_request("/?state=" + state + "&code=c0de")));
            return seen;
        });
        return ok_status();
    };
    auto got = google::google_oauth_start_json(app, options);
    ASSERT_TRUE(browser.valid());
    EXPECT_EQ(browser.get(), (std::vector<std::string>{std::string(google::kNoContentReply), "in time",
                                                       std::string(google::kSuccessReply)}));
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(secrets->items().at("access_token"), "ya29.crowd");
}
