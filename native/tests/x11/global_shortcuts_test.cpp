// The X11 global-shortcut facility against a real X server: chords posted through XTest from a second
// connection, lock keys, and chords another client holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands/automation/capture.h"
#include "hotkeys.h"
#include "platform/global_shortcuts.h"
#include "platform/linux/x11.h"
#include "support/diag.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "diag_lines.h"
#undef Status

using namespace larkspur;
using larkspur::testing::capture_lines;
using larkspur::testing::captured_lines;
using namespace std::chrono_literals;

namespace {


// Collects handler calls as tagged strings under one lock, so the test thread can block until the
// facility has delivered them, whichever thread that delivery happens on.
struct Seen {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::string> events;

    // The returned handler captures this by pointer and appends "<tag> pressed" or "<tag>
    // released", then wakes every waiter; the Seen object must therefore still exist whenever the
    // facility calls it.
    platform::ShortcutHandler handler(std::string tag) {
        return [this, tag](const platform::ShortcutEvent& e) {
            std::lock_guard<std::mutex> g(lock);
            events.push_back(tag + (e.state == platform::ShortcutState::Pressed ? " pressed" : " released"));
            cv.notify_all();
        };
    }
    // Counts events since the last taken(), because taken() empties the list; answers false when
    // five seconds pass first.
    bool wait_for(size_t n) {
        std::unique_lock<std::mutex> g(lock);
        return cv.wait_for(g, 5s, [&] { return events.size() >= n; });
    }
    // Waits for this event; handlers run in event order, so everything before it has arrived too.
    bool wait_for(const std::string& event) {
        std::unique_lock<std::mutex> g(lock);
        // Any earlier entry with the same text also satisfies the wait, since the whole list is
        // searched.
        return cv.wait_for(g, 5s, [&] { return std::find(events.begin(), events.end(), event) != events.end(); });
    }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> g(lock);
        // Swaps in an empty vector under the lock, so the next wait_for(n) counts from zero.
        return std::exchange(events, {});
    }
};

// A second client: posts keys through XTest and grabs chords of its own.
class OtherClient {
public:
    // XOpenDisplay answers null when no server is reachable; the destructor then skips the close.
    OtherClient() : d_(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (d_) XCloseDisplay(d_);
    }
    Display* display() { return d_; }

    void key(KeySym sym, bool down) {
        // XSync blocks until the server has processed the fake event, so the keys from successive
        // calls reach the server in call order.
        XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), down ? True : False, CurrentTime);
        XSync(d_, False);
    }
    void chord(std::vector<KeySym> mods, KeySym k) {
        // Presses the modifiers in the given order, taps k, then releases the modifiers in
        // reverse; for example {Control_L, Shift_L} with k gives +Control +Shift +k -k -Shift
        // -Control.
        for (KeySym m : mods) key(m, true);
        key(k, true);
        key(k, false);
        for (auto it = mods.rbegin(); it != mods.rend(); ++it) key(*it, false);
    }
    void tap(KeySym sym) {
        key(sym, true);
        key(sym, false);
    }
    bool numlock_on() {
        unsigned state = 0;
        XkbGetIndicatorState(d_, XkbUseCoreKbd, &state);
        return (state & 2) != 0;  // the second indicator is Num Lock on the default map
    }
    // Grabs the chord on the root window; answers the X error code, 0 for none.
    int grab(KeySym k, unsigned mods) {
        // The Xlib error handler is a plain function pointer, so the lambda cannot capture
        // anything; the code is kept in a static, reset before each grab.
        static int last_error;
        last_error = 0;
        auto old = XSetErrorHandler([](Display*, XErrorEvent* e) {
            last_error = e->error_code;
            return 0;
        });
        // A failed XGrabKey is reported asynchronously. XSync forces the reply, so a BadAccess
        // reaches the temporary handler before the previous handler is restored.
        XGrabKey(d_, XKeysymToKeycode(d_, k), mods, DefaultRootWindow(d_), False, GrabModeAsync, GrabModeAsync);
        XSync(d_, False);
        XSetErrorHandler(old);
        return last_error;
    }
    void ungrab(KeySym k, unsigned mods) {
        // Drops this connection's grab, so a later grab of the same chord by either client can
        // succeed.
        XUngrabKey(d_, XKeysymToKeycode(d_, k), mods, DefaultRootWindow(d_));
        XSync(d_, False);
    }

