// The command table and its argument readers, through handle_invoke as the shell calls it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bridge/emit.h"
#include "commands/automation/capture.h"
#include "commands/mod.h"
#include "commands/recorder/state.h"
#include "commands/web.h"
#include "json/json.h"
#include "support/blocking_pool.h"

using namespace larkspur;

namespace {

// Drives handle_invoke with calls built the way the shell sends them and checks how each command
// answers. NullApp records delivered events under a lock, has no data folder or windows, and runs
// main-thread work inline; Captured is the Responder whose resolve and reject record the answer
// count, the answering thread, success and text, and wake wait_answer. invoke parses the JSON
// arguments, wires a fresh Captured and the app into a Call and dispatches it with one Services
// built from statics, so every call in the process shares one recorder, web-load flag and capture
// state. The tests pin exact argument-error texts, optional and extra keys, whole-name matching,
// the route each command takes, bytes payloads, icon jobs on the shared BlockingPool and
// event-name checks.
class NullApp : public platform::App {
public:
    // Guarded by the lock because events may arrive from worker threads.
    void deliver_event(const std::string& name, const std::string& payload) override {
        std::lock_guard<std::mutex> g(lock);
        events.emplace_back(name, payload);
    }
    // Every command that needs the data folder gets this error, so its body answers without
    // touching disk.
    Result<std::filesystem::path> app_data_dir() const override { return err("no data dir in this test"); }
    platform::Window* window(std::string_view) override { return nullptr; }
    // Runs the work at once on the calling thread.
    void run_on_main(std::function<void()> fn) override { fn(); }
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> events;
};

struct Captured : Responder {
    void resolve(std::string t) override { done(true, std::move(t)); }
    void reject(std::string t) override { done(false, std::move(t)); }
    // Both answers funnel here and notify under the lock, so a test thread waiting in wait_answer
    // sees the update made on a worker thread.
    void done(bool ok, std::string t) {
        std::lock_guard<std::mutex> g(lock);
        ++answers;
        // Kept so a test can tell whether the answer came from the caller's thread or from a pool
        // worker.
        thread = std::this_thread::get_id();
        resolved = ok;
        text = std::move(t);
        cv.notify_all();
    }
    bool wait_answer() {
        std::unique_lock<std::mutex> g(lock);
        // True as soon as one answer has arrived; false if none comes within ten seconds.
        return cv.wait_for(g, std::chrono::seconds(10), [&] { return answers > 0; });
    }
    std::mutex lock;
    std::condition_variable cv;
    int answers = 0;
    std::thread::id thread;
    bool resolved = false;
    std::string text;
};

struct Outcome {
    // Whether handle_invoke recognised the name; false means no answer is given at all.
    bool matched;
    std::shared_ptr<Captured> answer;
};

Outcome invoke(NullApp& app, const std::string& name, const std::string& args_json, bool bytes = false) {
    Call call;
    call.name = name;
    // A bytes-payload call carries no arguments, so args_json is not read.
    if (!bytes) {
        auto parsed = json::parse(args_json);
        EXPECT_TRUE(std::holds_alternative<json::Value>(parsed)) << args_json;
        call.args = std::get<json::Value>(std::move(parsed));
    }
    call.bytes_payload = bytes;
    auto cap = std::make_shared<Captured>();
    call.responder = cap;
    call.app = &app;
    // Built once and shared by every invoke in the process, so state such as the web-load flag
    // carries from one test to the next.
    static recorder::Recorder recorder;
    static WebLoad web_load;
    static capture::CaptureState capture;
    static Services services{recorder, web_load, capture};
    // The result only says the name matched; the answer may already be in cap or may come later
    // from another thread.
    bool matched = handle_invoke(std::move(call), services);
    return {matched, cap};
}

struct RejectCase {
    const char* command;
    const char* args;
    // The exact rejection text, of the form "invalid args `key` for command `name`: reason".
    const char* error;
};

}  // namespace

