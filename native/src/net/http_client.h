#pragma once
// A blocking HTTP client (libcurl, TLS with certificate and host verification). One client serves one
// sequence of requests on one thread and keeps its connections open between them; it is not shared
// between threads.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_headers.h"
#include "support/result.h"

namespace larkspur::net {

struct HttpResponse {
    long status = 0;
    HttpHeaders headers;  // of the final response (after redirects)
    std::string body;
};

struct HttpOptions {
    std::chrono::milliseconds connect_timeout{10'000};
    // The whole exchange, connection included; zero waits as long as it takes.
    std::chrono::milliseconds total_timeout{60'000};
    // Ends a transfer that has received nothing for this long, however long it has taken so far; zero:
    // no such limit.
    std::chrono::milliseconds stall_timeout{0};
    // The most of a body that is kept; a longer answer fails ("the answer is larger than 1 MiB").
    std::optional<size_t> max_body_bytes;
    bool follow_redirects = false;  // at most 10, and only to https
    // Plain http only to 127.0.0.1, localhost or [::1] (stand-in servers); https anywhere otherwise.
    bool allow_loopback_http = false;
    std::string user_agent = "larkspur-automation";
};

// For downloads: started once, before the first chunk of the body, with the announced length if any;
// then every chunk as it arrives. All run on the requesting thread.
struct HttpProgress {
    std::function<void(std::optional<int64_t> content_length)> started;
    std::function<void(size_t bytes)> chunk;
    // When set, the body goes here piece by piece instead of into the answer, so that a large one is never
    // held whole; false ends the transfer ("the answer could not be kept").
    std::function<bool(std::string_view bytes)> body;
};

class HttpClient {
public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Any status is an answer; the error text is for what kept an answer from arriving (an address
    // not allowed, no connection, TLS, a time-out): "request to <url> failed: <reason>".
    Result<HttpResponse> request(std::string_view method, const std::string& url, const HttpHeaders& headers = {},
                                 std::string_view body = {}, const HttpProgress* progress = nullptr);

    const HttpOptions& options() const { return options_; }

private:
    HttpOptions options_;
    void* curl_ = nullptr;
};

// Whether the address may be fetched under these options (https, or loopback http when allowed).
Status check_fetchable_url(std::string_view url, const HttpOptions& options);

}  // namespace larkspur::net
