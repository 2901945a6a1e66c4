// The local bridge with real sockets on a free port: who may signal a finished load, the replies byte for
// byte, and that a silent client holds nobody up.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "commands/web.h"
#include "commands/web/local_bridge.h"
#include "fakes/raw_client.h"
#include "support/diag.h"

using namespace larkspur;
using namespace std::chrono_literals;

namespace {

// Connected, or the test fails.
struct Client : fakes::RawClient {
    // If the connection fails, the test is marked failed, but the Client object is still built and
    // used.
    explicit Client(uint16_t port) : RawClient(port) { EXPECT_TRUE(connected()); }
};

// kA is the full reply to an accepted completion signal. Its byte count is pinned in the first
// test, so any header change shows up.
const std::string kA =
    "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
    "Access-Control-Allow-Headers: Content-Type\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
    "{\"status\":\"ok\",\"received\":true}\r\n";
// kB is the reply to a permitted preflight request: the same CORS headers as kA, but no content
// type and no body.
const std::string kB =
    "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
    "Access-Control-Allow-Headers: Content-Type\r\nConnection: close\r\n\r\n";
// kC is the reply to everything that is neither a signal nor a refusal, such as a status query,
// another method or unreadable bytes.
const std::string kC =
    "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
    "{\"status\":\"running\"}\r\n";
const std::string kRefused =
    "HTTP/1.1 403 Forbidden\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"status\":\"forbidden\"}\r\n";
// This is the single line printed each time a signal is accepted. No other request prints
// anything.
const std::string kSignalLine = "Received web load completion signal from browser extension.";

class LocalBridge : public ::testing::Test {
protected:
    void SetUp() override {
        // The promise is fulfilled from the bridge's thread once it is listening. SetUp blocks on
        // it, so port is valid before any test body runs. Port 0 lets the operating system choose
        // a free port.
        std::promise<net::LoopbackServer*> listening;
        thread_ = std::thread([&] { run_local_http_bridge(web, 0, [&](net::LoopbackServer& s) { listening.set_value(&s); }); });
        server_ = listening.get_future().get();
        port = server_->port();
    }
    void TearDown() override {
        // The bridge thread runs until the server is stopped, so stop must come before join or the
        // join would wait forever.
        server_->stop();
        thread_.join();
    }
    // Each request gets a fresh connection and reads until the bridge closes it, which is why the
    // replies carry Connection: close.
    std::string ask(const std::string& request) {
        Client c(port);
        c.send(request);
        return c.read_all();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    // lines is a member, so capture starts before SetUp and also catches the listening line that
    // the bridge prints there.
    diag::Capture lines;
    WebLoad web;
    uint16_t port = 0;

private:
    std::thread thread_;
    net::LoopbackServer* server_ = nullptr;
};

}  // namespace

TEST_F(LocalBridge, ListensOnLoopbackAndPrintsTheLine) {
    // Exactly one line is printed, and it names the port the operating system chose.
    EXPECT_EQ(lines.out(), std::vector<std::string>{"Local HTTP bridge listening on http://127.0.0.1:" + std::to_string(port) + "..."});
    EXPECT_EQ(kA.size(), 229u);
    EXPECT_EQ(kB.size(), 164u);
    EXPECT_EQ(kC.size(), 124u);
}

TEST_F(LocalBridge, RepliesAndTheFlagByRequest) {
    const std::string h = "Host: " + host() + "\r\n";
    const std::string local = "Host: localhost:" + std::to_string(port) + "\r\n";
    const struct {
        const char* what;
        std::string request;
        const std::string& reply;
        bool signals;
    } cases[] = {
        {"GET with a query", "GET /complete?x=1 HTTP/1.1\r\n" + h + "\r\n", kA, true},
        {"POST from an extension", "POST /complete HTTP/1.1\r\n" + local + "Origin: chrome-extension://abcdefgh\r\n"
                                   "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}", kA, true},
        {"another extension", "GET /complete HTTP/1.1\r\nhost: LOCALHOST:" + std::to_string(port) +
                              "\r\nOrigin: moz-extension://1234-5678\r\n\r\n", kA, true},
        {"preflight", "OPTIONS /complete HTTP/1.1\r\n" + h + "Origin: chrome-extension://abcdefgh\r\n"
                      "Access-Control-Request-Method: POST\r\n\r\n", kB, false},
        {"status", "GET / HTTP/1.1\r\n" + h + "\r\n", kC, false},
        {"other method", "HEAD /complete HTTP/1.1\r\n" + h + "\r\n", kC, false},
        {"garbage", std::string("\x16\x03\x01 hello\r\n") + h + "\r\n", kC, false},
        {"a web page", "GET /complete HTTP/1.1\r\n" + h + "Origin: https://evil.example\r\n\r\n", kRefused, false},
        {"an opaque page", "POST /complete HTTP/1.1\r\n" + h + "Origin: null\r\nContent-Length: 0\r\n\r\n", kRefused, false},
        {"a web preflight", "OPTIONS /complete HTTP/1.1\r\n" + h + "Origin: http://localhost:8000\r\n\r\n", kRefused, false},
        {"an extension beside a page", "GET /complete HTTP/1.1\r\n" + h + "Origin: chrome-extension://a\r\nOrigin: https://b\r\n\r\n", kRefused, false},
        {"a rebound name", "GET /complete HTTP/1.1\r\nHost: attacker.example:" + std::to_string(port) + "\r\n\r\n", kRefused, false},
        {"no port", "GET /complete HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", kRefused, false},
        {"two hosts", "GET /complete HTTP/1.1\r\n" + h + "Host: evil.example\r\n\r\n", kRefused, false},
        {"no host", "GET /complete HTTP/1.0\r\n\r\n", kRefused, false},
    };
    // The flag and the captured lines are reset before each case, so every case is judged on its
    // own request only.
    for (const auto& c : cases) {
        (void)reset_web_load_status(web);
        lines.clear();
        EXPECT_EQ(ask(c.request), c.reply) << c.what;
        EXPECT_EQ(web.WEB_LOAD_COMPLETE.load(), c.signals) << c.what;
        EXPECT_EQ(lines.out(), c.signals ? std::vector<std::string>{kSignalLine} : std::vector<std::string>{}) << c.what;
    }
}

TEST_F(LocalBridge, AnIdleClientHoldsNobodyUpAndIsDroppedWithoutAReply) {
    // The idle client connects first and sends nothing, so a bridge that served connections one at
    // a time would stall the next request.
    Client idle(port);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ask("GET /complete HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"), kA);
    EXPECT_TRUE(idle.still_open());  // answered while the silent one still waits for its time-out
    EXPECT_TRUE(web.WEB_LOAD_COMPLETE.load());
    // The read returns only when the bridge closes the idle connection. The timing check below
    // allows 100 ms of slack under the 2 s.
    EXPECT_EQ(idle.read_all(), "");  // closed after its 2 s, nothing sent
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms);

    // A request whose sender stopped before the blank line is still read and answered.
    (void)reset_web_load_status(web);
    Client partial(port);
    // The head has no blank line. finish_sending half-closes the connection, and the bridge still
    // treats what it got as a completion signal.
    partial.send("POST /complete HTTP/1.1\r\nHost: " + host() + "\r\n");
    partial.finish_sending();
    EXPECT_EQ(partial.read_all(), kA);
    EXPECT_TRUE(web.WEB_LOAD_COMPLETE.load());
}

