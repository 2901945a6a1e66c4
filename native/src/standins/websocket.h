#pragma once
// The browser's DevTools endpoint on the loopback interface: a plain GET for its lists, and a WebSocket
// client (RFC 6455) for its sessions: text messages only, pings answered, nothing compressed.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace larkspur::standins {

struct HttpAnswer {
    int status = 0;
    std::string body;
};

// GET path from 127.0.0.1:port with the connection closed after it; the time limit covers it all. Any
// status is an answer; the error ("request to <url> failed: <reason>") is for what kept one from arriving.
Result<HttpAnswer> loopback_get(uint16_t port, const std::string& path, std::chrono::milliseconds limit);

class WebSocket {
public:
    // Connects to 127.0.0.1:port and upgrades the request for path; the time limit covers both.
    static Result<WebSocket> connect(uint16_t port, const std::string& path, std::chrono::milliseconds limit);
    WebSocket(WebSocket&& o) noexcept : fd_(o.fd_), buffer_(std::move(o.buffer_)) { o.fd_ = -1; }
    WebSocket& operator=(WebSocket&&) = delete;
    ~WebSocket();

    Status send_text(std::string_view message);
    // The next whole text message; waits as long as it takes.
    Result<std::string> receive_text();

private:
    explicit WebSocket(int fd) : fd_(fd) {}
    Status send_frame(uint8_t opcode, std::string_view payload);
    // Exactly n more bytes after what the buffer holds (none: the connection ended).
    Status fill(size_t n, std::optional<std::chrono::steady_clock::time_point> until);

    int fd_ = -1;
    std::string buffer_;
};

}  // namespace larkspur::standins
