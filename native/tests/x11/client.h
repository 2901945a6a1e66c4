#pragma once
// A real X client for tests and benchmarks: a focused window that records the keys, clicks and text it
// is sent.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "text/utf8.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status

namespace x11test {

using namespace std::chrono_literals;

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
    bool wait(Pred pred, std::chrono::milliseconds limit = 5000ms) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return pred(keys_, buttons_, text_); });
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
        else if (sym >= 0x20 && sym <= 0xFF) larkspur::text::append_utf8(text_, char32_t(sym));
        else if (sym >= 0x01000000 && sym <= 0x0110FFFF) larkspur::text::append_utf8(text_, char32_t(sym - 0x01000000));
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

}  // namespace x11test
