// The browser forms: Google Chrome's scripts performed through the DevTools protocol of Chrome or
// Chromium; Safari's answer that it does not exist here.
#include <cmath>

#include "standins/devtools.h"
#include "standins/literals.h"
#include "standins/performers.h"

namespace larkspur::standins {
namespace {

// The prefix of every failure that happens after a browser was found; failures of Browser::find
// are passed on without it.
constexpr std::string_view kChromeError = "Google Chrome got an error: ";

Outcome chrome_failure(const std::string& why) { return failure(std::string(kChromeError) + why); }

// An absent member and a member of another type both read as the empty string, so callers cannot
// tell the two apart.
std::string string_member(const json::Value& v, std::string_view key) {
    const json::Value* m = v.find(key);
    return m && m->is_string() ? m->as_string() : std::string();
}

// A value as osascript prints the result of execute javascript.
std::string printed(const json::Value& result) {
    const std::string type = string_member(result, "type");
    const json::Value* value = result.find("value");
    if (type == "string" && value && value->is_string()) return value->as_string();
    if (type == "boolean" && value) return value->as_bool() ? "true" : "false";
    if (type == "number") {
        // Numbers JSON cannot hold, such as NaN or Infinity, come without a numeric value and with
        // their spelling in unserializableValue.
        if (!value || !value->is_number()) return string_member(result, "unserializableValue");
        const double d = value->as_double();
        // A whole number below 1e15 in size prints without a decimal point, so 3.0 gives "3" and
        // -42.0 gives "-42"; 0.5, 1e20 or an infinity goes to format_float.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(int64_t(d));
        return json::format_float(d);
    }
    // undefined, a missing value and JSON null all print as "missing value"; any other type,
    // objects and arrays included, prints as compact JSON.
    if (type == "undefined" || !value || value->is_null()) return "missing value";
    return json::write_compact(*value);
}

// Only the first tab of the list is used; with no tab the form fails rather than opening a window.
Outcome run_in_active_tab(const std::string& page_script) {
    auto browser = Browser::find();
    if (!browser) return failure(browser.error());
    auto pages = browser->pages();
    if (!pages) return chrome_failure(pages.error());
    if (pages->empty()) return chrome_failure("it has no open window.");
    auto session = browser->page_session(pages->front());
    if (!session) return chrome_failure(session.error());
    json::Value params = json::Value::object();
    // returnByValue asks for the result serialized into value instead of a remote object
    // reference, which printed depends on; userGesture lets the script do what pages allow only on
    // a user's action.
    params.set("expression", json::Value(page_script))
        .set("returnByValue", json::Value(true))
        .set("userGesture", json::Value(true));
    auto answer = session->call("Runtime.evaluate", std::move(params));
    if (!answer) return chrome_failure(answer.error());
    // A script that throws still gets a successful protocol answer with exceptionDetails in it;
    // the exception's description is preferred, then the details' text.
    if (const json::Value* thrown = answer->find("exceptionDetails")) {
        std::string why;
        if (const json::Value* ex = thrown->find("exception")) why = string_member(*ex, "description");
        if (why.empty()) why = string_member(*thrown, "text");
        return chrome_failure(why);
    }
    const json::Value* result = answer->find("result");
    // A missing result prints "missing value" through an empty object; every printed result ends
    // with a newline.
    return success(printed(result ? *result : json::Value::object()) + "\n");
}

// The tab is created and then activated through the browser-wide session. A failed activation is
// ignored, so the new id is returned even when the tab stays behind; an answer without targetId
// yields an empty id.
Result<std::string> open_tab(Browser& browser, const std::string& url) {
    auto session = TRY(browser.browser_session());
    json::Value params = json::Value::object();
    params.set("url", json::Value(url));
    const std::string id = string_member(TRY(session.call("Target.createTarget", std::move(params))), "targetId");
    json::Value activate = json::Value::object();
    activate.set("targetId", json::Value(id));
    (void)session.call("Target.activateTarget", std::move(activate));
    return id;
}

}  // namespace

Outcome chrome_execute_javascript(const Request& r) { return run_in_active_tab(r.slots[0]); }

Outcome chrome_execute_script_literal(const Request& r) {
    // The script is read from the literal in the raw script text; a missing opening or an escape
    // the reader refuses makes the form unsupported.
    auto script = literal_after(r.script, "execute javascript \"");
    if (!script) return failure(kNotSupportedText);
    return run_in_active_tab(*script);
}

Outcome chrome_navigate(const Request& r) {
    const std::string& url = r.slots[0];
    auto browser = Browser::find();
    if (!browser) return failure(browser.error());
    auto pages = browser->pages();
    if (!pages) return chrome_failure(pages.error());
    // No window: a new one with the address.
    if (pages->empty()) {
        if (auto made = open_tab(*browser, url); !made) return chrome_failure(made.error());
        return success(url + "\n");
    }
    const PageTarget& tab = pages->front();
    // The first tab is brought forward through the browser session; if that session or call fails,
    // navigation still goes ahead in the tab as it is.
    if (auto session = browser->browser_session()) {
        json::Value activate = json::Value::object();
        activate.set("targetId", json::Value(tab.id));
        (void)session->call("Target.activateTarget", std::move(activate));
    }
    auto session = browser->page_session(tab);
    if (!session) return chrome_failure(session.error());
    json::Value params = json::Value::object();
    params.set("url", json::Value(url));
    auto went = session->call("Page.navigate", std::move(params));
    if (!went) return chrome_failure(went.error());
    // Success echoes the requested address, not the one the tab ends up at.
    return success(url + "\n");
}

Outcome chrome_navigate_new_tab(const Request& r) {
    auto browser = Browser::find();
    if (!browser) return failure(browser.error());
    if (auto made = open_tab(*browser, r.slots[0]); !made) return chrome_failure(made.error());
    // Unlike navigate, a new tab prints nothing on success.
    return success();
}

Outcome chrome_front_tab(const Request&) {
    auto browser = Browser::find();
    if (!browser) return failure(browser.error());
    auto pages = browser->pages();
    if (!pages) return chrome_failure(pages.error());
    // With no tab there is nothing to print, and the form still succeeds.
    if (pages->empty()) return success();
    // The tab list writes titles HTML-escaped; the protocol gives them as they are.
    auto session = browser->browser_session();
    if (!session) return chrome_failure(session.error());
    json::Value params = json::Value::object();
    params.set("targetId", json::Value(pages->front().id));
    // The tab's own target info supplies the url and the unescaped title instead of the list's
    // escaped one.
    auto info = session->call("Target.getTargetInfo", std::move(params));
    if (!info) return chrome_failure(info.error());
    const json::Value* target = info->find("targetInfo");
    if (!target) return chrome_failure("the browser did not describe the tab");
    // One line: the address, a tab character, then the title; a missing member prints as empty.
    return success(string_member(*target, "url") + "\t" + string_member(*target, "title") + "\n");
}

// These forms always fail, with text that names the browser family that does work.
Outcome arc_not_available(const Request&) { return failure("Arc is not available on Linux."); }

Outcome safari_not_available(const Request&) {
    return failure("Safari is not available on Linux; choose Google Chrome (Chrome or Chromium) instead.");
}

}  // namespace larkspur::standins