private:
    Display* d_;
};

// The tests send these chords as Control_L and Shift_L held with the k or l key.
const platform::Chord kCtrlShiftK{platform::kFlagControl | platform::kFlagShift, "KeyK"};
const platform::Chord kCtrlShiftL{platform::kFlagControl | platform::kFlagShift, "KeyL"};

}  // namespace

TEST(X11Shortcuts, PressAndReleaseReachTheHandler) {
    auto facility = platform::linux_x11::make_global_shortcuts();
    Seen seen;
    // The registration comes before the other client posts anything, so the chord is already in
    // place when the first key arrives.
    ASSERT_TRUE(facility->register_shortcut(kCtrlShiftK, seen.handler("k")).ok());
    OtherClient other;
    ASSERT_NE(other.display(), nullptr);
    other.chord({XK_Control_L, XK_Shift_L}, XK_k);
    ASSERT_TRUE(seen.wait_for(2));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"k pressed", "k released"}));

    // Other modifiers: not our chord. The closing chord of another registration shows that nothing
    // was delivered for them.
    ASSERT_TRUE(facility->register_shortcut(kCtrlShiftL, seen.handler("l")).ok());
    // Control alone, and Control+Shift+Alt, differ from the registered modifiers, so neither may
    // fire k. The l chord is sent last, and its release can only arrive after the earlier chords
    // have been processed.
    other.chord({XK_Control_L}, XK_k);
    other.chord({XK_Control_L, XK_Shift_L, XK_Alt_L}, XK_k);
    other.chord({XK_Control_L, XK_Shift_L}, XK_l);
    ASSERT_TRUE(seen.wait_for("l released"));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"k pressed", "k released", "l pressed", "l released"}));
}

TEST(X11Shortcuts, AHeldChordIsOnePress) {
    auto facility = platform::linux_x11::make_global_shortcuts();
    Seen seen;
    ASSERT_TRUE(facility->register_shortcut(kCtrlShiftK, seen.handler("k")).ok());
    OtherClient other;
    // Held well past the server's auto-repeat delay (660 ms, then 25 repeats a second).
    other.key(XK_Control_L, true);
    other.key(XK_Shift_L, true);
    other.key(XK_k, true);
    // The hold runs past the repeat delay, so repeated presses of k occur while it is down; the
    // expected list still has a single press.
    std::this_thread::sleep_for(2s);
    other.key(XK_k, false);
    ASSERT_TRUE(seen.wait_for("k released"));
    EXPECT_EQ(seen.taken(), (std::vector<std::string>{"k pressed", "k released"}));
    // Two presses are two, with the modifiers still down.
    other.key(XK_k, true);
    other.key(XK_k, false);
    other.key(XK_k, true);
    other.key(XK_k, false);
    other.key(XK_Shift_L, false);
    other.key(XK_Control_L, false);
    ASSERT_TRUE(seen.wait_for(4));
    EXPECT_EQ(seen.taken(), (std::vector<std::string>{"k pressed", "k released", "k pressed", "k released"}));
}

TEST(X11Shortcuts, SettingTheChordsKeepsTheOnesThatStay) {
    auto facility = platform::linux_x11::make_global_shortcuts();
    Seen seen;
    std::vector<platform::ShortcutBinding> first;
    first.push_back({kCtrlShiftK, seen.handler("old k")});
    first.push_back({kCtrlShiftL, seen.handler("l")});
    // released reports dropping the previous set, and registered holds one status per binding, in
    // input order.
    auto outcome = facility->set_shortcuts(std::move(first));
    ASSERT_TRUE(outcome.released.ok());
    ASSERT_EQ(outcome.registered.size(), 2u);
    EXPECT_TRUE(outcome.registered[0].ok() && outcome.registered[1].ok());

    std::vector<platform::ShortcutBinding> second;
    // K stays with a new handler, L leaves the set, and Control+Option+J is added. The test sends
    // kFlagOption as Alt_L and grabs it as Mod1Mask.
    second.push_back({kCtrlShiftK, seen.handler("new k")});
    second.push_back({{platform::kFlagControl | platform::kFlagOption, "KeyJ"}, seen.handler("j")});
    outcome = facility->set_shortcuts(std::move(second));
    ASSERT_TRUE(outcome.released.ok());
    EXPECT_TRUE(outcome.registered[0].ok() && outcome.registered[1].ok());

    OtherClient other;
    // The other client's grab succeeding shows that L was ungrabbed. It is released again at once,
    // so the l chord below reaches no other grab.
    EXPECT_EQ(other.grab(XK_l, ControlMask | ShiftMask), 0);  // let go
    other.ungrab(XK_l, ControlMask | ShiftMask);
    // BadAccess means the facility still holds Control+Shift+K after the replacement.
    EXPECT_EQ(other.grab(XK_k, ControlMask | ShiftMask), BadAccess);  // still ours
    other.chord({XK_Control_L, XK_Shift_L}, XK_l);
    other.chord({XK_Control_L, XK_Shift_L}, XK_k);
    other.chord({XK_Control_L, XK_Alt_L}, XK_j);
    ASSERT_TRUE(seen.wait_for("j released"));
    // Only the new handler for k fires, and l produces nothing, so both the replaced handler and
    // the dropped chord are gone.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"new k pressed", "new k released", "j pressed", "j released"}));
}

