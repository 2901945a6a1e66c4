// The bridge with no window: call envelopes, the gate, the listener registry, the shell's plug-in answers,
// the command sequence and the navigation rule, driven as the GTK backend drives them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bridge/bridge.h"
#include "commands/mod.h"
#include "test_services.h"
#include "fakes/tool_fakes.h"
#include "config/app_config.h"
#include "config/csp.h"
#include "config/global_api.h"
#include "json/json.h"
#include "recording_app.h"

using namespace larkspur;
using namespace larkspur::bridge;
namespace fs = std::filesystem;

namespace {

// The page address every call in these tests comes from unless a case is testing the gate; the
// Gate cases show that another scheme, host or origin is refused before the seal is even looked
// at.
const char* const kOwnPage = "larkspur://localhost/index.html";

// Collects the bridge's answer to one call: resolve and reject both go through done, so the test
// sees either outcome as a single text. A later answer would overwrite the text and raise the
// count, which is why tests read answers to tell whether anything came yet.
struct Answer : platform::Responder {
    void resolve(std::string t) override { done(true, std::move(t)); }
    void reject(std::string t) override { done(false, std::move(t)); }
    // Everything is written under mu, because the bridge may answer from its command thread while
    // the test thread reads answers or text. notify_all wakes a wait that is already blocked.
    void done(bool ok, std::string t) {
        std::lock_guard g(mu);
        ++answers;
        resolved = ok;
        text = std::move(t);
        cv.notify_all();
    }
    // "r<json>" or "e<text>", as the page's transport sees it; "" when nothing came within 10 s.
    std::string wait() {
        std::unique_lock g(mu);
        // The predicate covers an answer that arrived before wait was called, and it also covers
        // spurious wakeups. An empty result makes the test's EXPECT fail instead of letting the
        // test hang.
        if (!cv.wait_for(g, std::chrono::seconds(10), [&] { return answers > 0; })) return "";
        return (resolved ? "r" : "e") + text;
    }
    std::mutex mu;
    std::condition_variable cv;
    int answers = 0;
    bool resolved = false;
    std::string text;
};

// Stands in for the shell's host. It records quits, opened addresses, page callbacks and update
// headers under its own mutex, because the bridge calls it off the test thread. restart and
// download_and_install fail with fixed texts, and the Plugins test matches those texts exactly.
struct FakeHost : ShellHost {
    void quit(int code) override {
        std::lock_guard g(mu);
        quit_code = code;
    }
    Status restart() override { return err("unable to restart the application: Permission denied"); }
    Status open_outside(const std::string& url) override {
        std::lock_guard g(mu);
        opened.push_back(url);
        return ok_status();
    }
    Result<std::string> desktop_dir() override { return std::string("/home/u/Desktop"); }
    void run_callback(int64_t id, std::string payload) override {
        std::lock_guard g(mu);
        callbacks.emplace_back(id, std::move(payload));
    }
    // Keeps the headers the bridge parsed out of the page's arguments and returns a null value,
    // which the page then receives as "rnull".
    Result<json::Value> check_update(const UpdateHeaders& h) override {
        std::lock_guard g(mu);
        headers = h;
        return json::Value();
    }
    // Reports one progress event and then fails. The Plugins test sees that event reach
    // run_callback under the page's onEvent id, and it sees the failure come back as the call's
    // rejection.
    Status download_and_install(int64_t rid, const std::function<void(const json::Value&)>& on_event) override {
        on_event(json::Value::object().set("event", "Started").set("rid", rid));
        return err("installing an update is not possible in this build");
    }
    std::mutex mu;
    std::optional<int> quit_code;
    std::vector<std::string> opened;
    std::vector<std::pair<int64_t, std::string>> callbacks;
    UpdateHeaders headers;
};

// One bridge as the shell builds it, with the seal read back from the transport it sealed.
struct Rig {
    // Members are built in declaration order, so app, host and context all exist before bridge,
    // which is given all three. By default it registers four plug-ins; the Plugins tests pass a
    // smaller set to check that plug-ins left out are refused.
    explicit Rig(bool automation = false, std::set<std::string> plugins = {"shell", "global-shortcut", "updater",
                                                                        "process"})
        : context(config::build_app_context(config::embedded_asset_store())),
          bridge(context, std::move(plugins), automation, app, host) {
        std::smatch m;
        // static, so the pattern is compiled once for every Rig. The seal is 64 lowercase hex
        // characters inside the first injected script.
        static const std::regex seal_in_source("var seal = '([0-9a-f]{64})';");
        // When the pattern is not found, seal stays empty. The Gate test's size assertion then
        // stops the run, rather than letting every later post fail in a confusing way.
        if (std::regex_search(context.injected_scripts.front().source, m, seal_in_source)) seal = m[1];
    }
    // What a frame posts: with the seal unless told otherwise.
    std::string post(const std::string& cmd, const std::string& args_json = "{}", const char* page = kOwnPage,
                     std::optional<std::string> seal_used = std::nullopt) {
        // args_json is spliced in unquoted, so callers must pass JSON text. Only cmd and the seal
        // are quoted. A seal_used given as "" or a truncated seal replaces the real one, which is
        // how the gate cases forge a call.
        std::string text = "{\"cmd\":" + json::quote(cmd) + ",\"args\":" + args_json +
                           ",\"seal\":" + json::quote(seal_used.value_or(seal)) + "}";
        return receive(text, page);
    }
    // std::nullopt stands for a message that is not text at all; the first Envelope check expects
    // exactly that answer for it. Each call gets a fresh Answer, so counts and text never carry
    // over from one call to the next.
    std::string receive(std::optional<std::string> text, const char* page = kOwnPage) {
        auto a = std::make_shared<Answer>();
        bridge.receive(text, page, a);
        return a->wait();
    }
    larkspur::testing::RecordingApp app;
    FakeHost host;
    config::AppContext context;
    Bridge bridge;
    std::string seal;
};

}  // namespace

