// Posting and tapping against a real X server: what a real client receives from simulate_shortcut,
// typing and clicks, and the capture tap on XRecord.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "commands/automation.h"
#include "commands/automation/capture.h"
#include "fakes/fake_desktop.h"
#include "platform/backend.h"
#include "platform/event_tap.h"
#include "platform/input.h"
#include "platform/linux/x11.h"
#include "commands/automation/capture.h"
#include "x11/client.h"  // with the X headers

using namespace larkspur;
using namespace std::chrono_literals;

namespace {

// Nothing may stay held down after a command.
bool all_keys_up() {
    Display* d = XOpenDisplay(nullptr);
    char bits[32];
    // XQueryKeymap fills 32 bytes, one bit for each of the 256 keycodes; any set bit means some
    // key is still down.
    XQueryKeymap(d, bits);
    XCloseDisplay(d);
    for (char b : bits)
        if (b) return false;
    return true;
}

// Polls until `done` holds; false when two seconds passed first.
template <class F>
bool soon(F done, std::chrono::milliseconds limit = 2000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // done is checked before the deadline on every pass, so a condition that already holds returns
    // true at once.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string block_after(const std::string& out, const std::string& marker) {
    auto at = out.find(marker);
    // Answers everything after the first occurrence of marker, or an empty string when the marker
    // is absent, so a missing section fails the comparison.
    return at == std::string::npos ? "" : out.substr(at + marker.size());
}

}  // namespace

TEST(X11Input, ChordArrivesAndTheReportShowsWhatTheServerSaw) {
    x11test::Client client;
    fakes::RecordingApp app;
    testing::internal::CaptureStdout();
    // On this server cmd arrives as Super_L, as the client's key log below shows.
    auto r = simulate_shortcut(app, {"cmd", "shift"}, "k", std::string("KeyK"));
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.ok()) << r.error();
    // Six events: a press and a release for each of Shift, Super and K.
    ASSERT_TRUE(client.wait([](auto& keys, auto&, auto&) { return keys.size() >= 6; }));
    auto keys = client.keys();
    std::vector<std::string> seen;
    for (const auto& k : keys)
        seen.push_back(std::string(k.press ? "+" : "-") + XKeysymToString(k.sym) + "/" + std::to_string(k.state));
    // The entry is K, not k, because the client takes the shifted keysym whenever ShiftMask is in
    // the state.
    EXPECT_EQ(seen, (std::vector<std::string>{"+Shift_L/0", "+Super_L/1", "+K/65", "-K/65", "-Super_L/65", "-Shift_L/1"}));
    // block_after keeps the report from the line after the tap heading to the end of output. That
    // block lists the same six events in the report's own event names.
    EXPECT_EQ(block_after(out, "│ [simulate_shortcut] OS Event Tap observations:\n"),
              "│   OS received: type=FlagsChanged   vk=0x38 ( 56)  flags=0x00020000 (Shift)\n"
              "│   OS received: type=FlagsChanged   vk=0x37 ( 55)  flags=0x00120000 (Command+Shift)\n"
              "│   OS received: type=KeyDown        vk=0x28 ( 40)  flags=0x00120000 (Command+Shift)\n"
              "│   OS received: type=KeyUp          vk=0x28 ( 40)  flags=0x00120000 (Command+Shift)\n"
              "│   OS received: type=FlagsChanged   vk=0x37 ( 55)  flags=0x00020000 (Shift)\n"
              "│   OS received: type=FlagsChanged   vk=0x38 ( 56)  flags=0x00000000 ((none))\n"
              "└─────────────────────────────────────────────\n");
    EXPECT_TRUE(all_keys_up());
}