TEST(Dispatcher, ArgumentErrorsHaveTheExactTexts) {
    // Both 10.0 and 1e1 are reported as the float 10.0; 3000000000 is above the i32 maximum
    // 2147483647, and -2147483649 is one below the minimum -2147483648.
    const RejectCase cases[] = {
        {"focus_main_window", "{}",
         "invalid args `pinTop` for command `focus_main_window`: command focus_main_window missing required key pinTop"},
        {"focus_main_window", R"({"pinTop":null})",
         "invalid args `pinTop` for command `focus_main_window`: invalid type: null, expected a boolean"},
        {"move_and_click_mouse", R"({"x":10.0,"y":1,"button":"left"})",
         "invalid args `x` for command `move_and_click_mouse`: invalid type: floating point `10.0`, expected i32"},
        {"move_and_click_mouse", R"({"x":1e1,"y":1,"button":"left"})",
         "invalid args `x` for command `move_and_click_mouse`: invalid type: floating point `10.0`, expected i32"},
        {"move_and_click_mouse", R"({"x":3000000000,"y":1,"button":"left"})",
         "invalid args `x` for command `move_and_click_mouse`: invalid value: integer `3000000000`, expected i32"},
        {"move_and_click_mouse", R"({"x":-2147483649,"y":1,"button":"left"})",
         "invalid args `x` for command `move_and_click_mouse`: invalid value: integer `-2147483649`, expected i32"},
        {"move_and_click_mouse", R"({"x":"5","y":1,"button":"left"})",
         "invalid args `x` for command `move_and_click_mouse`: invalid type: string \"5\", expected i32"},
        // Two keys missing: only the first in table order is reported.
        {"move_and_click_mouse", R"({"button":"left"})",
         "invalid args `x` for command `move_and_click_mouse`: command move_and_click_mouse missing required key x"},
        {"web_navigate", R"({"browser":"chrome","url":"https://a.example","newTab":"yes"})",
         "invalid args `newTab` for command `web_navigate`: invalid type: string \"yes\", expected a boolean"},
        {"google_sheets_execute", R"({"op":"append","spreadsheetId":"s","sheet":"t","range":"A1"})",
         "invalid args `values` for command `google_sheets_execute`: command google_sheets_execute missing required key values"},
        {"simulate_shortcut", R"({"modifiers":["cmd",1],"key":"c"})",
         "invalid args `modifiers` for command `simulate_shortcut`: invalid type: integer `1`, expected a string"},
        {"simulate_shortcut", R"({"modifiers":{"a":1},"key":"c"})",
         "invalid args `modifiers` for command `simulate_shortcut`: invalid type: map, expected a sequence"},
        {"show_notification", R"({"title":["x"],"message":"m"})",
         "invalid args `title` for command `show_notification`: invalid type: sequence, expected a string"},
        {"show_notification", R"({"title":true,"message":"m"})",
         "invalid args `title` for command `show_notification`: invalid type: boolean `true`, expected a string"},
        {"execute_workflow_block", R"({"block":{"id":"b","type":"shell","title":"t"}})",
         "invalid args `block` for command `execute_workflow_block`: missing field `value`"},
        {"save_workflows", R"({"workflows":{}})",
         "invalid args `workflows` for command `save_workflows`: invalid type: map, expected a sequence"},
        // The list as its JSON text: read as the value would be, failures named after `workflows`.
        {"save_workflows", R"({"workflowsJson":"{}"})",
         "invalid args `workflows` for command `save_workflows`: invalid type: map, expected a sequence"},
        {"save_workflows", R"({"workflowsJson":"[{\"id\":\"w\",\"name\":\"n\",\"updatedAt\":1}]"})",
         "invalid args `workflows` for command `save_workflows`: missing field `blocks`"},
        {"save_workflows", R"({"workflowsJson":"[ x"})",
         "invalid args `workflows` for command `save_workflows`: expected value"},
        {"save_workflows", R"({"workflowsJson":5})",
         "invalid args `workflowsJson` for command `save_workflows`: invalid type: integer `5`, expected a string"},
        {"save_workflows", R"({"workflowsJson":null})",
         "invalid args `workflows` for command `save_workflows`: command save_workflows missing required key workflows"},
        {"execute_workflow_block", "{}",
         "invalid args `block` for command `execute_workflow_block`: command execute_workflow_block missing required key block"},
    };
    NullApp app;
    // The answer is read without waiting, so each argument error must be given once and before
    // handle_invoke returns.
    for (const auto& c : cases) {
        auto out = invoke(app, c.command, c.args);
        ASSERT_TRUE(out.matched) << c.command;
        EXPECT_EQ(out.answer->answers, 1) << c.command << " " << c.args;
        EXPECT_FALSE(out.answer->resolved) << c.command << " " << c.args;
        EXPECT_EQ(out.answer->text, c.error) << c.command << " " << c.args;
    }
}

TEST(Dispatcher, AbsentOrNullOptionalsAndExtraKeysRunTheBody) {
    // Each of these reaches its body: the answer is the body's own, not an argument error.
    const std::pair<const char*, const char*> cases[] = {
        {"web_navigate", R"({"browser":"chrome","url":"https://a.example"})"},
        {"web_navigate", R"({"browser":"chrome","url":"https://a.example","newTab":null})"},
        {"google_sheets_execute", R"({"op":"append","spreadsheetId":"s","sheet":"t","range":"A1","values":"[]"})"},
        {"web_click_selector", R"({"browser":"chrome","script":"x","unused":[1,2,{"deep":true}]})"},
        {"save_workflows", R"({"workflowsJson":"[]"})"},
        {"save_workflows", R"({"workflows":[]})"},
    };
    NullApp app;
    for (const auto& [name, args] : cases) {
        auto out = invoke(app, name, args);
        ASSERT_TRUE(out.matched);
        // These bodies may answer later from another thread, so the test waits before reading the
        // answer.
        ASSERT_TRUE(out.answer->wait_answer()) << name;  // the Google commands answer from their own order
        EXPECT_EQ(out.answer->answers, 1);
        // Only the absence of an argument error is checked; the body may still reject, for
        // instance for want of a data folder.
        EXPECT_EQ(out.answer->text.find("invalid args"), std::string::npos) << name << " " << args << " -> "
                                                                            << out.answer->text;
    }
}

TEST(Dispatcher, NamesMatchWholeAndCaseSensitive) {
    NullApp app;
    // Case changes, surrounding spaces, prefixes, extended names, the empty name and a
    // plugin-style name all fail to match and get no answer.
    for (const char* name : {"Web_extract", "web_extract ", " web_extract", "web_extrac", "web", "",
                             "request_screen_recording_permission_", "plugin:shell|open"}) {
        auto out = invoke(app, name, "{}");
        EXPECT_FALSE(out.matched) << name;
        EXPECT_EQ(out.answer->answers, 0) << name;
    }
    // The shortest and the longest names of the table both match.
    EXPECT_TRUE(invoke(app, "web_extract", "{}").matched);
    EXPECT_TRUE(invoke(app, "request_screen_recording_permission", "{}").matched);
}

TEST(Dispatcher, TheWebLoadFlagAnswersAtOnceAndIconsRunBeside) {
    using platform::CommandRoute;
    // AtOnce for the two web-load flag commands, Beside for get_app_icon, and Sequence for
    // everything else, near misses and the empty name included.
    const std::pair<const char*, CommandRoute> cases[] = {
        {"check_web_load_status", CommandRoute::AtOnce},   {"reset_web_load_status", CommandRoute::AtOnce},
        {"get_app_icon", CommandRoute::Beside},            {"check_browser_dom_ready", CommandRoute::Sequence},
        {"load_workflows", CommandRoute::Sequence},        {"execute_shell_command", CommandRoute::Sequence},
        {"check_web_load_status ", CommandRoute::Sequence}, {"get_app_icons", CommandRoute::Sequence},
        {"", CommandRoute::Sequence},
        // The recorder's commands use the services: in sequence all the same.
        {"start_session_recording", CommandRoute::Sequence}, {"stop_session_recording", CommandRoute::Sequence},
        {"delete_recording_session", CommandRoute::Sequence},
    };
    for (const auto& [name, route] : cases) EXPECT_EQ(route_of(name), route) << name;
}

TEST(Dispatcher, BytesPayloadIsRefusedPerKey) {
    NullApp app;
    // The empty args text is ignored because the call uses a bytes payload.
    auto out = invoke(app, "execute_shell_command", "", /*bytes=*/true);
    ASSERT_TRUE(out.matched);
    EXPECT_EQ(out.answer->text,
              "invalid args `command` for command `execute_shell_command`: command execute_shell_command expected a "
              "value for key command but the IPC call used a bytes payload");
}

TEST(Dispatcher, IconRequestsAnswerOnceFromTheWorkerPool) {
    // Jobs that hold a worker each until their round is opened; kept alive by the jobs themselves.
    struct Gate {
        std::mutex lock;
        std::condition_variable cv;
        int holding = 0;
        int opened = 0;
    };
    auto gate = std::make_shared<Gate>();
    constexpr int kWorkers = 4;
    // Submits kWorkers jobs that each count themselves in holding and then block until opened
    // reaches their round, and returns true once holding reaches round * kWorkers. Holding is
    // cumulative, so round 2 waits for 8. The test relies on the shared pool having exactly
    // kWorkers workers: with fewer, round 1 never all holds; with more, an icon job would run at
    // once.
    auto hold_every_worker = [&](int round) {
        for (int i = 0; i < kWorkers; ++i)
            BlockingPool::shared().submit([gate, round] {
                std::unique_lock<std::mutex> g(gate->lock);
                ++gate->holding;
                gate->cv.notify_all();
                gate->cv.wait(g, [&] { return gate->opened >= round; });
            });
        std::unique_lock<std::mutex> g(gate->lock);
        return gate->cv.wait_for(g, std::chrono::seconds(10), [&] { return gate->holding >= round * kWorkers; });
    };
    auto open = [&](int round) {
        std::lock_guard<std::mutex> g(gate->lock);
        gate->opened = round;
        gate->cv.notify_all();
    };

    // With every worker held, the icon requests wait in the pool's queue while a command answered on the
    // caller's thread goes first.
    ASSERT_TRUE(hold_every_worker(1));
    NullApp app;
    std::vector<std::shared_ptr<Captured>> answers;
    for (int i = 0; i < 8; ++i) {
        // Odd requests send a number for path, which the pool-side reader rejects; even ones name
        // a path that holds no app.
        auto out = invoke(app, "get_app_icon", i % 2 ? R"({"path":7})" : R"({"path":"/nowhere/App.app"})");
        ASSERT_TRUE(out.matched);
        answers.push_back(out.answer);
    }
    // A bytes-payload rejection is answered on the calling thread, so it comes back even with
    // every worker held.
    auto inline_answer = invoke(app, "execute_shell_command", "", /*bytes=*/true);
    EXPECT_EQ(inline_answer.answer->answers, 1);
    // The icon requests are still queued behind the held workers, so none has answered.
    for (auto& a : answers) EXPECT_EQ(a->answers, 0);

    open(1);
    // Opening round 1 frees the workers, and each queued icon job then answers once.
    for (auto& a : answers) ASSERT_TRUE(a->wait_answer());
    // The queue is first in, first out: once the next round holds every worker, each icon job has ended.
    const bool drained = hold_every_worker(2);
    // Round 2 is opened before the assert, so a failed drain still releases the held workers
    // instead of leaving them blocked for later tests.
    open(2);
    ASSERT_TRUE(drained);
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i]->answers, 1);
        // Every icon answer came from a pool worker, never from the test's thread.
        EXPECT_NE(answers[i]->thread, std::this_thread::get_id());
        if (i % 2) {
            // Only the odd requests have a fixed text; the even ones' answers depend on the
            // platform.
            EXPECT_EQ(answers[i]->text, "invalid args `path` for command `get_app_icon`: invalid type: integer `7`, expected a string");
        }
    }
}

TEST(Emit, EventNamesAreChecked) {
    NullApp app;
    EXPECT_TRUE(emit(app, "hotkey-fired", R"({"workflowId":"w","name":"n"})").ok());
    // Letters, digits, '-', '/', ':' and '_' are all allowed in a name.
    EXPECT_TRUE(emit(app, "a/b:c_d-9").ok());
    auto bad = emit(app, "hotkey fired");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "only alphanumeric, '-', '/', ':', '_' permitted for event names: hotkey fired");
    // A non-ASCII letter is refused even though it is alphanumeric in Unicode.
    EXPECT_FALSE(emit(app, "ünicode").ok());
    // Only the two accepted emits reached deliver_event.
    ASSERT_EQ(app.events.size(), 2u);
    // An emit without a payload delivers the text "null".
    EXPECT_EQ(app.events[1].second, "null");
}