TEST(LocalBridgeBind, APortInUseIsReportedAndTheThreadEnds) {
    // Binding port 0 takes a free port and keeps it held for the bridge to collide with.
    auto holder = net::LoopbackServer::bind(0);
    ASSERT_TRUE(holder.ok()) << holder.error();
    const uint16_t taken = (*holder)->port();
    diag::Capture lines;
    bool called = false;
    WebLoad web;
    // The bridge is called on the test's own thread. A failed bind returns without ever calling
    // the listening callback.
    run_local_http_bridge(web, taken, [&](net::LoopbackServer&) { called = true; });  // returns at once
    EXPECT_FALSE(called);
    EXPECT_TRUE(lines.out().empty());
    // Nothing goes to standard output. One line on the error stream carries the operating system's
    // message.
    EXPECT_EQ(lines.err(), std::vector<std::string>{"Failed to bind to local port " + std::to_string(taken) +
                                                    ": Address already in use (os error 98). Chrome extension bridge unavailable."});
}

// A null or empty value gives no line. Without automation, any value is ignored. Values that are
// not digits, are above 65535 or are negative are rejected, while 0 and 3012 are taken.
TEST(LocalBridgePort, MovedOnlyWithAutomationAndToAPortNumber) {
    struct Case {
        bool automation;
        const char* port;
        const char* line;
    } cases[] = {
        {true, nullptr, ""},
        {true, "", ""},
        {false, "4000", "local bridge: LARKSPUR_LOCAL_BRIDGE_PORT ignored: honoured only with --automation"},
        {true, "40x0", "local bridge: LARKSPUR_LOCAL_BRIDGE_PORT ignored: not a port number: 40x0"},
        {true, "65536", "local bridge: LARKSPUR_LOCAL_BRIDGE_PORT ignored: not a port number: 65536"},
        {true, "-1", "local bridge: LARKSPUR_LOCAL_BRIDGE_PORT ignored: not a port number: -1"},
        {true, "0", "local bridge: test override: port 0"},
        {true, "3012", "local bridge: test override: port 3012"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(apply_local_bridge_port_override(c.automation, c.port), c.line) << (c.port ? c.port : "null");
}