TEST(Envelope, MalformedCallsAreAnsweredWithWhatIsWrong) {
    Rig rig;
    // The dispatcher claims no command. Every answer below must therefore come from the envelope
    // parser, before any dispatch happens.
    rig.bridge.start([](platform::Call) { return false; });
    EXPECT_EQ(rig.receive(std::nullopt), "emalformed call: expected the call as JSON text");
    EXPECT_EQ(rig.receive("{\"args\":{}}"), "emalformed call: no command name");
    EXPECT_EQ(rig.receive("{\"cmd\":7}"), "emalformed call: no command name");
    EXPECT_EQ(rig.receive("[\"load_workflows\"]"), "emalformed call: no command name");
    // Only the prefix is compared, because the rest of this message is the JSON parser's own
    // description of the truncated text.
    EXPECT_EQ(rig.receive("{\"cmd\":").rfind("emalformed call: ", 0), 0u);

    // bytes counts only when it is the boolean true; the second case shows that the string "yes"
    // leaves it off. When args is absent, it comes back as an object.
    auto env = parse_envelope(std::string("{\"cmd\":\"x\",\"bytes\":true,\"seal\":\"s\"}"));
    ASSERT_TRUE(env.ok());
    EXPECT_TRUE(env->bytes_payload);
    EXPECT_EQ(env->seal, "s");
    EXPECT_TRUE(env->args.is_object());
    auto plain = parse_envelope(std::string("{\"cmd\":\"x\",\"args\":[1],\"bytes\":\"yes\"}"));
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(plain->bytes_payload);
    EXPECT_TRUE(plain->args.is_array());
}

