#pragma once
// A stand-in for a remote HTTP service on 127.0.0.1 (an ephemeral port), served on a thread of its own:
// replies come from a scripted queue (or a responder once the queue is empty), and every request is
// recorded as it arrived (target still escaped).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/loopback_server.h"

namespace fakes {

struct StandInReply {
    int status = 200;
    std::string body;
    larkspur::net::HttpHeaders headers;
    std::optional<std::string> raw;  // exact bytes instead of the above
    bool drop = false;               // close without a reply

    StandInReply(int status = 200, std::string body = {},
                 larkspur::net::HttpHeaders headers = {{"Content-Type", "application/json"}})
        : status(status), body(std::move(body)), headers(std::move(headers)) {}
    static StandInReply exact(std::string bytes) {
        StandInReply r;
        r.raw = std::move(bytes);
        return r;
    }
    static StandInReply none() {
        StandInReply r;
        r.drop = true;
        return r;
    }
};

class StandInServer {
public:
    using Responder = std::function<StandInReply(const larkspur::net::ServerRequest&)>;

    explicit StandInServer(larkspur::net::ServerOptions options = {}) {
        auto s = larkspur::net::LoopbackServer::bind(0, options);
        if (!s) throw std::runtime_error("stand-in server: " + s.error());
        server_ = std::move(*s);
        thread_ = std::thread([this] { (void)server_->serve([this](const auto& r) { return answer(r); }); });
    }
    ~StandInServer() {
        server_->stop();
        thread_.join();
    }

    uint16_t port() const { return server_->port(); }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port()) + path;
    }

    // Replies in order, one per request.
    void script(StandInReply r) {
        std::lock_guard lock(mu_);
        queue_.push_back(std::move(r));
    }
    // Answers what the queue does not (404 "{}" when there is none).
    void respond(Responder f) {
        std::lock_guard lock(mu_);
        responder_ = std::move(f);
    }

    std::vector<larkspur::net::ServerRequest> requests() const {
        std::lock_guard lock(mu_);
        return requests_;
    }
    // Waits until n requests have arrived; false after the time-out.
    bool wait_for(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
    }

    // Content-Length and Connection: close are added.
    static std::string encode(const StandInReply& r) {
        if (r.raw) return *r.raw;
        auto headers = r.headers;
        headers.emplace_back("Content-Length", std::to_string(r.body.size()));
        headers.emplace_back("Connection", "close");
        return larkspur::net::http_reply(r.status, reason(r.status), headers, r.body);
    }

private:
    static const char* reason(int status) {
        switch (status) {
            case 200: return "OK";
            case 201: return "Created";
            case 204: return "No Content";
            case 400: return "Bad Request";
            case 401: return "Unauthorized";
            case 403: return "Forbidden";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default: return "Status";
        }
    }

    std::optional<std::string> answer(const larkspur::net::ServerRequest& r) {
        StandInReply reply;
        {
            std::lock_guard lock(mu_);
            requests_.push_back(r);
            cv_.notify_all();
            if (!queue_.empty()) {
                reply = std::move(queue_.front());
                queue_.pop_front();
            } else if (responder_) {
                reply = responder_(r);
            } else {
                reply = StandInReply{404, "{}"};
            }
        }
        if (reply.drop) return std::nullopt;
        return encode(reply);
    }

    std::unique_ptr<larkspur::net::LoopbackServer> server_;
    std::thread thread_;
    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::deque<StandInReply> queue_;
    Responder responder_;
    std::vector<larkspur::net::ServerRequest> requests_;
};

}  // namespace fakes
