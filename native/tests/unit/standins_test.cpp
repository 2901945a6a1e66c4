// The stand-in osascript's recogniser: every form is read back from the core's own generator, the core's
// scripts come back with their texts, and anything else is refused. Also the stand-ins' own small parts:
// the search path, the screencapture arguments, the plain GET of the DevTools endpoint.
#include <gtest/gtest.h>

#include "fakes/stand_in_server.h"
#include "platform/linux/stand_ins.h"
#include "scripts/page.h"
#include "scripts/recorder.h"
#include "scripts/system.h"
#include "standins/screencapture.h"
#include "standins/script_forms.h"
#include "standins/websocket.h"

using namespace larkspur;
using namespace larkspur::standins;

namespace {

// What run_osascript prints to stderr, ending in a newline, whenever it turns a script or argument
// list away.
const std::string kRefused = std::string(kNotSupportedText) + "\n";

TEST(ScriptForms, EveryFormIsReadBackFromItsGenerator) {
    // Template::of rebuilds each form from its own generator. An empty result means the form could
    // not read back what the core writes, and why carries the reason.
    for (const auto& form : script_forms()) {
        std::string why;
        EXPECT_TRUE(Template::of(form, &why).has_value()) << why;
    }
}

TEST(ScriptForms, AGeneratorThatChangesOrUnquotesASlotMakesNoForm) {
    auto nothing = [](const Request&) { return success(); };
    // Three generators break the slot rule in different ways: changed alters the text inside the
    // quotes, bare writes the slot with no quotes, and dropped ignores it. None of them can be
    // read back into its slots.
    const ScriptForm changed{"changed", 1, [](const std::vector<std::string>& s) { return "say \"" + s[0] + "x\""; },
                             nothing};
    const ScriptForm bare{"bare", 1, [](const std::vector<std::string>& s) { return "delay " + s[0]; }, nothing};
    const ScriptForm dropped{"dropped", 1, [](const std::vector<std::string>&) { return std::string("beep"); }, nothing};
    for (const auto* form : {&changed, &bare, &dropped}) {
        std::string why;
        EXPECT_FALSE(Template::of(*form, &why).has_value()) << form->name;
        // Each refusal must also give a reason, so a bad form can be diagnosed from the message
        // alone.
        EXPECT_FALSE(why.empty());
    }
}

TEST(ScriptForms, TheCoresScriptsComeBackWithTheirTexts) {
    // Quotes, backslashes, a newline and non-ASCII text in the slots check that recognise undoes
    // the core's escaping and hands back the exact original text.
    const std::string name = "My \"App\" \\ 앱";
    const std::string text = "a\"b\\c\nline 2 \\\" end";
    const std::string url = "https://example.com/?q=\"x\"&y=\\";
    // A page script that itself holds quotes and backslashes, so wrapping it escapes them a second
    // time.
    const std::string page = web::extract_page_script("text", "a[href=\"x\\\"]");
    struct Case {
        std::string script;
        std::string form;
        std::vector<std::string> slots;
    };
    // Each entry pairs a script the core emits with the form name recognise must report and the
    // slots it must extract. Mixed-case actions such as Open and FRONT land on the same forms as
    // their plain spellings.
    const Case cases[] = {
        {kFrontmostAppScript, "frontmost application", {}},
        {kAutomationProbeScript, "Automation probe", {}},
        {notification_script("제목 \"t\"", text), "notification", {"제목 \"t\"", text}},
        {*system_app_script("Open", name), "launch an application", {name}},
        {*system_app_script("terminate", name), "quit an application", {name}},
        {*system_app_script("FRONT", name), "activate an application", {name}},
        // The same text as activate's: the first form that matches performs it.
        {open_app_block_script(name), "activate an application", {name}},
        {*system_app_script("maximize", name), "zoom the front window", {name}},
        {*system_app_script("Minimize", name), "miniaturize the front window", {name}},
        {kClipboardInfoScript, "clipboard info", {}},
        {web::clipboard_script(text), "set the clipboard", {text}},
        {web::wrap_page_script(web::Browser::chrome, page), "Chrome page script", {page}},
        {web::wrap_page_script(web::Browser::chrome, web::extract_page_script("og", "")), "Chrome page script",
         {web::extract_page_script("og", "")}},
        {*web::dom_ready_script("chrome"), "Chrome readyState", {}},
        {web::navigate_script(web::Browser::chrome, url, false), "Chrome navigate", {url}},
        {web::navigate_script(web::Browser::chrome, url, true), "Chrome navigate in a new tab", {url}},
        {web::wrap_page_script(web::Browser::safari, page), "Safari page script", {page}},
        {*web::dom_ready_script("Safari"), "Safari readyState", {}},
        {web::navigate_script(web::Browser::safari, url, false), "Safari navigate", {url}},
        {web::navigate_script(web::Browser::safari, url, true), "Safari navigate in a new tab", {url}},
        {recorder::kFocusedElementScript, "recorder: focused element", {}},
        {recorder::kSecureFieldScript, "recorder: secure field", {}},
        {*recorder::tab_query_script("Google Chrome"), "recorder: Chrome tab", {}},
        {*recorder::tab_query_script("Safari"), "recorder: Safari tab", {}},
        {*recorder::tab_query_script("Arc"), "recorder: Arc tab", {}},
        {*recorder::page_probe_wrapper("Google Chrome"), "Chrome page script", {recorder::kPageProbeScript}},
        {*recorder::page_probe_wrapper("Safari"), "Safari page script", {recorder::kPageProbeScript}},
        {*recorder::page_probe_wrapper("Arc"), "recorder: Arc page probe", {}},
    };
    for (const auto& c : cases) {
        // ASSERT stops the test at the first script that matches no form and prints that script.
        // Names and slots are compared only after a match.
        auto found = recognise(c.script);
        ASSERT_TRUE(found.has_value()) << c.script;
        EXPECT_EQ(found->form->name, c.form) << c.script;
        EXPECT_EQ(found->slots, c.slots) << c.script;
    }
}

TEST(ScriptForms, AnyOtherScriptOrUseIsRefused) {
    const std::string activate = *system_app_script("activate", "Finder");
    const std::string wrapper = web::wrap_page_script(web::Browser::chrome, "1");
    // Every entry must fail exact recognition: an empty script, unrelated commands, an emitted
    // script with one extra character before or after, concatenation outside a literal, escapes
    // other than the core's own, and a wrapper cut short by its last character.
    const std::string scripts[] = {
        "",
        "display dialog \"hi\"",
        "do shell script \"id\"",
        activate + "\n",
        " " + activate,
        // Text outside the literal, as a hand-written script could put it.
        "tell application \"A\" & (do shell script \"id\") & \"\" to activate",
        "tell application \"Google Chrome\"\ntell active tab of front window\nexecute javascript \"1\" & (do shell "
        "script \"id\") & \"\"\nend tell\nend tell",
        // A backslash that escape_string_literal never writes.
        "tell application \"A\\x\" to activate",
        "tell application \"A\\\" to activate",
        // Safari's current-tab form names the address twice; two addresses are not the form.
        "tell application \"Safari\"\nactivate\nif (count of windows) = 0 then\nmake new document with properties "
        "{URL:\"https://a\"}\nelse\nset URL of current tab of front window to \"https://b\"\nend if\nend tell",
        wrapper.substr(0, wrapper.size() - 1),
    };
    for (const auto& s : scripts) {
        // A refusal is exit code 1 with the refusal line on stderr and nothing on stdout.
        const Outcome o = run_osascript({"-e", s});
        EXPECT_EQ(o.code, 1) << s;
        EXPECT_EQ(o.err, kRefused) << s;
        EXPECT_EQ(o.out, "") << s;
    }
    // Only a single -e followed by one script is accepted. No arguments, a missing script, a
    // script file, another language, two scripts or an extra option are all refused.
    const std::vector<std::string> uses[] = {
        {}, {"-e"}, {"script.scpt"}, {"-l", "JavaScript", "-e", "1"}, {"-e", activate, "-e", activate}, {"-s", "o", "-e", activate},
    };
    for (const auto& args : uses) {
        const Outcome o = run_osascript(args);
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(o.err, kRefused);
    }
}

TEST(ScriptForms, TheAutomationProbeAnswersAsSystemEventsDoes) {
    // The probe gets a fixed answer line and exit 0 instead of a refusal.
    const Outcome o = run_osascript({"-e", kAutomationProbeScript});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, "System Events\n");
}

