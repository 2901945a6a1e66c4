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
#include "platform/event_tap.h"
#include "platform/input.h"
#include "state.h"
#include "text/utf8.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status

using namespace larkspur;
using namespace std::chrono_literals;

namespace {

// A focused window covering the top left of the screen that records what it is sent.
class Client {
public:
    struct Key {
        bool press;
        KeySym sym;
        unsigned state;
    };
    struct Button {
        unsigned button;
        int x, y;
    };

    Client() {
        d_ = XOpenDisplay(nullptr);
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 800, 600, 0, 0, 0);
        XSelectInput(d_, w_, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
        XMapWindow(d_, w_);
        for (XEvent e;;) {
            XNextEvent(d_, &e);
            if (e.type == MapNotify) break;
        }
        XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
        XSync(d_, False);
        reader_ = std::thread([this] { read(); });
    }
    ~Client() {
        stop_ = true;
        reader_.join();
        XDestroyWindow(d_, w_);
        XCloseDisplay(d_);
    }

    // Waits until `pred(keys, buttons, text)` holds on what arrived so far.
    template <class Pred>
    bool wait(Pred pred) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, 5s, [&] { return pred(keys_, buttons_, text_); });
    }
    std::vector<Key> keys() {
        std::lock_guard lock(mutex_);
        return keys_;
    }
    std::vector<Button> buttons() {
        std::lock_guard lock(mutex_);
        return buttons_;
    }
    std::string text() {
        std::lock_guard lock(mutex_);
        return text_;
    }
private:
    std::mutex mutex_;
    void read() {
        while (!stop_) {
            if (!XPending(d_)) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            XEvent e;
            XNextEvent(d_, &e);
            std::lock_guard lock(mutex_);
            if (e.type == KeyPress || e.type == KeyRelease) {
                // The mapping as it is now: typed characters may sit on a key bound for the moment.
                int per = 0;
                KeySym* syms = XGetKeyboardMapping(d_, e.xkey.keycode, 1, &per);
                KeySym sym = syms[(e.xkey.state & ShiftMask) && per > 1 && syms[1] != NoSymbol ? 1 : 0];
                XFree(syms);
                keys_.push_back({e.type == KeyPress, sym, e.xkey.state});
                if (e.type == KeyPress) append(sym);
            } else if (e.type == ButtonPress) {
                buttons_.push_back({e.xbutton.button, e.xbutton.x_root, e.xbutton.y_root});
            }
            cv_.notify_all();
        }
    }
    void append(KeySym sym) {
        if (sym == XK_Return) text_ += "\n";
        else if (sym >= 0x20 && sym <= 0xFF) text::append_utf8(text_, char32_t(sym));
        else if (sym >= 0x01000000 && sym <= 0x0110FFFF) text::append_utf8(text_, char32_t(sym - 0x01000000));
    }

    Display* d_;
    ::Window w_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::condition_variable cv_;
    std::vector<Key> keys_;
    std::vector<Button> buttons_;
    std::string text_;
};

// Nothing may stay held down after a command.
bool all_keys_up() {
    Display* d = XOpenDisplay(nullptr);
    char bits[32];
    XQueryKeymap(d, bits);
    XCloseDisplay(d);
    for (char b : bits)
        if (b) return false;
    return true;
}

std::string block_after(const std::string& out, const std::string& marker) {
    auto at = out.find(marker);
    return at == std::string::npos ? "" : out.substr(at + marker.size());
}

}  // namespace

TEST(X11Input, ChordArrivesAndTheReportShowsWhatTheServerSaw) {
    Client client;
    fakes::RecordingApp app;
    testing::internal::CaptureStdout();
    auto r = simulate_shortcut(app, {"cmd", "shift"}, "k", std::string("KeyK"));
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(client.wait([](auto& keys, auto&, auto&) { return keys.size() >= 6; }));
    auto keys = client.keys();
    std::vector<std::string> seen;
    for (const auto& k : keys)
        seen.push_back(std::string(k.press ? "+" : "-") + XKeysymToString(k.sym) + "/" + std::to_string(k.state));
    EXPECT_EQ(seen, (std::vector<std::string>{"+Shift_L/0", "+Super_L/1", "+K/65", "-K/65", "-Super_L/65", "-Shift_L/1"}));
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
    Client client;
    fakes::RecordingApp app;
    const std::string text = "Hello, World! ~{x}\nwörld ✓ 日本語 \xF0\x9F\x98\x80 ok?";
    auto r = simulate_keyboard_input(app, text);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(client.wait([&](auto&, auto&, auto& typed) { return typed.size() >= text.size(); }));
    EXPECT_EQ(client.text(), text);
    EXPECT_TRUE(all_keys_up());
    // The keys bound for the moment are free again.
    Display* d = XOpenDisplay(nullptr);
    EXPECT_EQ(XKeysymToKeycode(d, 0x01000000 + 0x2713), 0);
    XCloseDisplay(d);
}