TEST(X11Input, TypedTextArrivesAsTyped) {
    x11test::Client client;
    fakes::RecordingApp app;
    // The text mixes plain ASCII, a newline sent as Return, Latin-1, a symbol, CJK and a four-byte
    // UTF-8 sequence. The client decodes the last kinds from the 0x01000000 Unicode keysym range.
    const std::string text = "Hello, World! ~{x}\nwörld ✓ 日本語 \xF0\x9F\x98\x80 ok?";
    auto r = simulate_keyboard_input(app, text);
    ASSERT_TRUE(r.ok()) << r.error();
    // typed.size() and text.size() both count UTF-8 bytes, so the wait ends once as many bytes as
    // were sent have arrived.
    EXPECT_TRUE(client.wait([&](auto&, auto&, auto& typed) { return typed.size() >= text.size(); }));
    EXPECT_EQ(client.text(), text);
    EXPECT_TRUE(all_keys_up());
    // The keys bound for the moment are free again.
    Display* d = XOpenDisplay(nullptr);
    // 0x2713 is the code point of ✓ in the text. Its Unicode keysym having no keycode shows the
    // temporary binding was removed.
    EXPECT_EQ(XKeysymToKeycode(d, 0x01000000 + 0x2713), 0);
    XCloseDisplay(d);
}

TEST(X11Input, ClickLandsAtThePoint) {
    x11test::Client client;
    fakes::RecordingApp app;
    std::mutex m;
    std::vector<platform::TapEvent> tapped;
    std::atomic<bool> ready{false};
    // The tap runs on its own thread because run_for blocks for 1.5 seconds. ready is set once
    // create_listen_tap has returned, whether or not a tap was made.
    std::thread watcher([&] {
        auto tap = platform::Backend<platform::EventTaps>::get()->create_listen_tap(
            platform::event_mask_bit(platform::kRightMouseDown), [&](platform::EventTap&, const platform::TapEvent& e) {
                std::lock_guard lock(m);
                tapped.push_back(e);
            });
        ready = true;
        // When no tap could be made the thread simply ends, and the size check after the join
        // fails.
        if (tap) tap->run_for(1500ms);
    });
    ASSERT_TRUE(soon([&] { return ready.load(); }));

    auto r = move_and_click_mouse(app, 100, 200, "right");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "Successfully moved to (100, 200) and triggered Right");
    auto src = platform::Backend<platform::Input>::get()->create_source();
    // Reading the pointer back through an input source confirms the move separately from the click
    // event.
    auto at = src->pointer_location();
    ASSERT_TRUE(at);
    EXPECT_EQ(at->x, 100);
    EXPECT_EQ(at->y, 200);
    ASSERT_TRUE(client.wait([](auto&, auto& b, auto&) { return !b.empty(); }));
    // In X, button 3 is the right button.
    EXPECT_EQ(client.buttons()[0].button, 3u);
    EXPECT_EQ(client.buttons()[0].x, 100);
    EXPECT_EQ(client.buttons()[0].y, 200);
    // join waits until run_for has returned, so tapped is complete when it is read below.
    watcher.join();
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0].type, platform::kRightMouseDown);
    EXPECT_EQ(tapped[0].location.x, 100);
    EXPECT_EQ(tapped[0].location.y, 200);

    // A negative point is clamped by the screen; the click goes where the pointer is.
    ASSERT_TRUE(move_and_click_mouse(app, -5, 50, "left").ok());
    ASSERT_TRUE(client.wait([](auto&, auto& b, auto&) { return b.size() >= 2; }));
    EXPECT_EQ(client.buttons()[1].button, 1u);
    // The point -5 was clamped to 0.
    EXPECT_EQ(client.buttons()[1].x, 0);
    EXPECT_EQ(client.buttons()[1].y, 50);
}

