#pragma once
// Browser page actions and the local bridge for the browser extension.
#include <atomic>
#include <optional>
#include <string>

#include "commands/answer.h"
#include "platform/app.h"
#include "support/result.h"

namespace larkspur {

Result<std::string> web_extract(platform::App& app, const std::string& browser, const std::string& kind,
                                const std::string& selector, const std::string& output);
Result<std::string> web_navigate(platform::App& app, const std::string& browser, const std::string& url,
                                 std::optional<bool> new_tab);
Result<std::string> web_click_selector(platform::App& app, const std::string& browser, const std::string& script);
Result<JsonText> list_chrome_profiles(platform::App& app);
// The page-load flag: set when the extension signals a finished load (through the local bridge), cleared
// by reset_web_load_status. The set-up owns one for the bridge's thread and the commands.
struct WebLoad {
    std::atomic<bool> WEB_LOAD_COMPLETE{false};
};
Status reset_web_load_status(WebLoad& web);
Result<bool> check_web_load_status(const WebLoad& web);
Result<bool> check_browser_dom_ready(platform::App& app, const std::string& browser_name);

// Thread body started once at start-up: the local bridge on 127.0.0.1:3012 (commands/web/local_bridge.h).
void run_local_http_bridge(WebLoad& web);

}  // namespace larkspur