TEST(X11Input, ClickLandsAtThePoint) {
    Client client;
    fakes::RecordingApp app;
    std::mutex m;
    std::vector<platform::TapEvent> tapped;
    std::atomic<bool> ready{false};
    std::thread watcher([&] {
        auto tap = platform::event_taps()->create_listen_tap(
            platform::event_mask_bit(platform::kRightMouseDown), [&](platform::EventTap&, const platform::TapEvent& e) {
                std::lock_guard lock(m);
                tapped.push_back(e);
            });
        ready = true;
        if (tap) tap->run_for(1500ms);
    });
    while (!ready) std::this_thread::sleep_for(1ms);

    auto r = move_and_click_mouse(app, 100, 200, "right");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "Successfully moved to (100, 200) and triggered Right");
    auto src = platform::input()->create_source();
    auto at = src->pointer_location();
    ASSERT_TRUE(at);
    EXPECT_EQ(at->x, 100);
    EXPECT_EQ(at->y, 200);
    ASSERT_TRUE(client.wait([](auto&, auto& b, auto&) { return !b.empty(); }));
    EXPECT_EQ(client.buttons()[0].button, 3u);
    EXPECT_EQ(client.buttons()[0].x, 100);
    EXPECT_EQ(client.buttons()[0].y, 200);
    watcher.join();
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0].type, platform::kRightMouseDown);
    EXPECT_EQ(tapped[0].location.x, 100);
    EXPECT_EQ(tapped[0].location.y, 200);

    // A negative point is clamped by the screen; the click goes where the pointer is.
    ASSERT_TRUE(move_and_click_mouse(app, -5, 50, "left").ok());
    ASSERT_TRUE(client.wait([](auto&, auto& b, auto&) { return b.size() >= 2; }));
    EXPECT_EQ(client.buttons()[1].button, 1u);
    EXPECT_EQ(client.buttons()[1].x, 0);
    EXPECT_EQ(client.buttons()[1].y, 50);
}

TEST(X11Input, CommandCClickWhileArmedIsCapturedOnce) {
    reset_for_tests();
    fakes::RecordingApp app;
    std::atomic<bool> done{false}, ready{false};
    std::atomic<int> handled{0};
    std::thread monitor([&] {
        auto tap = platform::event_taps()->create_listen_tap(
            platform::event_mask_bit(platform::kLeftMouseDown), [&](platform::EventTap& t, const platform::TapEvent& e) {
                capture::on_capture_click(app, t, e);
                ++handled;
            });
        ready = true;
        while (tap && !done) tap->run_for(50ms);
    });
    while (!ready) std::this_thread::sleep_for(1ms);

    Display* d = XOpenDisplay(nullptr);
    auto key = [&](KeySym s, bool down) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), down, CurrentTime);
        XSync(d, False);
    };
    // The callback reads the keys as they are when it runs: wait for it before changing them.
    auto click_at = [&](int x, int y) {
        int before = handled;
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        for (int i = 0; i < 2000 && handled == before; ++i) std::this_thread::sleep_for(1ms);
    };

    testing::internal::CaptureStdout();
    (void)start_capture(app);
    key(XK_Super_L, true);
    click_at(30, 40);  // Command without C
    key(XK_c, true);
    click_at(100, 200);
    click_at(120, 220);  // disarmed by the first
    key(XK_c, false);
    key(XK_Super_L, false);
    done = true;
    monitor.join();
    XCloseDisplay(d);
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(COORDINATE_CAPTURE_ARMED.load());
    using E = std::pair<std::string, std::string>;
    EXPECT_EQ(app.take(), (std::vector<E>{{"capture-started", "null"}, {"coordinate-captured", "{\"x\":100.0,\"y\":200.0}"}}));
    EXPECT_EQ(out, "Coordinate capture active via manual trigger\nGlobal click captured coordinates: X=100, Y=200\n");
}