TEST(X11Input, CommandCClickWhileArmedIsCapturedOnce) {
    capture::CaptureState state;
    fakes::RecordingApp app;
    std::atomic<bool> done{false}, ready{false};
    std::atomic<int> handled{0};
    std::thread monitor([&] {
        auto tap = platform::Backend<platform::EventTaps>::get()->create_listen_tap(
            platform::event_mask_bit(platform::kLeftMouseDown), [&](platform::EventTap& t, const platform::TapEvent& e) {
                capture::on_capture_click(app, state, t, e);
                ++handled;
            });
        ready = true;
        while (tap && !done) tap->run_for(50ms);
    });
    ASSERT_TRUE(soon([&] { return ready.load(); }));

    Display* d = XOpenDisplay(nullptr);
    auto key = [&](KeySym s, bool down) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), down, CurrentTime);
        XSync(d, False);
    };
    // The callback reads the keys as they are when it runs: wait for it before changing them.
    auto click_at = [&](int x, int y) {
        // handled is read before posting the click, so the wait below ends only after this click's
        // callback has run.
        int before = handled;
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        EXPECT_TRUE(soon([&] { return handled != before; })) << "the tap never saw the click at " << x << "," << y;
    };

    testing::internal::CaptureStdout();
    (void)start_capture(app, state);
    key(XK_Super_L, true);
    // Super without c is not the trigger, so this click's callback runs without capturing
    // anything.
    click_at(30, 40);  // Command without C
    key(XK_c, true);
    // With Super and C both held, this is the click that gets captured.
    click_at(100, 200);
    click_at(120, 220);  // disarmed by the first
    key(XK_c, false);
    key(XK_Super_L, false);
    done = true;
    monitor.join();
    XCloseDisplay(d);
    std::string out = testing::internal::GetCapturedStdout();

    // One capture disarms the state, which is why the 120,220 click left no event.
    EXPECT_FALSE(state.COORDINATE_CAPTURE_ARMED.load());
    using E = std::pair<std::string, std::string>;
    EXPECT_EQ(app.take(), (std::vector<E>{{"capture-started", "null"}, {"coordinate-captured", "{\"x\":100.0,\"y\":200.0}"}}));
    EXPECT_EQ(out, "Coordinate capture active via manual trigger\nGlobal click captured coordinates: X=100, Y=200\n");
}

TEST(X11Input, ASwitchedOffCaptureTapIsSwitchedOnAgain) {
    capture::CaptureState state;
    fakes::RecordingApp app;
    std::atomic<bool> done{false};
    std::atomic<int> handled{0};
    std::unique_ptr<platform::EventTap> tap = platform::Backend<platform::EventTaps>::get()->create_listen_tap(
        platform::event_mask_bit(platform::kLeftMouseDown), [&](platform::EventTap& t, const platform::TapEvent& e) {
            capture::on_capture_click(app, state, t, e);
            ++handled;
        });
    ASSERT_TRUE(tap);
    std::thread runner([&] {
        while (!done) tap->run_for(20ms);
    });
    // Switching the tap off makes the callback run once for the notice, which is why handled must
    // be exactly 1 before any click.
    platform::linux_x11::disable_tap_for_tests(*tap);
    ASSERT_TRUE(soon([&] { return handled > 0; })) << "no switch-off notice";
    ASSERT_EQ(handled, 1);

    Display* d = XOpenDisplay(nullptr);
    testing::internal::CaptureStdout();
    (void)start_capture(app, state);
    // These posts have no XSync of their own; the XSync in the click loop flushes them, in order,
    // ahead of the first click.
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Super_L), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_c), True, CurrentTime);
    XTestFakeMotionEvent(d, -1, 300, 310, CurrentTime);
    // A click before the tap listens again goes unseen: click until it is seen (the first seen one
    // disarms the capture, so the line below shows one capture).
    bool seen = false;
    // Up to 40 attempts of 100 ms each, about four seconds in all, for the tap to start listening
    // again.
    for (int i = 0; i < 40 && !seen; ++i) {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        // handled >= 2 counts the switch-off notice plus the first click the tap sees.
        seen = soon([&] { return handled >= 2; }, 100ms);
    }
    EXPECT_TRUE(seen) << "the tap was not switched on again";
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_c), False, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Super_L), False, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
    done = true;
    runner.join();
    std::string out = testing::internal::GetCapturedStdout();
    // A single capture line at 300,310 shows that exactly one click was captured after the tap
    // came back.
    EXPECT_EQ(out, "Coordinate capture active via manual trigger\nGlobal click captured coordinates: X=300, Y=310\n");
    EXPECT_FALSE(state.COORDINATE_CAPTURE_ARMED.load());
}
