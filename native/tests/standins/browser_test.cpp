// The browser forms through the core's web commands, performed by the stand-in through the DevTools
// protocol of a headless Chromium on a fixture page.
#include <gtest/gtest.h>

#include <variant>

#include "commands/web.h"
#include "fake_app.h"
#include "fakes/stand_in_server.h"
#include "json/json.h"
#include "standins/desktop_support.h"
#include "standins/devtools.h"
#include "standins/performers.h"

namespace larkspur {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

// The fixture page: a title with double quotes, an og:title, a non-ASCII description, a #greeting
// element, a #go button whose onclick sets the greeting to "clicked", and a link to /second. The
// tests below compare against these exact values, so a change here must be matched in their
// expectations.
constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=utf-8><title>Fixture \"Shop\"</title>"
    "<meta property=\"og:title\" content=\"OG Shop\"><meta name=\"description\" content=\"주문 페이지\"></head>"
    "<body><main id=\"greeting\">주문 목록</main>"
    "<button id=\"go\" onclick=\"document.getElementById('greeting').textContent='clicked'\">Go</button>"
    "<a href=\"/second\">second</a></body></html>";
// Served for any target starting with "/second"; its title "Second" is what the new-tab test waits
// for.
constexpr const char* kSecond = "<!doctype html><html><head><title>Second</title></head><body>two</body></html>";

// The page script of the web click block: find by selector, scroll into view, focus, click.
std::string click_script(const std::string& selector) {
    // json::quote makes the selector a JavaScript string literal, so `main[id="greeting"]` stays
    // one literal. The script returns "NOT_FOUND" when nothing matches and "OK" after the click;
    // the tests see each with a trailing newline.
    return "(function(){var el=document.querySelector(" + json::quote(selector) +
           ");if(!el)return \"NOT_FOUND\";el.scrollIntoView({block:\"center\",inline:\"center\"});"
           "if(typeof el.focus===\"function\")el.focus();el.click();return \"OK\";})()";
}

// A text that fails to parse, such as the "error: ..." string from extract, becomes a default
// json::Value instead of reaching std::get with the wrong alternative.
json::Value parsed(const std::string& text) {
    auto v = json::parse(text);
    if (!std::holds_alternative<json::Value>(v)) return json::Value();
    return std::get<json::Value>(v);
}

// Gives "" when the key is absent or not a string, so a comparison inside an eventually loop just
// fails and is retried.
std::string member(const json::Value& v, const char* key) {
    const json::Value* m = v.find(key);
    return m && m->is_string() ? m->as_string() : "";
}

// One fixture server and one headless Chromium are shared by every test of the suite (static
// members); each test gets its own PATH and app.
class BrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<::fakes::StandInServer>();
        // Picks the page by target prefix; every reply is 200 with UTF-8 HTML.
        server_->respond([](const net::ServerRequest& r) {
            const bool second = r.target.starts_with("/second");
            return ::fakes::StandInReply(200, second ? kSecond : kPage, {{"Content-Type", "text/html; charset=utf-8"}});
        });
        // Its own profile folder in the usual place of Chromium's, where the stand-in looks first.
        profile_ = std::string(std::getenv("XDG_CONFIG_HOME")) + "/chromium";
        // own_group is true so that the SIGKILL on destruction reaches the whole process group
        // Chromium starts. With --remote-debugging-port=0 Chromium picks a port and writes
        // DevToolsActivePort into the --user-data-dir folder.
        chromium_ = std::make_unique<testing::Background>(
            std::vector<std::string>{"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                     // The keyring of the session would hold every request until it gives up.
                                     "--password-store=basic",
                                     "--user-data-dir=" + profile_, "--remote-debugging-port=0", "about:blank"},
            true);
        // Waits up to 30 s for that file. A failed ASSERT here only leaves this set-up function
        // and is reported as a failure.
        ASSERT_TRUE(eventually([] { return std::filesystem::exists(profile_ + "/DevToolsActivePort"); }, 30s));
    }
    static void TearDownTestSuite() {
        // Destroying the Background kills Chromium's group and reaps it before the server goes
        // away.
        chromium_.reset();
        server_.reset();
    }

    // The targets the fixture server was asked for, and how each request ended.
    static std::string requests_seen() {
        std::string out;
        // int(r.end) prints how the request ended as its numeric enum value.
        for (const auto& r : server_->requests()) out += r.target + "(" + std::to_string(int(r.end)) + ") ";
        return out;
    }

    // A failure becomes "error: " plus the message, so it shows in an EXPECT_EQ diff, and parsed()
    // turns it into an empty value.
    std::string extract(const std::string& kind, const std::string& selector) {
        auto r = web_extract(app_, "Google Chrome", kind, selector, "");
        return r.ok() ? r.value() : "error: " + r.error();
    }

    static inline std::unique_ptr<::fakes::StandInServer> server_;
    static inline std::unique_ptr<testing::Background> chromium_;
    static inline std::string profile_;
    // Declared before app_, so PATH is already set when app_ is constructed.
    testing::StandInsOnPath path_;
    fakes::FakeApp app_;
};