TEST(StandInsPath, TheFolderGoesLastAndOnlyOnce) {
    using platform::linux_desktop::path_with_folder_last;
    // The folder is appended at the end unless PATH already lists it as a whole entry. A longer
    // entry that merely begins with it, as in the /old case, does not count.
    const std::string f = "/opt/l/libexec/larkspur-automation";
    EXPECT_EQ(path_with_folder_last("/usr/bin:/bin", f), "/usr/bin:/bin:" + f);
    EXPECT_EQ(path_with_folder_last("/usr/bin:" + f, f), "/usr/bin:" + f);
    // Already earlier on PATH: the user's order stands.
    EXPECT_EQ(path_with_folder_last(f + ":/usr/bin", f), f + ":/usr/bin");
    EXPECT_EQ(path_with_folder_last("/usr/bin:" + f + "/old", f), "/usr/bin:" + f + "/old:" + f);
    EXPECT_EQ(path_with_folder_last("", f), f);
    // An unset PATH falls back to some non-empty default, so the test checks only that the result
    // ends with the folder and that something comes before the separator.
    const std::string unset = path_with_folder_last(std::nullopt, f);
    EXPECT_TRUE(unset.ends_with(":" + f)) << unset;
    EXPECT_GT(unset.size(), f.size() + 1);
}

