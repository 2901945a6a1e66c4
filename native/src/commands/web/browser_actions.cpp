// The browser commands: open an address, read the front page, run a page script, the readyState check and
// the page-load flag of the bridge.
#include "runners/osascript.h"
#include "runners/runners.h"
#include "commands/web.h"
#include "scripts/page.h"
#include "support/diag.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur {

namespace {

constexpr const char* kExtractTitle = "웹 정보 추출";
constexpr size_t kNotificationScalars = 120;

// The scheme the browser will see: it drops surrounding controls and blanks, and tabs and line breaks
// anywhere, before reading the scheme.
bool is_javascript_url(const std::string& url) {
    std::string cleaned;
    for (char c : url)
        if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    size_t from = 0;
    while (from < cleaned.size() && static_cast<unsigned char>(cleaned[from]) <= 0x20) ++from;
    return text::to_ascii_lower(cleaned.substr(from, 11)) == "javascript:";
}

std::string first_scalars(const std::string& s, size_t n) {
    size_t i = 0;
    for (size_t count = 0; count < n && i < s.size(); ++count) text::next_code_point(s, i);
    return s.substr(0, i);
}

}  // namespace

Result<std::string> web_navigate(platform::App&, const std::string& browser, const std::string& url,
                                 std::optional<bool> new_tab) {
    // A url filled in from page data must not run script inside whatever site the tab shows.
    if (is_javascript_url(url)) return err("javascript: URL은 열 수 없습니다.");
    return run_applescript(web::navigate_script(web::choose_browser(browser), url, new_tab.value_or(false)));
}

Result<std::string> web_extract(platform::App&, const std::string& browser, const std::string& kind,
                                const std::string& selector, const std::string& output) {
    auto run = run_applescript(web::wrap_page_script(web::choose_browser(browser), web::extract_page_script(kind, selector)));
    if (!run) return run;
    std::string result(text::trim(*run));
    if (output == "notification") {
        (void)display_notification(kExtractTitle, first_scalars(result, kNotificationScalars));
    } else if (output == "clipboard") {
        (void)run_applescript(web::clipboard_script(result));
    }
    return result;
}

Result<std::string> web_click_selector(platform::App&, const std::string& browser, const std::string& script) {
    return run_applescript(web::wrap_page_script(web::choose_browser(browser), script));
}

Result<bool> check_browser_dom_ready(platform::App&, const std::string& browser_name) {
    auto script = web::dom_ready_script(browser_name);
    if (!script)
        return err("Unsupported browser for DOM ready check: " + browser_name +
                   ". Only 'Google Chrome' and 'Safari' are supported.");
    auto run = run_osascript(*script);
    if (!run) return err("Execution failed: " + run.error());
    if (!run->ok) return err("AppleScript failed: " + run->err);
    std::string state(text::trim(run->out));
    diag::out("Browser readyState check result for '" + browser_name + "': '" + state + "'");
    return state == "complete";
}

Status reset_web_load_status(WebLoad& web) {
    web.WEB_LOAD_COMPLETE = false;
    return ok_status();
}

Result<bool> check_web_load_status(const WebLoad& web) { return web.WEB_LOAD_COMPLETE.load(); }

}  // namespace larkspur