TEST_F(BrowserTest, NavigateWaitReadAndClick) {
    const std::string url = server_->url("/page");
    // false opens the address in the current tab; the output echoes the URL plus a newline. The
    // page may still be loading when this returns.
    EXPECT_EQ(web_navigate(app_, "Google Chrome", url, false).value(), url + "\n");
    // Waits for both a ready DOM and an og read that reports this URL, so the reads below see the
    // fixture page and not about:blank.
    EXPECT_TRUE(eventually([&] {
        auto ready = check_browser_dom_ready(app_, "Google Chrome");
        return ready.ok() && ready.value() && member(parsed(extract("og", "")), "url") == url;
    }));

    // Text reads come back as JSON indented by two spaces, with the non-ASCII text kept as is.
    EXPECT_EQ(extract("text", "#greeting"), "{\n  \"text\": \"주문 목록\"\n}");
    // A selector with double quotes reaches the page intact (escaped for JavaScript, then for AppleScript).
    EXPECT_EQ(extract("text", "main[id=\"greeting\"]"), "{\n  \"text\": \"주문 목록\"\n}");
    const json::Value og = parsed(extract("og", ""));
    EXPECT_EQ(member(og, "title"), "Fixture \"Shop\"");
    EXPECT_EQ(member(og, "ogTitle"), "OG Shop");
    EXPECT_EQ(member(og, "description"), "주문 페이지");

    // The recorder's tab query answers the same tab.
    EXPECT_EQ(standins::chrome_front_tab(standins::Request{}).out, url + "\tFixture \"Shop\"\n");

    // "Chrome" is accepted as well as "Google Chrome". The greeting read right after shows the
    // onclick handler ran.
    EXPECT_EQ(web_click_selector(app_, "Chrome", click_script("#go")).value(), "OK\n");
    EXPECT_EQ(extract("text", "#greeting"), "{\n  \"text\": \"clicked\"\n}");
    // A missing element is not an error: the script's own "NOT_FOUND" comes back as the value.
    EXPECT_EQ(web_click_selector(app_, "Google Chrome", click_script("#missing")).value(), "NOT_FOUND\n");
}

TEST_F(BrowserTest, ANewTabBecomesTheActiveOne) {
    const std::string url = server_->url("/second?tab=new");
    // With a new tab (true) the output is empty; the lower-case application name is accepted too.
    EXPECT_EQ(web_navigate(app_, "google chrome", url, true).value(), "");
    std::string last;
    // Keeps the last read so a timeout reports what the active tab held, together with the
    // server's requests.
    EXPECT_TRUE(eventually([&] {
        last = extract("og", "");
        const json::Value og = parsed(last);
        return member(og, "url") == url && member(og, "title") == "Second";
    })) << "the active tab last read: " << last << "\nrequests: " << requests_seen();
}

TEST_F(BrowserTest, APageScriptThatThrowsIsTheScriptsError) {
    // An exception thrown by the page script becomes the command's error, prefixed "Google Chrome
    // got an error: ".
    auto thrown = web_click_selector(app_, "Google Chrome", "(function(){throw new Error('boom')})()");
    ASSERT_FALSE(thrown.ok());
    EXPECT_TRUE(thrown.error().starts_with("Google Chrome got an error: Error: boom")) << thrown.error();
}

TEST_F(BrowserTest, SafariIsNotThere) {
    const std::string text = "Safari is not available on Linux; choose Google Chrome (Chrome or Chromium) instead.\n";
    // Both commands give the same text; check_browser_dom_ready wraps it in "AppleScript failed:
    // ".
    auto navigated = web_navigate(app_, "Safari", server_->url("/page"), false);
    ASSERT_FALSE(navigated.ok());
    EXPECT_EQ(navigated.error(), text);
    auto ready = check_browser_dom_ready(app_, "Safari");
    ASSERT_FALSE(ready.ok());
    EXPECT_EQ(ready.error(), "AppleScript failed: " + text);
}

TEST_F(BrowserTest, WithoutABrowserThatExposesDevToolsTheErrorSaysHowToStartOne) {
    // A home of its own: none of its profile folders holds a DevToolsActivePort, and no browser runs there.
    auto home = testing::make_temp_dir("no-browser");
    path_.env.set("HOME", home.string());
    path_.env.set("XDG_CONFIG_HOME", (home / "config").string());
    auto read = web_extract(app_, "Google Chrome", "text", "", "");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), std::string(standins::kNoDevToolsText) + "\n");
    auto ready = check_browser_dom_ready(app_, "Google Chrome");
    ASSERT_FALSE(ready.ok());
    EXPECT_EQ(ready.error(), "AppleScript failed: " + std::string(standins::kNoDevToolsText) + "\n");
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace larkspur
