#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the browser extension's bridge, the sign-in redirect and
// tests' stand-in servers. One request per connection: read with a size limit and a time-out, handed to
// the handler, answered with exactly the bytes the handler gives, then closed. Connections are served side
// by side as they become ready, each with its own deadline; at the connection limit the oldest idle one is
// dropped for a new one, so no number of idle or slow clients holds up a good request. The handler runs
// for one request at a time, on the thread that calls serve().
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_headers.h"
#include "support/result.h"

namespace larkspur::net {

// Why reading stopped.
enum class RequestEnd {
    complete,   // the headers ended and the Content-Length body arrived
    too_large,  // the request line and headers passed max_head_bytes, or the body max_body_bytes
    malformed,  // a Content-Length that is not a number, or a Transfer-Encoding (not supported)
    closed,     // the client closed its side before the request was whole (perhaps sending nothing)
    broken,     // reading failed (the connection was reset)
    timed_out,  // read_timeout passed before the request was whole
};

struct ServerRequest {
    RequestEnd end = RequestEnd::complete;
    std::string raw;  // the bytes read: head and body, or at most max_head_bytes while the head had not ended
    // Parsed from raw as far as it goes: the request line once it has ended, each header line that ended.
    std::string method;
    std::string target;  // as sent, still escaped: "/cb?code=a%2Fb&state=x"
    std::string version;
    HttpHeaders headers;  // values without surrounding blanks
    std::string body;     // only when complete

    std::optional<std::string> header(std::string_view name) const { return find_header(headers, name); }
};

struct ServerOptions {
    size_t max_head_bytes = 8192;
    size_t max_body_bytes = 1 << 20;
    std::chrono::milliseconds read_timeout{2000};   // from accept to the whole request
    std::chrono::milliseconds write_timeout{2000};  // for the reply
    // Served at once; a newer one beyond it takes the place of the oldest still being read (or drained),
    // and only when every one is being answered do more wait in the listen queue.
    size_t max_connections = 64;
    // An accept failure for lack of resources (descriptors, memory) ends serve() instead of being retried.
    bool stop_on_accept_error = false;
};

// Called once per accepted connection, whatever its RequestEnd, except one dropped to make room for a
// newer one: the exact reply bytes, or none to close without a reply.
using ServerHandler = std::function<std::optional<std::string>(const ServerRequest&)>;

struct ServeOutcome {
    enum { stopped, deadline, failed } end;
    std::string error;  // for failed: the accept error's text
};

class LoopbackServer {
public:
    // Binds 127.0.0.1:port (0: an ephemeral port, see port()). The error is the system's text, as
    // "Address already in use (os error 98)". A port in use by another listener is never shared.
    static Result<std::unique_ptr<LoopbackServer>> bind(uint16_t port, ServerOptions options = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return port_; }

    // Serves until stop() or until the wait is over. Replies already given are still sent before it returns;
    // requests still being read are dropped. Its deadlines are the steady clock's, never the installed one:
    // they bound waits on real sockets, which a test's fake clock must not hold open.
    ServeOutcome serve(const ServerHandler& handler, std::optional<std::chrono::milliseconds> wait = std::nullopt);

    // From any thread, the handler included. For good: a later serve() returns at once.
    void stop();

private:
    LoopbackServer(int listen_fd, int wake_fd, uint16_t port, ServerOptions options);

    int listen_fd_;
    int wake_fd_;
    uint16_t port_;
    ServerOptions options_;
    std::atomic<bool> stopping_{false};
};

// "HTTP/1.1 <status> <reason>\r\n", each "<name>: <value>\r\n", "\r\n", then the body. Nothing is added:
// a caller that wants Content-Length or Connection says so.
std::string http_reply(int status, std::string_view reason, const HttpHeaders& headers = {},
                       std::string_view body = {});

}  // namespace larkspur::net