TEST(X11Shortcuts, LockKeysDoNotBlockTheChord) {
    auto facility = platform::linux_x11::make_global_shortcuts();
    Seen seen;
    ASSERT_TRUE(facility->register_shortcut(kCtrlShiftK, seen.handler("k")).ok());
    OtherClient other;
    // Num Lock and Caps Lock add their own bits to the key state. The chord is sent with Num Lock
    // alone, with both locks, and with Caps Lock alone, and every time it must still match.
    other.tap(XK_Num_Lock);
    ASSERT_TRUE(other.numlock_on());
    other.chord({XK_Control_L, XK_Shift_L}, XK_k);
    other.tap(XK_Caps_Lock);
    other.chord({XK_Control_L, XK_Shift_L}, XK_k);
    other.tap(XK_Num_Lock);
    other.chord({XK_Control_L, XK_Shift_L}, XK_k);
    // Each lock key is tapped twice in all, which restores the lock state the test began with.
    other.tap(XK_Caps_Lock);
    ASSERT_TRUE(seen.wait_for(6));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"k pressed", "k released", "k pressed", "k released",
                                                     "k pressed", "k released"}));
}

TEST(X11Shortcuts, ChordsAlreadyHeldAreErrors) {
    OtherClient other;
    // The grab is made before the facility exists, so the facility's grab of the same
    // Control+Option+J chord is the one that must fail.
    ASSERT_EQ(other.grab(XK_j, ControlMask | Mod1Mask), 0);
    auto facility = platform::linux_x11::make_global_shortcuts();
    Status taken = facility->register_shortcut({platform::kFlagControl | platform::kFlagOption, "KeyJ"}, [](auto&) {});
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error(), "Control+Option+KeyJ is already taken by another application");

    // Through the synchronisation: the register-error line, and the rest still registers.
    struct NullApp : platform::App {
        void deliver_event(const std::string&, const std::string&) override {}
        Result<std::filesystem::path> app_data_dir() const override { return err("none"); }
        platform::Window* window(std::string_view) override { return nullptr; }
        void run_on_main(std::function<void()> fn) override { fn(); }
    } app;
    std::vector<SavedWorkflow> list(2);
    list[0].id = "a";
    list[0].name = "Held elsewhere";
    // Both workflows ask for a global ctrl+alt chord: j is held by the other client, and m is
    // free.
    list[0].hotkey = WorkflowHotkey{true, {"ctrl", "alt"}, "j", "", "global", std::nullopt};
    list[1].id = "b";
    list[1].name = "Free";
    list[1].hotkey = WorkflowHotkey{true, {"ctrl", "alt"}, "m", "", "global", std::nullopt};
    capture::CaptureState capture;
    HotkeyFiring firing{capture};
    // Lines are captured from here on, so the comparison holds only what the sync logs.
    capture_lines();
    // The sync still answers ok when one registration fails. The failure shows only as a logged
    // line, and the summary counts both workflows.
    ASSERT_TRUE(sync_shortcuts_with(list, *facility, app, firing).ok());
    EXPECT_EQ(captured_lines(),
              "[Hotkey] Failed to register workflow shortcut for 'Held elsewhere': Control+Option+KeyJ is already "
              "taken by another application\n"
              "[Hotkey] Synced global shortcuts for 2 workflow(s)\n");
    // Our failed attempt left no grab behind: once the other client lets go, the chord is free.
    other.ungrab(XK_j, ControlMask | Mod1Mask);
    // The grab succeeds even with LockMask added, so no grab for the Caps Lock variant of the
    // chord was left behind either.
    EXPECT_EQ(other.grab(XK_j, ControlMask | Mod1Mask | LockMask), 0);
    // The chord we hold is refused to the other client and to ourselves.
    EXPECT_EQ(other.grab(XK_m, ControlMask | Mod1Mask), BadAccess);
    Status twice = facility->register_shortcut({platform::kFlagControl | platform::kFlagOption, "KeyM"}, [](auto&) {});
    ASSERT_FALSE(twice.ok());
    // A chord the facility already holds is refused with a message that differs from the one for a
    // chord held by another client.
    EXPECT_EQ(twice.error(), "Control+Option+KeyM is already registered");
    // Clearing gives it back.
    ASSERT_TRUE(facility->unregister_all().ok());
    EXPECT_EQ(other.grab(XK_m, ControlMask | Mod1Mask), 0);
}

