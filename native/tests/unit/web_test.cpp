// The browser commands against a recording osascript, and Chrome's profile list from fixture files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands/web.h"
#include "scripts/escape.h"
#include "scripts/page.h"
#include "fake_app.h"
#include "fakes/tool_fakes.h"
#include "support/diag.h"
#include "text/unicode.h"

using namespace larkspur;
using larkspur::testing::ToolFakes;
namespace fs = std::filesystem;

namespace {

using Argv = std::vector<std::string>;
// Builds the argv the fake records for one script passed with a single -e flag. Every expectation
// compares whole argv vectors against this shape.
Argv osascript(const std::string& script) { return {"osascript", "-e", script}; }

// Quotes and backslashes, as an address or a selector may hold them.
const std::string kUrl = R"(https://h.example/p?q="a b"&r=\x)";
// Each quote gains a backslash and the lone backslash doubles, so "a b" becomes \"a b\" and \x
// becomes \\x. This is the form the address takes inside an AppleScript string literal.
const std::string kUrlEscaped = R"(https://h.example/p?q=\"a b\"&r=\\x)";

// The expected wrapper that runs page JavaScript in Chrome's active tab of the front window. The
// argument must already be AppleScript-escaped; nothing here escapes it.
std::string chrome_page(const std::string& escaped) {
    return "tell application \"Google Chrome\"\ntell active tab of front window\nexecute javascript \"" + escaped +
           "\"\nend tell\nend tell";
}
// Safari's counterpart addresses document 1 and uses do JavaScript instead of execute javascript.
std::string safari_page(const std::string& escaped) {
    return "tell application \"Safari\"\ntell document 1\ndo JavaScript \"" + escaped + "\"\nend tell\nend tell";
}

// Only osascript is faked, and it records each call. Its output comes from environment variables,
// and `lines` captures the diagnostic lines the commands print.
class Web : public ::testing::Test {
protected:
    // The answer holds for every later call until it is set again, so a test sets it before the
    // calls it covers. The exit code is passed as text because it travels through the environment.
    void answer(const std::string& out, const std::string& err = "", int code = 0) {
        fakes.env.set("FAKE_OSASCRIPT_STDOUT", out);
        fakes.env.set("FAKE_OSASCRIPT_STDERR", err);
        fakes.env.set("FAKE_OSASCRIPT_EXIT", std::to_string(code));
    }
    fakes::FakeApp app;
    ToolFakes fakes{{"osascript"}};
    diag::Capture lines;
};

}  // namespace

// The table pins the browser-name mapping. Only names matching Safari case-insensitively get the
// Safari scripts; Chrome, Arc, Edge and an empty name all get the Chrome script. An absent new_tab
// acts like false.
TEST_F(Web, NavigateScriptPerBrowserAndTabWithTheUrlEscaped) {
    const std::string chrome_current =
        "tell application \"Google Chrome\"\nactivate\nif (count of windows) = 0 then make new window\n"
        "set URL of active tab of front window to \"" + kUrlEscaped + "\"\nend tell";
    const std::string chrome_new =
        "tell application \"Google Chrome\"\nactivate\nif (count of windows) = 0 then make new window\n"
        "tell front window\nmake new tab with properties {URL:\"" + kUrlEscaped + "\"}\nend tell\nend tell";
    const std::string safari_current =
        "tell application \"Safari\"\nactivate\nif (count of windows) = 0 then\n"
        "make new document with properties {URL:\"" + kUrlEscaped + "\"}\nelse\n"
        "set URL of current tab of front window to \"" + kUrlEscaped + "\"\nend if\nend tell";
    const std::string safari_new =
        "tell application \"Safari\"\nactivate\nif (count of windows) = 0 then make new document\n"
        "tell front window\nset current tab to (make new tab with properties {URL:\"" + kUrlEscaped +
        "\"})\nend tell\nend tell";
    const struct {
        std::string browser;
        std::optional<bool> new_tab;
        std::string script;
    } cases[] = {
        {"Google Chrome", std::nullopt, chrome_current},
        {"Google Chrome", false, chrome_current},
        {"chrome", true, chrome_new},
        {"Arc", true, chrome_new},
        {"Edge", false, chrome_current},
        {"", false, chrome_current},
        {"Safari", false, safari_current},
        {"SAFARI", std::nullopt, safari_current},
        {"safari", true, safari_new},
    };
    // One answer serves every case. The command's result is osascript's stdout as it stands, so
    // "\n" comes back untrimmed.
    answer("\n");
    for (const auto& c : cases) {
        // Cleared per case so the log check below sees only this call's line.
        lines.clear();
        auto r = web_navigate(app, c.browser, kUrl, c.new_tab);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, "\n");  // not trimmed
        EXPECT_EQ(fakes.calls().back(), osascript(c.script)) << c.browser;
        // Exactly one log line is written per navigation: the fixed prefix followed by the full
        // script.
        EXPECT_EQ(lines.out(), Argv{"Executing AppleScript: " + c.script});
    }
    // An empty address goes as it is.
    ASSERT_TRUE(web_navigate(app, "Safari", "", true).ok());
    // Element 2 of the argv is the script. An empty address yields an empty URL property rather
    // than a refusal.
    EXPECT_NE(fakes.calls().back()[2].find("{URL:\"\"}"), std::string::npos);
}

