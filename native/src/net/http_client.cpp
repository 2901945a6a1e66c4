/*
 * Performs blocking HTTP requests through one libcurl easy handle that each client reuses. request
 * first checks the address against the options (https, or loopback http when allowed) and rejects
 * headers that could break a header line. It then resets the handle, sets the protocol, TLS,
 * timeout and redirect options, and runs the transfer. A per-request Transfer record is shared
 * with the header and body callbacks, which collect the final response's headers, enforce the body
 * cap and feed an optional progress sink. Flags those callbacks set are checked before curl's
 * result code, so a cap or sink refusal reports its own message.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "text/unicode.h"

namespace larkspur::net {

namespace {

struct Url {
    std::string scheme, host;
};

// Uses curl's own URL parser, so the check agrees with what curl will fetch. Returns nullopt when
// the text does not parse or lacks a scheme or host. Each string from curl_url_get is copied and
// then released with curl_free, and the unique_ptr frees the handle on every return path.
std::optional<Url> parse_url(std::string_view text) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) return std::nullopt;
    Url out;
    for (auto [part, dest] : {std::pair{CURLUPART_SCHEME, &out.scheme}, std::pair{CURLUPART_HOST, &out.host}}) {
        char* s = nullptr;
        if (curl_url_get(u.get(), part, &s, 0) != CURLUE_OK) return std::nullopt;
        *dest = s;
        curl_free(s);
    }
    return out;
}

bool is_loopback_host(const std::string& host) {
    return host == "127.0.0.1" || host == "[::1]" || text::equals_ignore_ascii_case(host, "localhost");
}

// A name must not contain anything that would end or split the "name: value" line built later, and
// a value must not contain CR, LF or NUL, which could start a new header line. An empty value is
// allowed.
bool header_is_clean(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    for (char c : name)
        if (c == ':' || c == '\r' || c == '\n' || c == '\0' || c == ' ' || c == '\t') return false;
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

// Shared by the two callbacks for one request. too_large and not_kept record why on_body returned
// 0, which makes curl abort with a generic write error; started ensures the progress start call
// happens only once.
struct Transfer {
    CURL* curl = nullptr;
    const HttpProgress* progress = nullptr;
    std::optional<size_t> max_body;
    bool too_large = false;
    bool not_kept = false;
    bool started = false;
    size_t received = 0;
    HttpResponse response;
};

// curl calls this once per header line, status lines included. Each "HTTP/" status line clears the
// list, so after a redirect or an interim 1xx answer only the last response's headers remain. The
// blank terminator and lines with no name before the colon are skipped. Returning anything other
// than the full size would abort the transfer.
size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        t->response.headers.clear();  // a new response begins (a redirect or an interim answer came before)
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        t->response.headers.emplace_back(std::string(line.substr(0, colon)),
                                         std::string(text::trim(line.substr(colon + 1))));
    }
    return size * n;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    // The cap is checked before counting the chunk. Example: with a cap of 1048576, 1048000
    // received and a 1000-byte chunk, 1049000 exceeds the cap, so the chunk is neither kept nor
    // reported to progress.
    if (t->max_body && t->received + len > *t->max_body) {
        t->too_large = true;
        return 0;  // curl ends the transfer
    }
    if (t->progress) {
        if (!t->started) {
            t->started = true;
            curl_off_t length = -1;
            // curl reports -1 when no length was announced, and that is passed on as nullopt.
            curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (t->progress->started)
                t->progress->started(length >= 0 ? std::optional<int64_t>(length) : std::nullopt);
        }
        if (t->progress->chunk) t->progress->chunk(len);
    }
    // Counted even when a sink takes the body, so the cap also applies to streamed downloads.
    t->received += len;
    if (t->progress && t->progress->body) {
        if (t->progress->body(std::string_view(data, len))) return len;
        t->not_kept = true;
        return 0;
    }
    t->response.body.append(data, len);
    return len;
}

// "1 MiB", "64 MiB", or bytes when not a whole number of MiB.
std::string size_text(size_t bytes) {
    // 1u << 20 is 1048576. Example: 67108864 gives "64 MiB", while 1500000 is not a whole multiple
    // and gives "1500000 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

// An address that fails to parse gets the error of whichever branch applies. Plain http passes
// only with allow_loopback_http and a loopback host.
Status check_fetchable_url(std::string_view url, const HttpOptions& options) {
    auto u = parse_url(url);
    if (u && u->scheme == "https") return ok_status();
    if (options.allow_loopback_http) {
        if (u && u->scheme == "http" && is_loopback_host(u->host)) return ok_status();
        return err("only https addresses, or http addresses of this computer, are fetched: " + std::string(url));
    }
    return err("only https addresses are fetched: " + std::string(url));
}

HttpClient::HttpClient(HttpOptions options) : options_(std::move(options)) {
    static std::once_flag once;
    // Global curl setup runs once per process however many clients are built. curl_easy_init may
    // return null; request then reports that it cannot start.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
}

HttpClient::~HttpClient() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

Result<HttpResponse> HttpClient::request(std::string_view method, const std::string& url, const HttpHeaders& headers,
                                         std::string_view body, const HttpProgress* progress) {
    const std::string failed = "request to " + url + " failed: ";
    TRY(check_fetchable_url(url, options_));
    for (const auto& [k, v] : headers)
        if (!header_is_clean(k, v)) return err(failed + "a header name or value holds a line break or is empty");
    if (!curl_) return err(failed + "unable to start an HTTP request");
    CURL* curl = static_cast<CURL*>(curl_);
    // Clears the previous request's options, which would otherwise carry over, while keeping the
    // handle's connection cache.
    curl_easy_reset(curl);  // keeps the open connections

    auto u = parse_url(url);
    const bool loopback = u && is_loopback_host(u->host);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list(nullptr, curl_slist_free_all);
    auto add = [&](const std::string& line) { list.reset(curl_slist_append(list.release(), line.c_str())); };
    for (const auto& [k, v] : headers) add(k + ": " + v);
    // No "Expect: 100-continue" round trip for larger bodies.
    if (!find_header(headers, "Expect")) add("Expect:");

    Transfer t;
    t.curl = curl;
    t.progress = progress;
    t.max_body = options_.max_body_bytes;
    // The buffer lives on this stack frame, so it is detached from the handle right after the
    // transfer.
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Plain http is enabled only for a loopback host and only when allowed; redirects may only go
    // to https whatever the first protocol was.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, options_.allow_loopback_http && loopback ? "http,https" : "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options_.follow_redirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options_.connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options_.total_timeout.count()));
    if (options_.stall_timeout.count() > 0) {
        // Less than a byte a second for that long counts as stalled.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // curl takes whole seconds here, so the stall time is rounded up with a floor of 1: 1500
        // ms becomes 2 s, 200 ms becomes 1 s.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                         long(std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(options_.stall_timeout).count())));
    }
    // Keeps curl from using signals for its timeouts, which matters when requests run on threads
    // other than the main one.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (loopback) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");  // this computer never goes through a proxy
    curl_easy_setopt(curl, CURLOPT_USERAGENT, options_.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get());

    const std::string m(method);
    // POST, PUT and PATCH send a body even when it is empty; any other method sends one only if it
    // is non-empty. Example: DELETE with a body sets POSTFIELDS plus a custom "DELETE" verb, while
    // HEAD never sends one. POSTFIELDS does not copy, which works only because the body outlives
    // curl_easy_perform here; "" replaces a possibly null data pointer.
    const bool sends_body = !body.empty() || m == "POST" || m == "PUT" || m == "PATCH";
    if (m == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (sends_body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
        if (m != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, m.c_str());
    } else if (m != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, m.c_str());
    }

    CURLcode rc = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (t.too_large) return err(failed + "the answer is larger than " + size_text(*options_.max_body_bytes));
    if (t.not_kept) return err(failed + "the answer could not be kept");
    // curl's detailed message in the error buffer is preferred, with the generic text for the code
    // as the fallback.
    if (rc != CURLE_OK) return err(failed + (error[0] ? std::string(error) : curl_easy_strerror(rc)));
    // Read only after a completed transfer; any status, 4xx or 5xx included, is returned as an
    // answer.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.response.status);
    return std::move(t.response);
}

}  // namespace larkspur::net