TEST(X11Shortcuts, KeysWithoutAKeyCode) {
    auto facility = platform::linux_x11::make_global_shortcuts();
    // Each of these codes is expected to fail registration. The error is the chord text, with
    // Command for kFlagCommand, followed by the reason.
    for (const char* code : {"Fn", "Unidentified", "Hyper", "F35"}) {
        Status s = facility->register_shortcut({platform::kFlagCommand, code}, [](auto&) {});
        ASSERT_FALSE(s.ok()) << code;
        EXPECT_EQ(s.error(), std::string("Command+") + code + ": no key code on this system");
    }
}

TEST(X11Shortcuts, RegistersFromInsideAHandler) {
    auto facility = platform::linux_x11::make_global_shortcuts();
    Seen seen;
    std::promise<bool> inner;
    // The raw pointer lets the handler call back into the facility without capturing the
    // unique_ptr.
    platform::GlobalShortcuts* f = facility.get();
    ASSERT_TRUE(facility
                    ->register_shortcut(kCtrlShiftK,
                                        [&, f](const platform::ShortcutEvent& e) {
                                            // The handler acts on the press only. A second
                                            // set_value on the same promise would throw, so the
                                            // release must be skipped.
                                            if (e.state != platform::ShortcutState::Pressed) return;
                                            inner.set_value(f->register_shortcut(kCtrlShiftL, seen.handler("l")).ok());
                                        })
                    .ok());
    OtherClient other;
    other.chord({XK_Control_L, XK_Shift_L}, XK_k);
    auto registered = inner.get_future();
    // A hang when registering from inside the handler shows up here as a five-second timeout, not
    // a stuck test.
    ASSERT_EQ(registered.wait_for(5s), std::future_status::ready);
    ASSERT_TRUE(registered.get());
    other.chord({XK_Control_L, XK_Shift_L}, XK_l);
    ASSERT_TRUE(seen.wait_for(2));
    // Only l appears, because the k handler records nothing in seen.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"l pressed", "l released"}));
}

TEST(X11Shortcuts, ASlowHandlerDoesNotHoldUpRegistration) {
    auto facility = platform::linux_x11::make_global_shortcuts();
    std::promise<void> entered, release;
    // A shared_future is copyable, so the handler can hold it by value while the promise stays on
    // the test's stack.
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(facility
                    ->register_shortcut(kCtrlShiftK,
                                        [&entered, released](const platform::ShortcutEvent& e) {
                                            if (e.state != platform::ShortcutState::Pressed) return;
                                            entered.set_value();
                                            released.wait();  // like an application query that hangs
                                        })
                    .ok());
    OtherClient other;
    other.chord({XK_Control_L, XK_Shift_L}, XK_k);
    ASSERT_EQ(entered.get_future().wait_for(5s), std::future_status::ready);
    // The registration runs on its own thread, so the test can time it while the handler is still
    // blocked.
    auto second = std::async(std::launch::async, [&] {
        return facility->register_shortcut({platform::kFlagControl | platform::kFlagShift, "KeyL"}, [](auto&) {}).ok();
    });
    // The result is read before the release, so a registration that waited for the handler counts
    // as not prompt. The handler is then released, so it returns even when the check failed.
    const bool prompt = second.wait_for(2s) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(prompt);
    EXPECT_TRUE(second.get());
}