TEST(StandInsPath, TheFirstFolderGoesBeforeTheSystemFoldersAfterAnyOtherOne) {
    using platform::linux_desktop::path_with_folder_before_system;
    const std::string f = "/opt/l/libexec/larkspur-automation/first";
    // The folder goes just before /usr/local/bin/, the first system entry here, trailing slash and
    // all. The two user folders ahead of it keep their lead.
    EXPECT_EQ(path_with_folder_before_system("/tmp/fakebin:/home/u/bin:/usr/local/bin/:/usr/bin", f),
              "/tmp/fakebin:/home/u/bin:" + f + ":/usr/local/bin/:/usr/bin");
    // When the first entry is already a system folder, the folder leads the list.
    EXPECT_EQ(path_with_folder_before_system("/bin:/usr/bin", f), f + ":/bin:/usr/bin");
    // With no system folder at all, the folder is appended.
    EXPECT_EQ(path_with_folder_before_system("/opt/x/bin", f), "/opt/x/bin:" + f);
    EXPECT_EQ(path_with_folder_before_system("/usr/bin:" + f, f), "/usr/bin:" + f);  // where it already is
    // An unset PATH yields a list that begins with the folder and a separator.
    EXPECT_EQ(path_with_folder_before_system(std::nullopt, f).rfind(f + ":", 0), 0u);
}

TEST(ScreenCaptureStandIn, OnlyTheKeyframeArgumentsAreKnown) {
    // Each refusal text is matched exactly: -i is rejected, as are flags with no file name and two
    // file names.
    EXPECT_EQ(run_screencapture({"-i", "a.png"}).err, "screencapture: option -i is not supported on Linux\n");
    EXPECT_EQ(run_screencapture({"-x", "-C"}).err, "screencapture: no file given\n");
    EXPECT_EQ(run_screencapture({"a.png", "b.png"}).err, "screencapture: only one file may be given\n");
    // Valid arguments get as far as the capture itself, which must fail rather than report
    // success.
    EXPECT_NE(run_screencapture({"-x", "-C", "/nonexistent/a.png"}).code, 0);  // no display in the unit tests
}

}  // namespace

TEST(DevToolsGet, TheBodyByItsLengthOrUntilTheCloseAndWhatKeptAnAnswerFromArriving) {
    using fakes::StandInReply;
    // Each scripted reply answers one request, taken in the order scripted, so the four calls
    // below meet them in turn.
    fakes::StandInServer browser;
    browser.script(StandInReply(200, "[{\"id\":\"a\"}]"));
    browser.script(StandInReply::exact("HTTP/1.1 404 Not Found\r\n\r\nno such list"));
    // A chunked answer with an empty body; loopback_get refuses it with an error instead of
    // decoding it.
    browser.script(StandInReply::exact("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"));
    // No answer at all, which surfaces as a closed connection.
    browser.script(StandInReply::none());
    const auto limit = std::chrono::seconds(10);
    const std::string url = browser.url("/json/list");

    auto listed = loopback_get(browser.port(), "/json/list", limit);
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed->status, 200);
    EXPECT_EQ(listed->body, "[{\"id\":\"a\"}]");
    ASSERT_EQ(browser.requests().size(), 1u);
    EXPECT_EQ(browser.requests()[0].target, "/json/list");

    // A 404 is still an answer: its status and body come back as success. The body is read until
    // the close because no length was sent.
    auto missing = loopback_get(browser.port(), "/json/list", limit);
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "no such list");

    // Error texts name the full request URL built from the server's port and path.
    EXPECT_EQ(loopback_get(browser.port(), "/json/list", limit).error(),
              "request to " + url + " failed: the answer has a transfer coding");
    EXPECT_EQ(loopback_get(browser.port(), "/json/list", limit).error(),
              "request to " + url + " failed: the browser closed the connection");
}
