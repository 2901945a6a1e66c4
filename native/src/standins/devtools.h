#pragma once
// A Chromium-family browser (Google Chrome, Chromium) through its DevTools protocol. The browser is found
// through the DevToolsActivePort file it writes into its profile folder when started with
// --remote-debugging-port.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "standins/websocket.h"
#include "support/result.h"

namespace larkspur::standins {

// What a browser that does not expose the protocol is told.
inline constexpr std::string_view kNoDevToolsText =
    "Google Chrome cannot be reached: no Chrome or Chromium with remote debugging is running. Start the browser "
    "with --remote-debugging-port=0 and a profile folder of its own (--user-data-dir=FOLDER); it then writes the "
    "DevToolsActivePort file that is looked for in its profile folder.";

struct PageTarget {
    std::string id;
    std::string url;
    std::string title;  // HTML-escaped, as the tab list writes it
};

// One DevTools connection: a command and its answer at a time.
class DevToolsSession {
public:
    explicit DevToolsSession(WebSocket ws) : ws_(std::move(ws)) {}
    // The command's result object, or the protocol's error message.
    Result<json::Value> call(std::string_view method, json::Value params);

private:
    WebSocket ws_;
    int64_t next_id_ = 1;
};

class Browser {
public:
    // The first browser whose DevToolsActivePort answers: the usual profile folders of Chrome and
    // Chromium, then the --user-data-dir of every browser that runs as this user with a window on this
    // display or this home.
    static Result<Browser> find();

    // The tabs, the most recently active first.
    Result<std::vector<PageTarget>> pages();
    Result<DevToolsSession> browser_session();
    Result<DevToolsSession> page_session(const PageTarget& page);

private:
    Browser(uint16_t port, std::string path) : port_(port), browser_path_(std::move(path)) {}
    uint16_t port_;
    std::string browser_path_;
};

// The profile folders where a browser's DevToolsActivePort is looked for, in that order.
std::vector<std::string> profile_folders();

}  // namespace larkspur::standins
