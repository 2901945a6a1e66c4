// Browser actions are not built yet: each command answers so.
#include "commands/web.h"

namespace larkspur {

namespace {
Err missing(const char* name) { return err(std::string(name) + ": not available in this build"); }
}  // namespace

Result<std::string> web_extract(platform::App&, const std::string&, const std::string&, const std::string&,
                                const std::string&) { return missing("web_extract"); }
Result<std::string> web_navigate(platform::App&, const std::string&, const std::string&, std::optional<bool>) {
    return missing("web_navigate");
}
Result<std::string> web_click_selector(platform::App&, const std::string&, const std::string&) {
    return missing("web_click_selector");
}
Result<JsonText> list_chrome_profiles(platform::App&) { return missing("list_chrome_profiles"); }
Status reset_web_load_status(platform::App&) { return missing("reset_web_load_status"); }
Result<bool> check_web_load_status(platform::App&) { return missing("check_web_load_status"); }
Result<bool> check_browser_dom_ready(platform::App&, const std::string&) { return missing("check_browser_dom_ready"); }

// The bridge is not built yet, so start-up starts no thread for it.
void run_local_http_bridge() {}

}  // namespace larkspur
