#pragma once
// The local bridge: a tiny HTTP listener on 127.0.0.1 through which the browser extension reports that a
// page has finished loading.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/loopback_server.h"

namespace larkspur {

struct WebLoad;

constexpr uint16_t kLocalBridgePort = 3012;
inline constexpr const char* kLocalBridgePortEnv = "LARKSPUR_LOCAL_BRIDGE_PORT";

// Moves the bridge to another port ("0": a free one, named by the listening line) so that a whole-app test
// owns its port; honoured only with --automation. Answers the line to print at start-up, empty when
// nothing was asked.
std::string apply_local_bridge_port_override(bool automation, const char* port);

// The reply bytes for one request as read (none: close without a reply). Only requests addressed to this
// listener by Host and carrying no web page's Origin are answered as the extension expects; a completion
// signal among them sets the page-load flag.
std::optional<std::string> local_bridge_reply(const net::ServerRequest& request, uint16_t port, WebLoad& web);

// Binds the port (0: a free one) and serves until the server is stopped, which only tests do:
// on_listening gets the server once the listening line is printed. A bind failure is printed and ends it.
void run_local_http_bridge(WebLoad& web, uint16_t port, const std::function<void(net::LoopbackServer&)>& on_listening);

}  // namespace larkspur
