// The loopback HTTP server with real sockets: what it reads, what it sends, and that no client can hold
// it up.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "fakes/raw_client.h"
#include "fakes/stand_in_server.h"
#include "net/loopback_server.h"

using namespace larkspur;
using namespace std::chrono_literals;
using fakes::RawClient;
using net::RequestEnd;

namespace {

// These are the bridge's status-reply bytes, scripted here to show the server passes them on
// unchanged.
const std::string kBridgeReply =
    "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
    "{\"status\":\"running\"}\r\n";

}  // namespace

TEST(LoopbackServer, BindsAnEphemeralPortAndRefusesOneInUse) {
    auto a = net::LoopbackServer::bind(0);
    ASSERT_TRUE(a.ok()) << a.error();
    // Binding port 0 gives back the real port that the operating system chose, never 0.
    ASSERT_NE((*a)->port(), 0);
    auto b = net::LoopbackServer::bind((*a)->port());
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error(), "Address already in use (os error 98)");
    // The connection succeeds because the listening socket queues it, even though nothing is
    // accepting yet.
    EXPECT_TRUE(RawClient((*a)->port()).connected());  // queued even before serve() runs
}

TEST(LoopbackServer, SendsExactlyTheHandlersBytes) {
    // http_reply writes the status line, each header with CRLF, a blank line and then the body. It
    // adds no header of its own, not even Content-Length.
    EXPECT_EQ(net::http_reply(204, "No Content", {{"Connection", "close"}}),
              "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(net::http_reply(200, "OK", {{"Content-Type", "text/plain"}}, "hi"),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nhi");

    fakes::StandInServer s;
    // Scripted replies are used in order, one per connection.
    s.script(fakes::StandInReply::exact(kBridgeReply));
    // This reply is 4 MiB (4<<20 = 4194304 bytes), so it can only arrive whole if every partial
    // write is continued.
    s.script(fakes::StandInReply::exact(std::string(4 << 20, 'x')));  // far more than a socket buffer
    RawClient c1(s.port());
    c1.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(c1.read_all(), kBridgeReply);
    RawClient c2(s.port());
    c2.send("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(c2.read_all(), std::string(4 << 20, 'x'));
}

// Each case sends its pieces, half-closes when close_after is set, and then checks how the request
// ended and what was parsed.
TEST(LoopbackServer, ReadsRequestsAsTheyArrive) {
    struct Case {
        std::vector<std::string> pieces;
        bool close_after = false;
        RequestEnd end;
        std::string method, target, body;
        net::HttpHeaders headers;
    } cases[] = {
        {{"GET /cb?code=a%2Fb+c&state=x HTTP/1.1\r\nHost: 127.0.0.1:17843\r\nX-Empty:\r\nOrigin:  chrome-extension://abc \r\n\r\n"},
         false, RequestEnd::complete, "GET", "/cb?code=a%2Fb+c&state=x", "",
         {{"Host", "127.0.0.1:17843"}, {"X-Empty", ""}, {"Origin", "chrome-extension://abc"}}},
        {{"POST /complete HTTP/1.1\r\nContent-Length: 11\r\n", "\r\nhello", " world"},
         false, RequestEnd::complete, "POST", "/complete", "hello world", {{"Content-Length", "11"}}},
        {{"GET / HTTP/1.0\nHost: a\n\n"}, false, RequestEnd::complete, "GET", "/", "", {{"Host", "a"}}},
        {{"GET /complete HTTP/1.1\r\nHos"}, true, RequestEnd::closed, "GET", "/complete", "", {}},
        {{}, true, RequestEnd::closed, "", "", "", {}},
        {{"POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n"}, false, RequestEnd::malformed, "POST", "/", "",
         {{"Content-Length", "1x"}}},
        {{"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"}, false, RequestEnd::malformed, "POST", "/", "",
         {{"Transfer-Encoding", "chunked"}}},
    };
    fakes::StandInServer s;
    size_t n = 0;
    for (const auto& c : cases) {
        RawClient client(s.port());
        std::string sent;
        for (const auto& p : c.pieces) {
            client.send(p);
            sent += p;
        }
        if (c.close_after) client.finish_sending();
        // wait_for blocks until n requests have been recorded. The server's record is therefore
        // complete before it is read.
        ASSERT_TRUE(s.wait_for(++n)) << sent;
        auto r = s.requests().back();
        EXPECT_EQ(int(r.end), int(c.end)) << sent;
        EXPECT_EQ(r.method, c.method) << sent;
        EXPECT_EQ(r.target, c.target) << sent;
        EXPECT_EQ(r.body, c.body) << sent;
        EXPECT_EQ(r.headers, c.headers) << sent;
        // raw holds exactly the bytes the client sent, whatever else the parse made of them.
        EXPECT_EQ(r.raw, sent);
        EXPECT_NE(client.read_all().find("404"), std::string::npos) << sent;  // answered all the same
    }
    // The header lookup ignores case: "origin" finds the header stored as "Origin".
    EXPECT_EQ(s.requests()[0].header("origin"), "chrome-extension://abc");
}

TEST(LoopbackServer, OversizeRequestsAreCutAndStillAnswered) {
    net::ServerOptions o;
    // With these limits, a head over 1024 bytes ends as too_large, with raw cut to exactly 1024
    // bytes. The request line is still parsed, so the target is known.
    o.max_head_bytes = 1024;
    o.max_body_bytes = 1000;
    fakes::StandInServer s(o);
    s.script(fakes::StandInReply::exact("HTTP/1.1 431 Too Large\r\n\r\n"));
    s.script(fakes::StandInReply::exact("HTTP/1.1 413 Too Large\r\n\r\n"));

    RawClient big_head(s.port());
    big_head.send("GET /complete HTTP/1.1\r\nX-Pad: " + std::string(2000, 'p') + "\r\n\r\n");
    EXPECT_EQ(big_head.read_all(), "HTTP/1.1 431 Too Large\r\n\r\n");
    // The client goes on sending a body it announced; the reply must not be lost to a reset.
    RawClient big_body(s.port());
    // A declared body of 500000 bytes is over the 1000-byte limit. The request ends as too_large
    // with an empty body, and the reply must still arrive while the client keeps sending 50 KB
    // more.
    big_body.send("POST /x HTTP/1.1\r\nContent-Length: 500000\r\n\r\n");
    for (int i = 0; i < 50; ++i) big_body.send(std::string(1000, 'b'));
    EXPECT_EQ(big_body.read_all(), "HTTP/1.1 413 Too Large\r\n\r\n");

    auto r = s.requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(int(r[0].end), int(RequestEnd::too_large));
    EXPECT_EQ(r[0].raw.size(), 1024u);
    EXPECT_EQ(r[0].target, "/complete");
    EXPECT_EQ(int(r[1].end), int(RequestEnd::too_large));
    EXPECT_EQ(r[1].body, "");
}

TEST(LoopbackServer, AnIdleClientHoldsUpNobody) {
    net::ServerOptions o;
    o.read_timeout = 3s;
    fakes::StandInServer s(o);
    // Only complete requests get a 200 reply. Every other ending gets no reply, so the idle
    // client's connection is simply closed.
    s.respond([](const net::ServerRequest& r) {
        return r.end == RequestEnd::complete ? fakes::StandInReply(200, "{}") : fakes::StandInReply::none();
    });
    RawClient idle(s.port());
    ASSERT_TRUE(idle.connected());

    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    // Twenty clients run at once while the idle connection is open. If any of them waited on the
    // idle one, the count would fall short of 20.
    for (int i = 0; i < 20; ++i)
        clients.emplace_back([&] {
            RawClient c(s.port());
            c.send("GET /complete HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            if (c.read_all().rfind("HTTP/1.1 200 OK\r\n", 0) == 0) ++answered;
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(answered.load(), 20);

    // The idle one is let go after its time-out, without a reply, and only after everyone else.
    EXPECT_EQ(idle.read_all(), "");
    auto r = s.requests();
    // There are twenty answered requests and one record for the idle client. Its record is last,
    // ended as timed_out, with no bytes read.
    ASSERT_EQ(r.size(), 21u);
    EXPECT_EQ(int(r.back().end), int(RequestEnd::timed_out));
    EXPECT_EQ(r.back().raw, "");
}

TEST(LoopbackServer, StopsForTheHandlerAndAtTheDeadline) {
    auto s = net::LoopbackServer::bind(0);
    ASSERT_TRUE(s.ok());
    auto& server = **s;
    std::optional<net::ServeOutcome> outcome;
    std::thread t([&] {
        // The handler calls stop itself on "/done". The reply it returns is still sent before
        // serve comes back.
        outcome = server.serve([&](const net::ServerRequest& r) -> std::optional<std::string> {
            if (r.target != "/done") return net::http_reply(204, "No Content");
            server.stop();
            return net::http_reply(200, "OK", {{"Connection", "close"}}, std::string(1 << 20, 'k'));
        });
    });
    RawClient stray(server.port());
    stray.send("GET /favicon.ico HTTP/1.1\r\n\r\n");
    EXPECT_EQ(stray.read_all(), "HTTP/1.1 204 No Content\r\n\r\n");
    RawClient done(server.port());
    done.send("GET /done HTTP/1.1\r\n\r\n");
    // The 38 extra bytes are the head: "HTTP/1.1 200 OK\r\n" is 17, "Connection: close\r\n" is 19,
    // and the blank line is 2.
    EXPECT_EQ(done.read_all().size(), (1u << 20) + 38);  // the reply given before stopping is sent whole
    t.join();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->end, net::ServeOutcome::stopped);
    // Serving again on a stopped server comes back as stopped right away, without waiting for a
    // client.
    EXPECT_EQ(server.serve([](const auto&) { return std::nullopt; }).end, net::ServeOutcome::stopped);

    auto s2 = net::LoopbackServer::bind(0);
    ASSERT_TRUE(s2.ok());
    RawClient waiting(s2->get()->port());  // connected, sends nothing
    // The 300 ms deadline ends the serve while the silent client is still connected, and the
    // outcome says deadline rather than stopped.
    auto end = (*s2)->serve([](const auto&) { return net::http_reply(200, "OK"); }, 300ms);
    EXPECT_EQ(end.end, net::ServeOutcome::deadline);
    EXPECT_EQ(waiting.read_all(), "");  // dropped, not answered
}

TEST(LoopbackServer, AHeadCutShortIsAnsweredAsSoonAsItsConnectionCloses) {
    // As the sign-in listens: a 10 s read limit. Each request is over well inside the 5 s the serve is
    // given, so none of them may wait for that limit.
    net::ServerOptions o;
    // The read limit is longer than the 5 s serve deadline, so the outcome is stopped only if
    // every cut request is answered when its connection closes, not when the limit runs out.
    o.read_timeout = 10s;
    auto bound = net::LoopbackServer::bind(0, o);
    ASSERT_TRUE(bound.ok());
    auto& server = **bound;
    const std::string cut[] = {
        "GET /?state=s&code=c HTTP/1.1",                          // the request line unfinished
        "GET /?state=s&code=c HTTP/1.1\r\nHost: 127.0.0.1\r\n",  // no blank line
        "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc",       // the body short
    };
    // Each cut head is sent twice, once on a half-closed connection and once on a fully closed
    // one, so six requests are expected.
    const size_t expected = std::size(cut) * 2;
    std::vector<net::ServerRequest> seen;
    std::optional<net::ServeOutcome> outcome;
    std::thread t([&] {
        outcome = server.serve(
            [&](const net::ServerRequest& r) -> std::optional<std::string> {
                seen.push_back(r);
                // Stopping at the sixth request makes serve return stopped. If any request were
                // missed, serve would run to its deadline instead.
                if (seen.size() == expected) server.stop();
                return net::http_reply(204, "No Content");
            },
            5s);
    });
    for (const auto& head : cut) {
        RawClient half(server.port());  // stops sending and waits for the answer
        half.send(head);
        half.finish_sending();
        EXPECT_EQ(half.read_all(), "HTTP/1.1 204 No Content\r\n\r\n") << head;
        // The temporary client sends the head and is destroyed at the end of the statement,
        // closing the connection without reading any reply.
        RawClient(server.port()).send(head);  // closes altogether
    }
    t.join();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->end, net::ServeOutcome::stopped);
    // These are multisets because each head is expected twice, and the two connections may be
    // handled in either order.
    std::multiset<std::string> raws, sent;
    for (const auto& r : seen) {
        EXPECT_EQ(int(r.end), int(RequestEnd::closed)) << r.raw;
        raws.insert(r.raw);
    }
    for (const auto& head : cut) sent.insert({head, head});
    EXPECT_EQ(raws, sent);
}