TEST(Gate, OnlyTheMainFrameOfTheOwnPageGetsThrough) {
    Rig rig;
    std::vector<std::string> served;
    rig.bridge.start([&](platform::Call c) {
        served.push_back(c.name);
        c.responder->resolve("null");
        return true;
    });
    // The placeholder slot in the transport script has been replaced by the seal (checked just
    // below). Otherwise the page would carry the slot's text instead of the seal.
    ASSERT_EQ(rig.seal.size(), 64u) << "the transport carries the seal";
    EXPECT_EQ(rig.context.injected_scripts.front().source.find(config::kCallSealSlot), std::string::npos);
    // The served policy hashes the scripts as injected, seal and all.
    EXPECT_EQ(rig.context.assets.asset_script_hashes.front(),
              config::script_hash_source(rig.context.injected_scripts.front().source));
    // A second Rig draws a different seal, so a seal from one run is no use against another.
    EXPECT_NE(Rig().seal, rig.seal) << "each shell draws its own";

    // Two refusals are told apart. Any other origin gets the "own pages" text. The own page with a
    // missing, empty, all-zero or 63-character seal gets the "main frame" text, so the origin is
    // checked first and the seal second.
    const std::string frame = "eCommand execute_shell_command not allowed: only the main frame of the application's "
                              "own pages may call commands";
    struct Case {
        const char* page;
        std::optional<std::string> seal;
        std::string answer;
    } cases[] = {
        {"http://127.0.0.1:8000/", std::nullopt,
         "eCommand execute_shell_command not allowed: only the application's own pages may call commands"},
        {"larkspur://other/index.html", std::nullopt,
         "eCommand execute_shell_command not allowed: only the application's own pages may call commands"},
        {kOwnPage, std::string(""), frame},
        {kOwnPage, std::string(64, '0'), frame},
        {kOwnPage, rig.seal.substr(0, 63), frame},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rig.post("execute_shell_command", "{\"command\":\"touch x\"}", c.page, c.seal), c.answer) << c.page;
    EXPECT_EQ(rig.receive("{\"cmd\":\"execute_shell_command\",\"args\":{}}"), frame) << "no seal at all";
    // None of the refused posts reached the dispatcher. Only the correctly sealed call below is
    // served.
    EXPECT_TRUE(served.empty());

    EXPECT_EQ(rig.post("execute_shell_command", "{\"command\":\"true\"}"), "rnull");
    EXPECT_EQ(served, std::vector<std::string>{"execute_shell_command"});

    // Shell commands also pass the allowlist.
    EXPECT_EQ(rig.post("plugin:window|set_position"),
              "eplugin:window|set_position not allowed: the command is not in the application's allowlist");
    EXPECT_EQ(rig.post("plugin:global-shortcut|register"),
              "eplugin:global-shortcut|register not allowed: the command is not in the application's allowlist");
    EXPECT_EQ(rig.post("plugin:automation|ready"),
              "eplugin:automation|ready not allowed: the command is not in the application's allowlist")
        << "the driver's commands exist under --automation only";
    EXPECT_EQ(rig.post("plugin:window|title"), "eplugin:window|title: not supported on this platform");
}

TEST(Gate, ShellOpenTakesWebAddressesWithAHostMailAndPhone) {
    // Accepted: the scheme in any case, a user part, a port, an IPv6 literal, and mailto or tel
    // with something after the colon.
    for (const char* ok : {"https://example.org/x?y=1", "http://localhost:3000/", "HTTPS://EXAMPLE.ORG",
                           "http://user@example.org/", "http://[::1]:8080/x", "mailto:someone@example.org",
                           "tel:+441234"})
        EXPECT_TRUE(check_open_url(ok).ok()) << ok;
    // Refused: other schemes, bare paths, a scheme with nothing after it, an embedded newline, and
    // every http or https form whose host is empty, whether that comes from three slashes, a port
    // only, a user only, a query or fragment right after the slashes, or empty brackets.
    for (const char* no : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "x-apple.systempreferences:x",
                           "https:", "http:/x", "mailto:", "ftp://example.org", "https://example.org/\nx", "",
                           "http:///etc/passwd", "https://:443/", "http://user@/x", "http://?q", "http://#f",
                           "http://[]/"})
        EXPECT_FALSE(check_open_url(no).ok()) << no;
    // The error names the reason (a missing host, or a scheme outside the four allowed) and ends
    // with the address as given.
    EXPECT_EQ(check_open_url("http:///etc/passwd").error(),
              "Not allowed to open this address (an http or https link needs a host): http:///etc/passwd");
    EXPECT_EQ(check_open_url("file:///etc/passwd").error(),
              "Not allowed to open this address (only http, https, mailto and tel links): file:///etc/passwd");
}

