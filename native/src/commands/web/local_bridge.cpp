/*
 * Answers the HTTP requests that the loopback server reads for the extension bridge, and runs that
 * server. local_bridge_reply first drops broken reads. It then refuses any request that is not
 * addressed to this listener by Host or that carries a web page's Origin. Only after that does it
 * look for a completion signal, which sets the shared WebLoad flag that check_web_load_status
 * reads. run_local_http_bridge binds the port, hands each request to that reply and retries after
 * a failed poll. The port comes from g_bridge_port, which apply_local_bridge_port_override may
 * change before the bridge starts.
 */
#include "commands/web/local_bridge.h"

#include <atomic>
#include <charconv>
#include <string_view>

#include "commands/web.h"
#include "platform/sleeper.h"
#include "support/diag.h"
#include "text/unicode.h"

namespace larkspur {

namespace {

constexpr std::string_view kSignalReply =
    "HTTP/1.1 200 OK\r\n"
    "Access-Control-Allow-Origin: *\r\n"
    "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
    "Access-Control-Allow-Headers: Content-Type\r\n"
    "Content-Type: application/json\r\n"
    "Connection: close\r\n"
    "\r\n"
    "{\"status\":\"ok\",\"received\":true}\r\n";

constexpr std::string_view kPreflightReply =
    "HTTP/1.1 200 OK\r\n"
    "Access-Control-Allow-Origin: *\r\n"
    "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
    "Access-Control-Allow-Headers: Content-Type\r\n"
    "Connection: close\r\n"
    "\r\n";

constexpr std::string_view kStatusReply =
    "HTTP/1.1 200 OK\r\n"
    "Access-Control-Allow-Origin: *\r\n"
    "Content-Type: application/json\r\n"
    "Connection: close\r\n"
    "\r\n"
    "{\"status\":\"running\"}\r\n";

// No CORS header: a page that was refused cannot read even this.
constexpr std::string_view kRefusedReply =
    "HTTP/1.1 403 Forbidden\r\n"
    "Content-Type: application/json\r\n"
    "Connection: close\r\n"
    "\r\n"
    "{\"status\":\"forbidden\"}\r\n";

// The extension reads its replies from the first 1024 bytes of the request.
constexpr size_t kMatchedBytes = 1024;

// Exactly one Host, naming this listener: a page reaching us through a rebound DNS name carries its own.
bool addressed_to_us(const net::ServerRequest& r, uint16_t port) {
    const std::string p = ":" + std::to_string(port);
    int hosts = 0;
    bool ours = false;
    for (const auto& [name, value] : r.headers) {
        if (!text::equals_ignore_ascii_case(name, "Host")) continue;
        ++hosts;
        ours = text::equals_ignore_ascii_case(value, "127.0.0.1" + p) || text::equals_ignore_ascii_case(value, "localhost" + p);
    }
    // Two Host headers are refused even when both name this listener.
    return hosts == 1 && ours;
}

// No Origin, or only a browser extension's: web pages (and the opaque "null") may not signal.
bool from_no_web_page(const net::ServerRequest& r) {
    for (const auto& [name, value] : r.headers) {
        if (!text::equals_ignore_ascii_case(name, "Origin")) continue;
        const std::string origin = text::to_ascii_lower(value);
        bool extension = false;
        for (std::string_view scheme : {"chrome-extension://", "moz-extension://", "safari-web-extension://"})
            extension = extension || (origin.size() > scheme.size() && origin.compare(0, scheme.size(), scheme) == 0);
        if (!extension) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> local_bridge_reply(const net::ServerRequest& request, uint16_t port, WebLoad& web) {
    // A client that went silent or broke off gets nothing, as after a failed read.
    if (request.end == net::RequestEnd::timed_out || request.end == net::RequestEnd::broken) return std::nullopt;
    // Refusal comes before the signal test, so a refused request never sets the flag.
    if (!addressed_to_us(request, port) || !from_no_web_page(request)) return std::string(kRefusedReply);
    const std::string_view seen = std::string_view(request.raw).substr(0, kMatchedBytes);
    // This is a plain substring search over the first kMatchedBytes bytes, so "GET /complete?tab=1
    // HTTP/1.1" also counts as a signal.
    if (seen.find("GET /complete") != std::string_view::npos || seen.find("POST /complete") != std::string_view::npos) {
        web.WEB_LOAD_COMPLETE = true;
        diag::out("Received web load completion signal from browser extension.");
        return std::string(kSignalReply);
    }
    // Checked after the signal test, so a request matching neither test ends in the status reply.
    if (seen.find("OPTIONS ") != std::string_view::npos) return std::string(kPreflightReply);
    return std::string(kStatusReply);
}

void run_local_http_bridge(WebLoad& web, uint16_t port, const std::function<void(net::LoopbackServer&)>& on_listening) {
    net::ServerOptions options;
    options.max_body_bytes = 64 * 1024;
    auto server = net::LoopbackServer::bind(port, options);
    if (!server) {
        diag::err("Failed to bind to local port " + std::to_string(port) + ": " + server.error() +
                  ". Chrome extension bridge unavailable.");
        return;
    }
    net::LoopbackServer& s = **server;
    diag::out("Local HTTP bridge listening on http://127.0.0.1:" + std::to_string(s.port()) + "...");
    if (on_listening) on_listening(s);
    // The port actually bound, so with port 0 the Host check names the free port that was chosen,
    // not 0.
    const uint16_t bound = s.port();
    auto handler = [bound, &web](const net::ServerRequest& r) { return local_bridge_reply(r, bound, web); };
    while (true) {
        auto outcome = s.serve(handler);
        // Only a failed poll loops; any other outcome, such as the server being stopped, ends the
        // thread.
        if (outcome.end != net::ServeOutcome::failed) return;
        // The poll itself failed; the bridge goes on after a breath.
        platform::sleep_ms(50);
    }
}

namespace {
std::atomic<uint16_t> g_bridge_port{kLocalBridgePort};
}  // namespace

// Examples with automation on: "3013" moves the bridge to 3013 and "0" asks for a free port, while
// "30x", "-1" and "70000" leave the port as it was and answer the ignored line.
std::string apply_local_bridge_port_override(bool automation, const char* port) {
    if (!port || !*port) return {};
    const std::string name = kLocalBridgePortEnv;
    if (!automation) return "local bridge: " + name + " ignored: honoured only with --automation";
    const std::string_view text(port);
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n > 65535) return "local bridge: " + name + " ignored: not a port number: " + std::string(text);
    g_bridge_port = static_cast<uint16_t>(n);
    return "local bridge: test override: port " + std::to_string(n);
}

// Reads the port once, so an override applied after the bridge starts does not move it.
void run_local_http_bridge(WebLoad& web) { run_local_http_bridge(web, g_bridge_port.load(), {}); }

}  // namespace larkspur
