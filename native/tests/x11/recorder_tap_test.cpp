// The session recorder on a real X server: keys and a click posted through XTest, seen by the recorder's
// XRecord tap, end up in events.jsonl with the characters the keyboard layout types.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "commands/recorder.h"
#include "commands/recorder/tap.h"
#include "commands/recorder/pipeline.h"
#include "fake_app.h"
#include "fakes/held_threads.h"
#include "json/json.h"
#include "platform/backend.h"
#include "platform/event_tap.h"
#include "runners/automation_probe.h"
#include "runners/frontmost.h"
#include "x11/client.h"  // with the X headers

using namespace larkspur;
using namespace std::chrono_literals;

namespace {

TEST(X11Recorder, KeysAndAClickPostedThroughXTestAreRecorded) {
    reset_frontmost_app_cache_for_tests();
    reset_automation_probe_for_tests();
    // The recorder's own tap and poller stay held: the test runs a tap of its own.
    ::fakes::ScopedHeldThreads held({"recorder-tap", "recorder-poller"});
    x11test::Client client;
    larkspur::fakes::FakeApp app;
    recorder::Recorder rec;

    std::atomic<bool> done{false}, ready{false};
    std::thread tapper([&] {
        auto tap = platform::Backend<platform::EventTaps>::get()->create_listen_tap(
            recorder::kRecorderTapMask,
            [&](platform::EventTap& t, const platform::TapEvent& e) { recorder::handle_recorder_tap_event(rec, app, t, e); });
        ready = true;
        while (tap && !done) tap->run_for(20ms);
    });
    while (!ready) std::this_thread::sleep_for(1ms);

    auto started = start_session_recording(rec, app);
    ASSERT_TRUE(started.ok()) << started.error();
    Display* d = XOpenDisplay(nullptr);
    auto press = [&](std::initializer_list<KeySym> chord) {
        for (KeySym s : chord) XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), True, CurrentTime);
        for (auto it = std::rbegin(chord); it != std::rend(chord); ++it)
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, *it), False, CurrentTime);
        XSync(d, False);
    };
    press({XK_a});
    press({XK_b});
    press({XK_Shift_L, XK_c});
    press({XK_Return});
    press({XK_Super_L, XK_c});
    press({XK_Control_L, XK_c});
    press({XK_F5});
    // Keys without a code of the key table: Help's code for Insert, codes of their own for the others.
    press({XK_Control_L, XK_Insert});
    press({XK_Control_L, XK_Pause});
    press({XK_Control_L, XK_Scroll_Lock});
    const std::string pause = "vk" + std::to_string(256 + XKeysymToKeycode(d, XK_Pause));
    const std::string scroll = "vk" + std::to_string(256 + XKeysymToKeycode(d, XK_Scroll_Lock));
    XTestFakeMotionEvent(d, -1, 50, 60, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);

    auto clicked = [&] {
        for (const auto& e : app.events())
            if (e.payload.find("mouse_click") != std::string::npos) return true;
        return false;
    };
    for (int i = 0; i < 500 && !clicked(); ++i) std::this_thread::sleep_for(10ms);
    auto stopped = stop_session_recording(rec, app);
    ASSERT_TRUE(stopped.ok()) << stopped.error();
    done = true;
    tapper.join();

    const std::string id = std::get<json::Value>(json::parse(started->text)).find("id")->as_string();
    std::ifstream in(app.data_dir() / "recordings" / id / "events.jsonl");
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);) {
        auto v = std::get<json::Value>(json::parse(line));
        if (v.find("type")->as_string() == "idle_gap") continue;
        // What was pressed, without the times.
        json::Value k = json::Value::object();
        for (const char* key : {"type", "keys", "modifiers", "text", "x", "y", "button"})
            if (const json::Value* f = v.find(key)) k.set(key, *f);
        got.push_back(json::write_compact(k));
    }
    EXPECT_NE(pause, scroll);
    EXPECT_EQ(got, (std::vector<std::string>{
                       R"({"type":"text_input","text":"abC"})",
                       R"({"type":"key_chord","keys":"Enter","modifiers":[]})",
                       R"({"type":"key_chord","keys":"c","modifiers":["cmd"]})",
                       R"({"type":"key_chord","keys":"\u0003","modifiers":["ctrl"]})",
                       R"({"type":"key_chord","keys":"F5","modifiers":[]})",
                       R"({"type":"key_chord","keys":"vk114","modifiers":["ctrl"]})",
                       R"({"type":"key_chord","keys":")" + pause + R"(","modifiers":["ctrl"]})",
                       R"({"type":"key_chord","keys":")" + scroll + R"(","modifiers":["ctrl"]})",
                       R"({"type":"mouse_click","x":50.0,"y":60.0,"button":"left"})",
                   }));
}

}  // namespace