// The refused spellings show that a javascript: scheme still fails when it uses mixed case, has
// leading spaces or a control byte, or has a tab or newline inside the word.
TEST_F(Web, NavigateRefusesJavascriptUrlsAndPassesOsascriptsAnswers) {
    for (const char* url : {"javascript:alert(1)", "JavaScript:alert(1)", "  javascript:void(0)", "\x01javascript:x",
                            "java\tscr\nipt:alert(1)"}) {
        auto r = web_navigate(app, "Google Chrome", url, true);
        ASSERT_FALSE(r.ok()) << url;
        EXPECT_EQ(r.error(), "javascript: URL은 열 수 없습니다.");
    }
    // A refused address never reaches osascript, so the check happens before any script runs.
    EXPECT_TRUE(fakes.calls().empty());
    // Addresses that merely contain the word still open.
    for (const char* url : {"https://example.com/javascript:x", "about:blank", "http://javascript.example/"})
        EXPECT_TRUE(web_navigate(app, "chrome", url, false).ok()) << url;

    // On a non-zero exit, stderr becomes the error verbatim, trailing newline included, with no
    // prefix.
    answer("", "execution error: Google Chrome got an error: Can't get window 1. (-1728)\n", 1);
    EXPECT_EQ(web_navigate(app, "chrome", "https://a", false).error(),
              "execution error: Google Chrome got an error: Can't get window 1. (-1728)\n");
    // PATH now points at a folder that does not exist, so osascript cannot be found. The spawn
    // failure is reported with the OS error text and number 2.
    fakes.env.set("PATH", (fakes.root() / "none").string());
    EXPECT_EQ(web_navigate(app, "chrome", "https://a", false).error(),
              "Execution failed: No such file or directory (os error 2)");
}

// The selector is escaped twice: first into a JavaScript string literal inside the page script,
// then the whole page script into the AppleScript literal.
TEST_F(Web, ExtractWrapsTheKindsScriptEscapedTwiceAndTrimsTheAnswer) {
    const std::string selector = R"(a[title="x\"y"])";
    // Once for the JavaScript literal, once more for the AppleScript one.
    const std::string in_js = R"(a[title=\"x\\\"y\"])";
    // This applies the same escaping again to in_js: each backslash doubles and each quote gains
    // one. For example, title=\"x becomes title=\\\"x.
    const std::string in_applescript = R"(a[title=\\\"x\\\\\\\"y\\\"])";
    // Leading spaces and trailing blank lines are there to show that extract trims its answer,
    // unlike navigate.
    answer("  {\n  \"text\": \"hi\"\n}\n\n");
    for (const char* kind : {"text", "html", "links", "images"}) {
        auto r = web_extract(app, "Google Chrome", kind, selector, "log");
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, "{\n  \"text\": \"hi\"\n}");
        const std::string page = web::extract_page_script(kind, selector);
        EXPECT_NE(page.find("var s=\"" + in_js + "\";"), std::string::npos) << kind;
        const std::string sent = fakes.calls().back()[2];
        // The script sent is exactly the Chrome wrapper around the page script. This ties the
        // recorded argv to the wrap function's output.
        EXPECT_EQ(sent, web::wrap_page_script(web::Browser::chrome, page));
        EXPECT_NE(sent.find("var s=\\\"" + in_applescript + "\\\";"), std::string::npos) << kind;
        // rfind with position 0 is a prefix test: the script must begin with the Chrome tell
        // block.
        EXPECT_EQ(sent.rfind("tell application \"Google Chrome\"\ntell active tab of front window\nexecute javascript \"", 0), 0u);
    }
    // og and the summary ignore the selector; the kind is matched exactly, so "OG" is the summary.
    for (const char* kind : {"og", "all", "OG", ""})
        EXPECT_EQ(web::extract_page_script(kind, selector).find("title=\\\"x"), std::string::npos) << kind;
    // Kinds are compared case-sensitively. "OG" is not "og" and falls through to the summary
    // script, the same one that "all" gives.
    EXPECT_EQ(web::extract_page_script("OG", ""), web::extract_page_script("all", ""));
    EXPECT_NE(web::extract_page_script("og", ""), web::extract_page_script("all", ""));

    ASSERT_TRUE(web_extract(app, "Safari", "og", "", "log").ok());
    // For Safari the page script is escaped only once, by escape_string_literal inside the Safari
    // wrapper.
    EXPECT_EQ(fakes.calls().back(), osascript(safari_page(escape_string_literal(web::extract_page_script("og", "")))));
    // Four calls come from the kind loop and one from this extraction. Output "log" adds no
    // osascript call.
    EXPECT_EQ(fakes.calls().size(), 5u);  // output "log" adds nothing

    answer("", "execution error: Can't get active tab of window 1. (-1728)\n", 1);
    EXPECT_EQ(web_extract(app, "chrome", "text", "", "clipboard").error(),
              "execution error: Can't get active tab of window 1. (-1728)\n");
    // Only the failing extraction ran. The clipboard step is skipped when the script fails.
    EXPECT_EQ(fakes.calls().size(), 6u);  // no clipboard step after a failure
}