TEST(Gate, TheWindowNeverGoesToAnotherOriginOnItsOwn) {
    using K = NavigationKind;
    using V = NavigationVerdict;
    struct Case {
        // Each navigation is an address, its kind and three flags. Following the groups below, the
        // first flag goes with a user gesture, the second with the driver's own loads and the
        // third with a request for another window.
        Navigation nav;
        bool automation;
        V verdict;
    } cases[] = {
        {{"larkspur://localhost/index.html", K::Other, false, false, false}, false, V::Load},
        {{"about:srcdoc", K::Other, false, false, false}, false, V::Load},
        {{"about:blank", K::Other, false, false, false}, true, V::Load},
        // location.href = ... from the page, with and without the driver about.
        {{"https://example.org/", K::Other, false, false, false}, true, V::Refuse},
        {{"https://example.org/", K::Other, false, false, false}, false, V::Refuse},
        {{"https://example.org/", K::BackForward, false, false, false}, true, V::Refuse},
        // The driver's own loads.
        {{"http://127.0.0.1:8000/", K::Other, false, true, false}, true, V::Load},
        {{"http://127.0.0.1:8000/", K::Other, false, true, false}, false, V::Refuse},
        // Links and gestures go outside, when the address may be opened there.
        {{"https://example.org/", K::LinkClicked, false, false, false}, false, V::OpenOutside},
        {{"mailto:a@example.org", K::Other, true, false, false}, true, V::OpenOutside},
        {{"file:///etc/passwd", K::LinkClicked, true, false, false}, false, V::Refuse},
        {{"http:///etc/passwd", K::LinkClicked, true, false, false}, false, V::Refuse},
        // There is one window only.
        {{"larkspur://localhost/index.html", K::LinkClicked, true, false, true}, false, V::Refuse},
        {{"https://example.org/", K::Other, false, true, true}, true, V::Refuse},
        {{"https://example.org/", K::LinkClicked, true, false, true}, false, V::OpenOutside},
    };
    // The third argument says whether the shell plug-in is registered. Every case here has it on,
    // and the final check turns it off.
    for (const auto& c : cases)
        EXPECT_EQ(navigation_verdict(c.nav, c.automation, true), c.verdict)
            << c.nav.uri << " kind " << int(c.nav.kind) << " automation " << c.automation;
    // Traced: this is a link to an address that check_open_url accepts, so it would go outside.
    // With no shell plug-in registered it is refused instead, and the window still does not leave.
    EXPECT_EQ(navigation_verdict({"https://example.org/", K::LinkClicked, true, false, false}, false, false),
              V::Refuse)
        << "without the shell plug-in nothing opens outside";
}

TEST(Events, OneNameCheckAndTheApplicationsOwnNames) {
    for (const char* ok : {"hotkey-fired", "a/b:c_d-9", "X"}) EXPECT_TRUE(check_event_name(ok).ok()) << ok;
    // Refused: an empty name, a space, a non-ASCII letter, and a dot. The error repeats the
    // offending name after the colon, so an empty name leaves the message ending in ": ".
    for (const char* no : {"", "hotkey fired", "ünicode", "a.b"}) {
        auto st = check_event_name(no);
        ASSERT_FALSE(st.ok()) << no;
        EXPECT_EQ(st.error(), std::string("only alphanumeric, '-', '/', ':', '_' permitted for event names: ") + no);
    }
    // The page may not emit these names. recording-anything is refused along with the listed
    // recording names.
    for (const char* native : {"hotkey-fired", "schedule-fired", "capture-started", "capture-cancelled",
                               "coordinate-captured", "recording-started", "recording-event", "recording-stopped",
                               "recording-anything"})
        EXPECT_EQ(check_page_event(native).error(), std::string("event ") + native + " is emitted by the application only");
    // A name that merely contains hotkey-fired or capture-started, before or after other text, is
    // still free for pages to emit.
    for (const char* page : {"e2e-ping", "hotkey-fired-x", "my-capture-started"})
        EXPECT_TRUE(check_page_event(page).ok()) << page;
}

