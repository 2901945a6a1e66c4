#pragma once
// The local bridge: a tiny HTTP listener on 127.0.0.1 through which the browser extension reports that a
// page has finished loading.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/loopback_server.h"

namespace larkspur {

constexpr uint16_t kLocalBridgePort = 3012;

// The reply bytes for one request as read (none: close without a reply). Only requests addressed to this
// listener by Host and carrying no web page's Origin are answered as the extension expects; a completion
// signal among them sets WEB_LOAD_COMPLETE.
std::optional<std::string> local_bridge_reply(const net::ServerRequest& request, uint16_t port);

// Binds the port (0: a free one) and serves until the server is stopped, which only tests do:
// on_listening gets the server once the listening line is printed. A bind failure is printed and ends it.
void run_local_http_bridge(uint16_t port, const std::function<void(net::LoopbackServer&)>& on_listening);

}  // namespace larkspur