TEST_F(Web, ExtractNotificationShows120ScalarsClipboardGetsItAllFailuresIgnored) {
    std::string result;
    // Each pass appends one Hangul syllable and one quote, so 250 passes give 500 Unicode scalars.
    // Because the syllable takes three bytes in UTF-8, a byte cut would land elsewhere.
    for (int i = 0; i < 250; ++i) result += "가\"";  // 500 scalars, quotes included
    std::string first120;
    // 60 pairs make the first 120 scalars, with each quote already escaped as \" for the
    // notification literal.
    for (int i = 0; i < 60; ++i) first120 += "가\\\"";
    answer("\n" + result + "\n");
    // The MATCH variables make only scripts containing that text fail with exit 1. The
    // notification fails, yet the extraction still succeeds with the full result.
    fakes.env.set("FAKE_OSASCRIPT_MATCH", "display notification");
    fakes.env.set("FAKE_OSASCRIPT_MATCH_STDERR", "no notifications here\n");
    fakes.env.set("FAKE_OSASCRIPT_MATCH_EXIT", "1");

    auto r = web_extract(app, "chrome", "text", "", "notification");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, result);
    auto calls = fakes.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], osascript("display notification \"" + first120 + "\" with title \"웹 정보 추출\""));
    // The single line is the extraction's own log line. The notification script is run without
    // being logged.
    EXPECT_EQ(lines.out().size(), 1u);  // the notification runs without the log line

    lines.clear();
    // Now the clipboard step is made to fail instead. The result is still returned whole.
    fakes.env.set("FAKE_OSASCRIPT_MATCH", "set the clipboard");
    auto c = web_extract(app, "chrome", "links", "", "clipboard");
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(*c, result);
    // The clipboard gets all 500 scalars, not the 120-scalar cut, escaped once.
    const std::string clip = "set the clipboard to \"" + escape_string_literal(result) + "\"";
    EXPECT_EQ(fakes.calls().back(), osascript(clip));
    // Here two lines are logged: the extraction and the clipboard script. So unlike the
    // notification, the clipboard step is logged.
    ASSERT_EQ(lines.out().size(), 2u);
    EXPECT_EQ(lines.out()[1], "Executing AppleScript: " + clip);
}

// Click runs a ready-made script, so it is escaped once, for AppleScript only. Extract builds its
// script from the selector and so escapes twice.
TEST_F(Web, ClickSelectorRunsTheScriptEscapedOnce) {
    const std::string script = R"((function(){var e=document.querySelector("a[title=\"x\\\"y\"]");return e?"OK":"NOT_FOUND";})())";
    answer("OK\n");
    auto r = web_click_selector(app, "Safari", script);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, "OK\n");
    EXPECT_EQ(fakes.calls().back(), osascript(safari_page(escape_string_literal(script))));
    ASSERT_TRUE(web_click_selector(app, "Google Chrome", script).ok());
    EXPECT_EQ(fakes.calls().back(), osascript(chrome_page(escape_string_literal(script))));
    answer("", "execution error: Google Chrome got an error: Access not allowed. (-1723)\n", 1);
    EXPECT_EQ(web_click_selector(app, "chrome", script).error(),
              "execution error: Google Chrome got an error: Access not allowed. (-1723)\n");
}