TEST(Events, ListenersPerNameUntilTheNextPage) {
    // Keeps listener ids per event name. has_listener stays true while any id remains for that
    // name.
    ListenerRegistry r;
    r.listen("hotkey-fired", 1);
    r.listen("hotkey-fired", 2);
    r.listen("schedule-fired", 3);
    r.unlisten("hotkey-fired", 1);
    EXPECT_TRUE(r.has_listener("hotkey-fired"));
    r.unlisten("hotkey-fired", 2);
    // Removing the same id twice, or an id under a name that was never registered, does nothing
    // and raises nothing.
    r.unlisten("hotkey-fired", 2);
    r.unlisten("never", 9);
    EXPECT_FALSE(r.has_listener("hotkey-fired"));
    EXPECT_TRUE(r.has_listener("schedule-fired"));
    // clear drops every name at once; page_committed uses this so that each new page starts with
    // no listeners.
    r.clear();
    EXPECT_FALSE(r.has_listener("schedule-fired"));
}

TEST(Plugins, AnswersOfTheShellsOwnCommands) {
    Rig rig;
    rig.bridge.start([](platform::Call) { return false; });
    EXPECT_EQ(rig.post("plugin:app|name"), "r\"Larkspur Automation\"");
    EXPECT_EQ(rig.post("plugin:app|version"), "r\"0.1.0\"");
    // The desktop path comes from the host. Only "desktop" is known; "home" is rejected, and the
    // rejection names it.
    EXPECT_EQ(rig.post("plugin:path|resolve_directory", R"({"directory":"desktop"})"), "r\"/home/u/Desktop\"");
    EXPECT_EQ(rig.post("plugin:path|resolve_directory", R"({"directory":"home"})"),
              "eplugin:path|resolve_directory: unknown directory \"home\"");

    // Listening, through the page's listener registry; a new page starts with none.
    EXPECT_EQ(rig.post("plugin:event|listen", R"({"event":"hotkey-fired","handler":7})"), "r7");
    EXPECT_TRUE(rig.bridge.has_listener("hotkey-fired"));
    EXPECT_EQ(rig.post("plugin:event|unlisten", R"({"event":"hotkey-fired","eventId":7})"), "rnull");
    EXPECT_FALSE(rig.bridge.has_listener("hotkey-fired"));
    EXPECT_EQ(rig.post("plugin:event|listen", R"({"event":"schedule-fired","handler":8})"), "r8");
    rig.bridge.page_committed();
    EXPECT_FALSE(rig.bridge.has_listener("schedule-fired"));
    EXPECT_EQ(rig.post("plugin:event|listen", R"({"event":"bad name","handler":1})"),
              "eonly alphanumeric, '-', '/', ':', '_' permitted for event names: bad name");
    // A missing event name goes through the same name check as an empty string.
    EXPECT_EQ(rig.post("plugin:event|listen", R"({"handler":1})"),
              "eonly alphanumeric, '-', '/', ':', '_' permitted for event names: ");
    // A handler of 1.5 is not taken as an id, so the call fails as if the id were missing.
    EXPECT_EQ(rig.post("plugin:event|listen", R"({"event":"x","handler":1.5})"),
              "eplugin:event|listen: missing listener id");

    // The page's emit uses the same reserved-name rule as check_page_event.
    EXPECT_EQ(rig.post("plugin:event|emit", R"({"event":"recording-event","payload":{}})"),
              "eevent recording-event is emitted by the application only");
    EXPECT_EQ(rig.post("plugin:event|emit_to", R"({"event":"mine","payload":{}})"),
              "eplugin:event|emit_to: not supported on this platform");

    // Shell open: checked here, opened by the host.
    EXPECT_EQ(rig.post("plugin:shell|open", R"({"path":"http:///etc/passwd"})"),
              "eNot allowed to open this address (an http or https link needs a host): http:///etc/passwd");
    EXPECT_EQ(rig.post("plugin:shell|open", "{}"), "eplugin:shell|open: missing the address to open");
    EXPECT_EQ(rig.post("plugin:shell|open", R"({"path":"https://example.org/help"})"), "rnull");
    EXPECT_EQ(rig.host.opened, std::vector<std::string>{"https://example.org/help"});

    // Updates: the host's updater, its progress through the page's callback.
    EXPECT_EQ(rig.post("plugin:updater|check", R"({"headers":[["X-Test","1"],["bad"]]})"), "rnull");
    // Headers arrive as [name, value] pairs. The one-element ["bad"] entry is dropped without
    // failing the call.
    EXPECT_EQ(rig.host.headers, (UpdateHeaders{{"X-Test", "1"}}));
    EXPECT_EQ(rig.post("plugin:updater|download_and_install", R"({"rid":3,"onEvent":12})"),
              "einstalling an update is not possible in this build");
    // The host's progress event reaches the page through callback 12, the onEvent id, as compact
    // JSON. This happens before the call's own rejection.
    EXPECT_EQ(rig.host.callbacks, (std::vector<std::pair<int64_t, std::string>>{{12, R"({"event":"Started","rid":3})"}}));
    EXPECT_EQ(rig.post("plugin:updater|download_and_install", R"({"onEvent":12})"),
              "eplugin:updater|download_and_install: missing the update id");

    EXPECT_EQ(rig.post("plugin:process|restart"), "eunable to restart the application: Permission denied");
    EXPECT_EQ(rig.post("plugin:process|exit", R"({"code":3})"), "rnull");
    EXPECT_EQ(rig.host.quit_code, 3);
    // None of the answers in this test emitted anything to the application.
    EXPECT_TRUE(rig.app.events.empty());
}

TEST(Plugins, UnregisteredPluginsAndTheDriversCommands) {
    // This bridge has only the process plug-in. shell and updater are refused as unregistered
    // before the host is touched. No dispatcher is started in this test, so plug-in commands are
    // answered without one.
    Rig bare(false, {"process"});
    EXPECT_EQ(bare.post("plugin:shell|open", R"({"path":"https://example.org/"})"), "eplugin shell is not registered");
    EXPECT_EQ(bare.post("plugin:updater|check"), "eplugin updater is not registered");
    EXPECT_TRUE(bare.host.opened.empty());

    Rig driven(true);
    EXPECT_EQ(driven.post("plugin:automation|ready"), "rnull");
    // Under --automation, emit_from_thread emits to the application. It applies the same
    // reserved-name and name-format checks as the page's own emit, so only e2e-ping reaches
    // app.events.
    EXPECT_EQ(driven.post("plugin:automation|emit_from_thread", R"({"event":"e2e-ping","payload":{"n":1}})"), "rnull");
    for (const char* native : {"hotkey-fired", "schedule-fired", "coordinate-captured", "capture-started"})
        EXPECT_EQ(driven.post("plugin:automation|emit_from_thread",
                              std::string(R"({"event":")") + native + R"(","payload":{"workflowId":"w"}})"),
                  std::string("eevent ") + native + " is emitted by the application only");
    EXPECT_EQ(driven.post("plugin:automation|emit_from_thread", R"({"event":"bad name"})"),
              "eonly alphanumeric, '-', '/', ':', '_' permitted for event names: bad name");
    EXPECT_EQ(driven.app.events, (std::vector<std::pair<std::string, std::string>>{{"e2e-ping", R"({"n":1})"}}));
    // listening reports the page's listener registry: false before the listen call and true after
    // it.
    EXPECT_EQ(driven.post("plugin:automation|listening", R"({"event":"hotkey-fired"})"), "rfalse");
    EXPECT_EQ(driven.post("plugin:event|listen", R"({"event":"hotkey-fired","handler":3})"), "r3");
    EXPECT_EQ(driven.post("plugin:automation|listening", R"({"event":"hotkey-fired"})"), "rtrue");
    EXPECT_EQ(driven.post("plugin:automation|nope"), "eplugin:automation|nope: not supported on this platform");
}

TEST(CommandSequence, OneAtATimeInDeliveryOrderAndCallsBeforeTheStartWait) {
    Rig rig;
    std::mutex mu;
    std::vector<std::string> order;
    std::atomic<int> running{0}, most{0};
    std::vector<std::shared_ptr<Answer>> answers;
    auto push = [&](const std::string& name) {
        auto a = std::make_shared<Answer>();
        rig.bridge.receive("{\"cmd\":" + json::quote(name) + ",\"args\":{},\"seal\":\"" + rig.seal + "\"}", kOwnPage, a);
        answers.push_back(a);
    };
    // All 43 calls are queued before start. They must wait until start, and then come out in the
    // order they were delivered.
    for (int i = 0; i < 40; ++i) push("cmd_" + std::to_string(i));
    push("throws");
    push("unknown_command");
    push("last");
    rig.bridge.start([&](platform::Call c) {
        // A dispatcher that returns false makes the bridge answer "Command ... not found". A throw
        // is turned into a rejection carrying the exception's text, and the sequence then carries
        // on with "last".
        if (c.name == "unknown_command") return false;
        if (c.name == "throws") throw std::runtime_error("the body threw");
        EXPECT_EQ(c.app, &rig.app);
        // running counts bodies in flight, and most keeps its peak. The 1 ms sleep gives any
        // overlap time to show, so a peak of 1 means the commands ran one at a time.
        most = std::max(most.load(), ++running);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            std::lock_guard g(mu);
            order.push_back(c.name);
        }
        --running;
        c.responder->resolve(json::quote(c.name));
        return true;
    });
    for (int i = 0; i < 40; ++i) EXPECT_EQ(answers[i]->wait(), "r\"cmd_" + std::to_string(i) + "\"");
    EXPECT_EQ(answers[40]->wait(), "ethe body threw");
    EXPECT_EQ(answers[41]->wait(), "eCommand unknown_command not found");
    EXPECT_EQ(answers[42]->wait(), "r\"last\"");
    // 41 = the 40 numbered commands plus "last"; "throws" and "unknown_command" never reach
    // push_back.
    ASSERT_EQ(order.size(), 41u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(order[i], "cmd_" + std::to_string(i));
    EXPECT_EQ(most.load(), 1);
}

TEST(CommandSequence, ABytesPayloadReachesTheDispatcherWithoutArguments) {
    Rig rig;
    std::optional<platform::Call> seen;
    std::mutex mu;
    rig.bridge.start([&](platform::Call c) {
        // The responder is copied out before c is moved into seen, because c is no longer usable
        // after the move.
        auto responder = c.responder;
        {
            // Kept before the answer goes out: the test reads it as soon as the answer arrives.
            std::lock_guard g(mu);
            seen = std::move(c);
        }
        responder->resolve("null");
        return true;
    });
    auto a = std::make_shared<Answer>();
    rig.bridge.receive("{\"cmd\":\"save_workflows\",\"bytes\":true,\"seal\":\"" + rig.seal + "\"}", kOwnPage, a);
    EXPECT_EQ(a->wait(), "rnull");
    std::lock_guard g(mu);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->bytes_payload);
    // With a bytes payload, the call carries no arguments at all, not even an empty object.
    EXPECT_FALSE(seen->args);
}

TEST(CommandSequence, AnAtOnceCommandIsServedOnTheCallersThreadOnlyWhenNothingElseWaits) {
    Rig rig;
    std::mutex mu;
    std::condition_variable cv;
    bool release = false;
    std::vector<std::pair<std::string, bool>> served;  // name, on the caller's thread
    const auto caller = std::this_thread::get_id();
    rig.bridge.start(
        [&](platform::Call c) {
            if (c.name == "slow") {
                std::unique_lock g(mu);
                cv.wait(g, [&] { return release; });
            }
            {
                std::lock_guard g(mu);
                served.emplace_back(c.name, std::this_thread::get_id() == caller);
            }
            c.responder->resolve(json::quote(c.name));
            return true;
        },
        [](std::string_view name) { return name == "quick" ? platform::CommandRoute::AtOnce : platform::CommandRoute::Sequence; });
    auto send = [&](const std::string& name) {
        auto a = std::make_shared<Answer>();
        rig.bridge.receive("{\"cmd\":" + json::quote(name) + ",\"args\":{},\"seal\":\"" + rig.seal + "\"}", kOwnPage, a);
        return a;
    };

    // Idle: answered before receive returns, on this thread.
    auto first = send("quick");
    {
        // Read under the Answer's own mutex right after receive returns: one answer already means
        // it was served on the caller's thread.
        std::lock_guard g(first->mu);
        EXPECT_EQ(first->answers, 1);
    }
    EXPECT_EQ(first->wait(), "r\"quick\"");
    // Behind a running command and a waiting one: it waits its turn on the command thread.
    auto slow = send("slow");
    auto other = send("other");
    auto second = send("quick");
    {
        std::lock_guard g(mu);
        // release is set under mu, so slow's wait cannot miss it between checking the flag and
        // sleeping.
        release = true;
    }
    cv.notify_all();
    EXPECT_EQ(slow->wait(), "r\"slow\"");
    EXPECT_EQ(other->wait(), "r\"other\"");
    EXPECT_EQ(second->wait(), "r\"quick\"");
    // A plain command never runs here.
    EXPECT_EQ(send("other")->wait(), "r\"other\"");
    std::lock_guard g(mu);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"quick", true}, {"slow", false}, {"other", false}, {"quick", false}, {"other", false}};
    EXPECT_EQ(served, expected);
}

TEST(CommandSequence, AnIconIsAnsweredWhileALongCommandRuns) {
    // The real dispatcher: a shell command that runs until the test lets it end, then an icon request.
    const fs::path dir = larkspur::testing::make_temp_dir("beside");
    const fs::path fifo = dir / "release";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Rig rig;
    rig.bridge.start([](platform::Call c) { return handle_invoke(std::move(c), larkspur::tests::shared_services()); },
                     [](std::string_view name) { return route_of(name); });
    auto send = [&](const std::string& cmd, const std::string& args) {
        auto a = std::make_shared<Answer>();
        rig.bridge.receive("{\"cmd\":" + json::quote(cmd) + ",\"args\":" + args + ",\"seal\":\"" + rig.seal + "\"}",
                           kOwnPage, a);
        return a;
    };
    auto shell = send("execute_shell_command",
                      json::write_compact(json::Value::object().set("command", "cat " + fifo.string())));
    auto icon = send("get_app_icon", R"({"path":"/nowhere/Missing.app"})");
    // The icon for a missing path answers null while the shell command is still unanswered, so the
    // icon was not queued behind it.
    EXPECT_EQ(icon->wait(), "rnull");
    {
        std::lock_guard g(shell->mu);
        EXPECT_EQ(shell->answers, 0);  // still running
    }
    ::close(::open(fifo.c_str(), O_WRONLY));  // cat reads an empty pipe and ends
    EXPECT_EQ(shell->wait(), "r\"\"");
    // Removes the fifo together with its directory, so nothing is left behind after the test.
    fs::remove_all(dir);
}
