// The HTTP client against a stand-in server on loopback: what goes out, what comes back, and what is
// refused before anything goes out.
#include <gtest/gtest.h>

#include "fakes/stand_in_server.h"
#include "net/http_client.h"

using namespace larkspur;
using namespace std::chrono_literals;

namespace {

// The StandInServer listens on plain http over loopback, which default options refuse.
net::HttpOptions loopback() {
    net::HttpOptions o;
    o.allow_loopback_http = true;
    return o;
}

}  // namespace

// The reply headers are found regardless of case. The percent-encoded target reaches the server
// unchanged, and no Expect header is sent. The scripted replies are served in order.
TEST(HttpClient, SendsTheRequestAndReadsTheAnswer) {
    fakes::StandInServer s;
    s.script({201, R"({"updates":1})", {{"Content-Type", "application/json; charset=UTF-8"}, {"X-Trace", "t1"}}});
    s.script({404, R"({"error":{"code":404}})"});
    net::HttpClient client(loopback());

    auto r = client.request("POST", s.url("/v4/spreadsheets/a%21b:append?valueInputOption=USER_ENTERED"),
                            {{"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}},
                            R"({"values":[["a"]]})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->status, 201);
    EXPECT_EQ(r->body, R"({"updates":1})");
    EXPECT_EQ(net::find_header(r->headers, "x-trace"), "t1");
    EXPECT_EQ(net::find_header(r->headers, "content-type"), "application/json; charset=UTF-8");

    // requests() lists what the server received, in arrival order.
    auto rq = s.requests().at(0);
    EXPECT_EQ(rq.method, "POST");
    EXPECT_EQ(rq.target, "/v4/spreadsheets/a%21b:append?valueInputOption=USER_ENTERED");
    EXPECT_EQ(rq.header("Authorization"), "Bearer tok");
    EXPECT_EQ(rq.header("Content-Type"), "application/json");
    EXPECT_EQ(rq.body, R"({"values":[["a"]]})");
    EXPECT_FALSE(rq.header("Expect"));

    // Any status is an answer, on the same client.
    auto missing = client.request("GET", s.url("/nothing"));
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, R"({"error":{"code":404}})");
}

// Bodyless GET and DELETE send no Content-Length, while POST sends one even with an empty body.
TEST(HttpClient, MethodsAndBodies) {
    struct Case {
        std::string method, body;
        bool has_length;
    } cases[] = {
        {"GET", "", false}, {"DELETE", "", false}, {"POST", "", true},
        {"PUT", "{\"a\":1}", true}, {"PATCH", "x=1", true}, {"POST", "code=a&b=c", true},
    };
    fakes::StandInServer s;
    s.respond([](const auto&) { return fakes::StandInReply(200, "ok"); });
    net::HttpClient client(loopback());
    // One recorded request per case, so n indexes the request this case produced.
    size_t n = 0;
    for (const auto& c : cases) {
        auto r = client.request(c.method, s.url("/m"), {}, c.body);
        ASSERT_TRUE(r.ok()) << c.method << ": " << r.error();
        auto rq = s.requests().at(n++);
        EXPECT_EQ(rq.method, c.method);
        EXPECT_EQ(rq.body, c.body) << c.method;
        EXPECT_EQ(bool(rq.header("Content-Length")), c.has_length) << c.method;
    }
    // A form body without a type of its own goes as a form.
    EXPECT_EQ(s.requests().back().header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(HttpClient, OnlyHttpsExceptLoopbackWhenAllowed) {
    struct Case {
        std::string url;
        bool https_only_ok, loopback_ok;
    } cases[] = {
        {"https://oauth2.googleapis.com/token", true, true},
        {"HTTPS://EXAMPLE.ORG/", true, true},
        {"http://127.0.0.1:17843/", false, true},
        {"http://localhost:3012/x", false, true},
        {"http://[::1]:8080/", false, true},
        {"http://example.org/", false, false},
        {"http://127.0.0.1@example.org/", false, false},
        {"http://127.0.0.1.example.org/", false, false},
        {"ftp://127.0.0.1/", false, false},
        {"file:///etc/passwd", false, false},
        {"not a url", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::check_fetchable_url(c.url, {}).ok(), c.https_only_ok) << c.url;
        EXPECT_EQ(net::check_fetchable_url(c.url, loopback()).ok(), c.loopback_ok) << c.url;
    }

    fakes::StandInServer s;
    // Default options refuse the loopback http address before connecting, with the address in the
    // error.
    net::HttpClient strict;
    auto r = strict.request("GET", s.url("/x"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "only https addresses are fetched: " + s.url("/x"));

    // Redirects may not leave https, so a loopback answer cannot send us to plain http.
    net::HttpOptions follow = loopback();
    follow.follow_redirects = true;
    s.script({302, "", {{"Location", s.url("/elsewhere")}}});
    auto redirected = net::HttpClient(follow).request("GET", s.url("/start"));
    EXPECT_FALSE(redirected.ok());
    EXPECT_EQ(s.requests().size(), 1u);

    // A header value with a line break fails before sending, and the request count stays at 1.
    auto injected = net::HttpClient(loopback()).request("GET", s.url("/x"), {{"X-A", "b\r\nX-Injected: 1"}});
    ASSERT_FALSE(injected.ok());
    EXPECT_EQ(injected.error(),
              "request to " + s.url("/x") + " failed: a header name or value holds a line break or is empty");
    EXPECT_EQ(s.requests().size(), 1u);
}

// Port 0 takes any free port. The 300 ms total time-out turns the silent peer into an error that
// begins with "request to <url> failed: ", checked with rfind at position 0, and mentions "timed
// out".
TEST(HttpClient, TimeOutsAndRefusedConnections) {
    // Bound but never served: the connection is taken and nothing ever answers.
    auto silent = net::LoopbackServer::bind(0);
    ASSERT_TRUE(silent.ok());
    net::HttpOptions o = loopback();
    o.total_timeout = 300ms;
    const std::string url = "http://127.0.0.1:" + std::to_string((*silent)->port()) + "/token";
    auto r = net::HttpClient(o).request("POST", url, {}, "a=b");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("request to " + url + " failed: ", 0), 0u) << r.error();
    EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();

    // The port is read before reset destroys the listener. "onnect" matches the connection error
    // in either letter case.
    uint16_t port = (*silent)->port();
    silent->reset();  // nobody listens there now
    auto refused = net::HttpClient(loopback()).request("GET", "http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("onnect"), std::string::npos) << refused.error();
}

// For both replies started runs once, before any chunk, with the announced length or with nullopt
// when only the close ends the body. length starts at -1 so a missing call differs from nullopt.
// The 300000-byte body must arrive in more than one chunk whose sizes add up to it.
TEST(HttpClient, ProgressGivesTheLengthAndEveryChunk) {
    const std::string bundle(300000, 'z');
    fakes::StandInServer s;
    s.script({200, bundle, {{"Content-Type", "application/gzip"}}});
    s.script(fakes::StandInReply::exact("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + bundle));  // length known only at the end

    for (std::optional<int64_t> announced : {std::optional<int64_t>(300000), std::optional<int64_t>()}) {
        int started = 0;
        std::optional<int64_t> length = -1;
        size_t chunks = 0, total = 0;
        net::HttpProgress p;
        p.started = [&](std::optional<int64_t> l) {
            ++started;
            length = l;
        };
        p.chunk = [&](size_t n) {
            EXPECT_EQ(started, 1);
            ++chunks;
            total += n;
        };
        auto r = net::HttpClient(loopback()).request("GET", s.url("/u.tar.gz"), {}, {}, &p);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->body, bundle);
        EXPECT_EQ(started, 1);
        EXPECT_EQ(length, announced);
        EXPECT_EQ(total, bundle.size());
        EXPECT_GT(chunks, 1u);
    }
}