// The DOM-ready check keeps its own name rule and scripts. Chrome is addressed through first
// window rather than front window, and only Chrome and Safari names are accepted.
TEST_F(Web, DomReadyHasItsOwnBrowserRuleScriptsAndTexts) {
    const std::string chrome =
        "tell application \"Google Chrome\"\ntell active tab of first window\nexecute javascript \"document.readyState\"\nend tell\nend tell";
    const std::string safari =
        "tell application \"Safari\"\ntell document 1\ndo JavaScript \"document.readyState\"\nend tell\nend tell";
    const struct {
        std::string name, out;
        std::string script;
        bool ready;
    } cases[] = {
        {"Google Chrome", " complete\n", chrome, true},
        {"chrome", "complete", chrome, true},
        {"GOOGLE CHROME", "interactive\n", chrome, false},
        {"Safari", "complete\n", safari, true},
        {"safari", "Complete\n", safari, false},
        {"Safari", "", safari, false},
    };
    for (const auto& c : cases) {
        lines.clear();
        answer(c.out);
        auto r = check_browser_dom_ready(app, c.name);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, c.ready) << c.name << " " << c.out;
        EXPECT_EQ(fakes.calls().back(), osascript(c.script));
        // The log line carries the name as given and the trimmed answer.
        std::string trimmed(text::trim(c.out));
        EXPECT_EQ(lines.out(), Argv{"Browser readyState check result for '" + c.name + "': '" + trimmed + "'"});
    }
    // The call count is taken before the refused names, so the check below proves refused names
    // run nothing.
    const size_t ran = fakes.calls().size();
    // " chrome" is refused, so the name is matched case-insensitively but is not trimmed.
    for (const char* name : {"Arc", "Microsoft Edge", " chrome", ""}) {
        auto r = check_browser_dom_ready(app, name);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), std::string("Unsupported browser for DOM ready check: ") + name +
                                 ". Only 'Google Chrome' and 'Safari' are supported.");
    }
    EXPECT_EQ(fakes.calls().size(), ran);

    lines.clear();
    // Here a script failure gains the "AppleScript failed: " prefix that navigate does not add,
    // and no result line is logged.
    answer("", "execution error: Not authorized to send Apple events to Google Chrome. (-1743)\n", 1);
    EXPECT_EQ(check_browser_dom_ready(app, "chrome").error(),
              "AppleScript failed: execution error: Not authorized to send Apple events to Google Chrome. (-1743)\n");
    EXPECT_TRUE(lines.out().empty());
    fakes.env.set("PATH", (fakes.root() / "none").string());
    // A missing osascript is reported without that prefix, the same way navigate reports it.
    EXPECT_EQ(check_browser_dom_ready(app, "safari").error(), "Execution failed: No such file or directory (os error 2)");
}

TEST_F(Web, LoadStatusStaysSetUntilAReset) {
    // The flag is read, not consumed: repeated checks keep returning true until reset clears it.
    WebLoad web;
    EXPECT_FALSE(*check_web_load_status(web));
    web.WEB_LOAD_COMPLETE = true;  // as the bridge sets it
    EXPECT_TRUE(*check_web_load_status(web));
    EXPECT_TRUE(*check_web_load_status(web));
    EXPECT_TRUE(reset_web_load_status(web).ok());
    EXPECT_FALSE(*check_web_load_status(web));
}

namespace {

// Each test gets a fresh temporary HOME. XDG_CONFIG_HOME is unset so that Linux paths resolve
// under HOME/.config unless a test sets it.
class ChromeProfiles : public ::testing::Test {
protected:
    fs::path home = larkspur::testing::make_temp_dir("larkspur-home");
    larkspur::testing::ScopedEnv env;
    fakes::FakeApp app;

    void SetUp() override {
        env.set("HOME", home.string());
        env.unset("XDG_CONFIG_HOME");
    }
    void TearDown() override { fs::remove_all(home); }
    // Writes the file at the macOS location, which the other tests show is preferred over the
    // Linux ones.
    void local_state(const std::string& text) {
        fs::path dir = home / "Library/Application Support/Google/Chrome";
        fs::create_directories(dir);
        std::ofstream(dir / "Local State") << text;
    }
    // Folds success and failure into one string so tests can compare whole texts. Errors carry an
    // "error: " prefix.
    std::string listed() {
        auto r = list_chrome_profiles(app);
        return r.ok() ? r->text : "error: " + r.error();
    }
};

}  // namespace

// Entries whose value is not an object ("Guest"), or whose name is not a string (Profile 2), take
// their directory as their name. Names are compared lower-cased, so "work" and "Work" tie. Ties
// are broken by directory text, which gives Profile 10 before Profile 3 before Profile 9, not the
// file's order. Ärzte sorts after every ASCII name.
TEST_F(ChromeProfiles, SortedByLowerCasedNameStableInDirectoryOrder) {
    local_state(R"({"profile":{"info_cache":{
        "Profile 3":{"name":"work"},
        "Profile 1":{"name":"Personal","avatar_icon":"x"},
        "Default":{"name":"alpha"},
        "Profile 9":{"name":"Work"},
        "Profile 10":{"name":"Work"},
        "Profile 2":{"name":7},
        "Guest":"odd",
        "Profile 4":{"name":"Ärzte"},
        "Profile 5":{"name":"alphabet"}
    }},"browser":{}})");
    EXPECT_EQ(listed(),
              R"([{"directory":"Default","name":"alpha"},{"directory":"Profile 5","name":"alphabet"},)"
              R"({"directory":"Guest","name":"Guest"},{"directory":"Profile 1","name":"Personal"},)"
              R"({"directory":"Profile 2","name":"Profile 2"},{"directory":"Profile 10","name":"Work"},)"
              R"({"directory":"Profile 3","name":"work"},{"directory":"Profile 9","name":"Work"},)"
              R"({"directory":"Profile 4","name":"Ärzte"}])");
}

// Under the config folder, google-chrome's file wins over chromium's. XDG_CONFIG_HOME, when set,
// replaces HOME/.config entirely, so the google-chrome file under .config is no longer consulted.
TEST_F(ChromeProfiles, LinuxFilesOfChromeThenChromiumAfterTheMacOSOne) {
    auto write = [&](const fs::path& file, const std::string& name) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << R"({"profile":{"info_cache":{"Profile 1":{"name":")" + name + R"("}}}})";
    };
    write(home / ".config/chromium/Local State", "Chromium one");
    EXPECT_EQ(listed(), R"([{"directory":"Profile 1","name":"Chromium one"}])");
    write(home / ".config/google-chrome/Local State", "Chrome one");
    EXPECT_EQ(listed(), R"([{"directory":"Profile 1","name":"Chrome one"}])");
    // Where the user moved the configuration folder, the browsers read it from there.
    env.set("XDG_CONFIG_HOME", (home / "elsewhere").string());
    write(home / "elsewhere/chromium/Local State", "Moved");
    EXPECT_EQ(listed(), R"([{"directory":"Profile 1","name":"Moved"}])");
    env.unset("XDG_CONFIG_HOME");
    // Once the macOS file exists it is read, even though the Linux files are still there.
    local_state(R"({"profile":{"info_cache":{"Default":{"name":"Mac"}}}})");
    EXPECT_EQ(listed(), R"([{"directory":"Default","name":"Mac"}])");
}

TEST_F(ChromeProfiles, DefaultForOtherShapesAndTheErrorTexts) {
    const std::string fallback = R"([{"directory":"Default","name":"Default"}])";
    // Any shape without a non-empty info_cache object yields the single Default entry instead of
    // an error.
    for (const char* doc : {"{}", "[]", "null", R"({"profile":{}})", R"({"profile":{"info_cache":[]}})",
                            R"({"profile":{"info_cache":{}}})", R"({"profile":"x"})"}) {
        local_state(doc);
        EXPECT_EQ(listed(), fallback) << doc;
    }
    local_state("{\"profile\": {\n  \"info_cache\": ");
    EXPECT_EQ(listed().rfind("error: Local State 파싱 실패: ", 0), 0u) << listed();
    EXPECT_NE(listed().find("line 2"), std::string::npos) << listed();

    // With no file at any location, the error ends with the not-found OS error.
    fs::remove_all(home / "Library");
    EXPECT_EQ(listed(),
              "error: Chrome 프로필을 읽을 수 없습니다 (Chrome 설치·실행 이력이 있는지 확인): No such file or directory (os error 2)");

    // A Linux file that is there but cannot be read says so, rather than that the first one is missing.
    fs::create_directories(home / ".config/chromium/Local State");
    // The chromium path exists but is a folder. Its read error (21) is reported rather than the
    // macOS file's absence (2).
    EXPECT_EQ(listed(), "error: Chrome 프로필을 읽을 수 없습니다 (Chrome 설치·실행 이력이 있는지 확인): Is a directory (os error 21)");

    env.unset("HOME");
    // Without HOME, no path can be built and the environment lookup error is returned as it
    // stands.
    EXPECT_EQ(listed(), "error: environment variable not found");
    env.set("HOME", "/home/\xff\"q\\\x01");
    EXPECT_EQ(listed(), R"(error: environment variable was not valid unicode: "/home/\xFF\"q\\\u{1}")");
}
