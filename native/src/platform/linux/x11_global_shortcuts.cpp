// Global shortcuts on X11: passive key grabs on the root window of a connection of our own, served by a
// thread of our own, so that registering never waits for the GTK loop.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "keys/keys.h"
#include "platform/linux/x11.h"

// Xlibint.h (for the per-connection error hook) defines min and max as macros: include it last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/keysym.h>
#undef min
#undef max
#undef Status  // Xlib's macro; ours is larkspur::Status

namespace larkspur::platform::linux_x11 {
namespace {

// Only these modifiers are compared; Lock and the Num Lock bit are masked off key events in
// dispatch.
constexpr unsigned kChordMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Errors of our own connection land here, never in the process-wide handler (which GTK owns).
thread_local int g_trapped_error = 0;
// Installed per error code on our connection only. It keeps only the first error since the last
// reset and returns False so Xlib drops the error. The variable is thread_local, so it is read on
// the facility thread that does the syncs.
Bool trap_wire_error(Display*, XErrorEvent* event, xError*) {
    if (g_trapped_error == 0) g_trapped_error = event->error_code;
    return False;  // handled: the process-wide handler is not called
}

class X11GlobalShortcuts final : public GlobalShortcuts {
public:
    // Order matters: stopping_ is set under the lock, the pipe wakes poll, and the handler thread
    // is notified. Both threads are joined before the display and pipe are closed, because run()
    // still uses them until it returns.
    ~X11GlobalShortcuts() override {
        {
            std::lock_guard<std::mutex> g(lock_);
            stopping_ = true;
        }
        wake();
        deliveries_cv_.notify_all();
        if (thread_.joinable()) thread_.join();
        if (handler_thread_.joinable()) handler_thread_.join();
        if (display_) XCloseDisplay(display_);
        if (wake_fds_[0] >= 0) close(wake_fds_[0]);
        if (wake_fds_[1] >= 0) close(wake_fds_[1]);
    }

    Status unregister_all() override {
        {
            std::lock_guard<std::mutex> g(lock_);
            // Without a started thread, on_thread would queue a task that nothing runs and wait
            // forever.
            if (!thread_.joinable()) return ok_status();  // never connected: nothing to remove
        }
        return on_thread([this] { return do_unregister_all(); });
    }

    Status register_shortcut(const Chord& chord, ShortcutHandler handler) override {
        if (Status started = ensure_started(); !started) return started;
        // Capturing chord and handler by reference is sound here because on_thread waits until the
        // task has run.
        return on_thread([&] { return do_register(chord, std::move(handler)); });
    }

    ShortcutSetOutcome set_shortcuts(std::vector<ShortcutBinding> wanted) override {
        ShortcutSetOutcome outcome;
        if (Status started = ensure_started(); !started) {
            // Every binding gets the same start-up error, and released keeps its default.
            outcome.registered.assign(wanted.size(), started);
            return outcome;
        }
        // One task on the facility thread: no key event is read between the swaps.
        outcome.released = on_thread([&] {
            outcome.registered = do_set(std::move(wanted));
            return release_errors_;
        });
        return outcome;
    }

private:
    struct Grab {
        Chord chord;
        KeyCode keycode;
        unsigned mask;
        std::shared_ptr<ShortcutHandler> handler;
    };

    // The display is opened only once; if the pipe cannot be made, the display stays open and a
    // later call retries only the pipe.
    Status ensure_started() {
        std::lock_guard<std::mutex> g(lock_);
        if (thread_.joinable()) return ok_status();
        if (!display_) {
            display_ = XOpenDisplay(nullptr);
            if (!display_) return err("cannot open the X display");
            for (int code = 1; code < 256; ++code) XESetWireToError(display_, code, trap_wire_error);
            Bool supported = False;
            // When the server supports detectable auto-repeat, held keys send no synthetic
            // releases; otherwise is_repeat filters them.
            XkbSetDetectableAutoRepeat(display_, True, &supported);
            detectable_repeat_ = supported == True;
            numlock_mask_ = find_numlock_mask();
        }
        if (wake_fds_[0] < 0 && pipe2(wake_fds_, O_CLOEXEC | O_NONBLOCK) != 0) return err("cannot create a pipe");
        thread_ = std::thread([this] { run(); });
        // thread_id_ is written while lock_ is still held, and run() takes lock_ before running
        // any task, so a task's own on_thread call sees it and runs inline.
        thread_id_ = thread_.get_id();
        return ok_status();
    }

    // Scans the 8 modifier rows for Num_Lock's keycode; the row index is the bit. Example:
    // Num_Lock in row 4 gives 1<<4, which is Mod2Mask. With no match or no keycode it falls back
    // to Mod2Mask.
    unsigned find_numlock_mask() {
        unsigned mask = 0;
        KeyCode numlock = XKeysymToKeycode(display_, XK_Num_Lock);
        if (XModifierKeymap* map = XGetModifierMapping(display_)) {
            for (int mod = 0; mod < 8 && numlock; ++mod)
                for (int k = 0; k < map->max_keypermod; ++k)
                    if (map->modifiermap[mod * map->max_keypermod + k] == numlock) mask = 1u << mod;
            XFreeModifiermap(map);
        }
        return mask ? mask : Mod2Mask;
    }

    // Runs fn on the facility thread and waits for it; inline when already there.
    Status on_thread(const std::function<Status()>& fn) {
        // Running inline avoids a deadlock when a task itself registers or unregisters.
        if (std::this_thread::get_id() == thread_id_) return fn();
        struct Job {
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
            Status result = ok_status();
        };
        // The task holds its own reference to Job. fn is captured by reference because this caller
        // waits until the task is done.
        auto job = std::make_shared<Job>();
        {
            std::lock_guard<std::mutex> g(lock_);
            // Once stopping_ is set, run() takes no further tasks, so the call is refused rather
            // than left waiting.
            if (stopping_) return err("the shortcut facility is shutting down");
            tasks_.push_back([job, &fn] {
                Status s = fn();
                std::lock_guard<std::mutex> jg(job->m);
                job->result = std::move(s);
                job->done = true;
                job->cv.notify_all();
            });
        }
        wake();
        std::unique_lock<std::mutex> jg(job->m);
        job->cv.wait(jg, [&] { return job->done; });
        return std::move(job->result);
    }

    void wake() {
        if (wake_fds_[1] >= 0) {
            char b = 1;
            // The pipe is non-blocking: if it is full the write fails, but the bytes already in it
            // will still wake poll.
            [[maybe_unused]] ssize_t n = write(wake_fds_[1], &b, 1);
        }
    }

    void lock_variants(KeyCode keycode, unsigned mask, bool grab) {
        // X grabs match the exact modifier state, so each chord is grabbed four times to keep Caps
        // Lock and Num Lock from defeating it.
        const unsigned extras[] = {0, LockMask, numlock_mask_, LockMask | numlock_mask_};
        Window root = DefaultRootWindow(display_);
        for (unsigned extra : extras) {
            if (grab) XGrabKey(display_, keycode, mask | extra, root, False, GrabModeAsync, GrabModeAsync);
            else XUngrabKey(display_, keycode, mask | extra, root);
        }
    }

    Status do_register(const Chord& chord, ShortcutHandler handler) {
        const std::string text = chord_text(chord);
        // Codes without a keysym have no key on X11.
        const keys::Key* key = keys::by_code(chord.code);
        // The keycode is 0 when the code is unknown, has no keysym, or its keysym is on no key of
        // the current keymap.
        KeyCode keycode = key && key->keysym ? XKeysymToKeycode(display_, key->keysym) : 0;
        if (keycode == 0) return err(fmt::format("{}: no key code on this system", text));
        unsigned mask = x_state_of_flags(chord.modifiers);
        // Duplicates are judged by keycode and mask, so two chords that map to the same key and
        // modifiers also conflict.
        for (const Grab& g : grabs_)
            if (g.keycode == keycode && g.mask == mask) return err(fmt::format("{} is already registered", text));
        // The first sync flushes earlier requests so their errors are not blamed on this grab.
        XSync(display_, False);
        g_trapped_error = 0;
        lock_variants(keycode, mask, true);
        XSync(display_, False);
        int error = g_trapped_error;
        g_trapped_error = 0;
        if (error != 0) {
            // Ungrabbing all four variants undoes any that succeeded; errors from this cleanup are
            // discarded.
            lock_variants(keycode, mask, false);  // leave no partial grab behind
            XSync(display_, False);
            g_trapped_error = 0;
            // The server answers BadAccess when another client already holds that grab.
            if (error == BadAccess) return err(fmt::format("{} is already taken by another application", text));
            return err(fmt::format("{}: {}", text, error_text(error)));
        }
        grabs_.push_back(Grab{chord, keycode, mask, std::make_shared<ShortcutHandler>(std::move(handler))});
        return ok_status();
    }

    // First ungrabs held chords that are not wanted, recording the first error in release_errors_.
    // Then, for each wanted binding in order, it keeps an existing grab and swaps its handler, or
    // registers a new one. The result has one status per wanted binding; a repeated chord finds
    // the grab made for its first copy and gets ok.
    std::vector<Status> do_set(std::vector<ShortcutBinding> wanted) {
        release_errors_ = ok_status();
        g_trapped_error = 0;
        for (auto it = grabs_.begin(); it != grabs_.end();) {
            const bool kept = std::any_of(wanted.begin(), wanted.end(),
                                          [&](const ShortcutBinding& w) { return w.chord == it->chord; });
            if (kept) {
                ++it;
                continue;
            }
            lock_variants(it->keycode, it->mask, false);
            it = grabs_.erase(it);
        }
        XSync(display_, False);
        // The release errors of the whole batch are reported as a single error code, the first one
        // seen.
        if (g_trapped_error != 0) release_errors_ = err(error_text(g_trapped_error));
        g_trapped_error = 0;
        std::vector<Status> out;
        for (ShortcutBinding& w : wanted) {
            auto held = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.chord == w.chord; });
            if (held != grabs_.end()) {
                // held_ still points at the old handler, so the release of a key pressed before
                // the swap goes to the old handler.
                held->handler = std::make_shared<ShortcutHandler>(std::move(w.handler));
                out.push_back(ok_status());
            } else {
                out.push_back(do_register(w.chord, std::move(w.handler)));
            }
        }
        return out;
    }

    std::string error_text(int error) {
        char buf[256] = {0};
        XGetErrorText(display_, error, buf, sizeof buf);
        return buf;
    }

    Status do_unregister_all() {
        g_trapped_error = 0;
        for (const Grab& g : grabs_) lock_variants(g.keycode, g.mask, false);
        XSync(display_, False);
        int error = g_trapped_error;
        g_trapped_error = 0;
        grabs_.clear();
        // With held_ cleared, releases of keys pressed earlier find no entry and are ignored.
        held_.clear();
        if (error != 0) return err(error_text(error));
        return ok_status();
    }

    // Handlers run on a thread of their own, so that a slow one (an application-scoped hotkey asks for the
    // frontmost application) never holds up registration.
    void deliver(std::shared_ptr<ShortcutHandler> handler, ShortcutState state) {
        std::lock_guard<std::mutex> g(lock_);
        // The handler thread is started on the first delivery, under lock_ as ensure_started does.
        if (!handler_thread_.joinable()) handler_thread_ = std::thread([this] { run_handlers(); });
        deliveries_.emplace_back(std::move(handler), state);
        deliveries_cv_.notify_one();
    }

    void run_handlers() {
        for (;;) {
            std::pair<std::shared_ptr<ShortcutHandler>, ShortcutState> next;
            {
                std::unique_lock<std::mutex> g(lock_);
                deliveries_cv_.wait(g, [&] { return stopping_ || !deliveries_.empty(); });
                // On shutdown, deliveries still queued are dropped.
                if (stopping_) return;
                next = std::move(deliveries_.front());
                deliveries_.pop_front();
            }
            (*next.first)(ShortcutEvent{next.second});
        }
    }

    void dispatch(const XEvent& ev) {
        if (ev.type != KeyPress && ev.type != KeyRelease) return;
        KeyCode keycode = static_cast<KeyCode>(ev.xkey.keycode);
        std::shared_ptr<ShortcutHandler> handler;
        if (ev.type == KeyPress) {
            // A held key repeats its press: one press until it is released.
            if (held_.count(keycode)) return;
            unsigned mask = ev.xkey.state & kChordMask;
            for (const Grab& g : grabs_)
                if (g.keycode == keycode && g.mask == mask) handler = g.handler;
            if (!handler) return;
            held_[keycode] = handler;  // the release belongs to this chord whatever modifiers remain
            deliver(handler, ShortcutState::Pressed);
        } else {
            auto it = held_.find(keycode);
            if (it == held_.end()) return;
            if (is_repeat(ev)) return;
            handler = it->second;
            held_.erase(it);
            deliver(handler, ShortcutState::Released);
        }
    }

    // Without detectable auto-repeat the server sends each repeat as a release and a press of the same
    // key at the same time: the release is dropped, and the press then finds the key still held.
    bool is_repeat(const XEvent& release) {
        // QueuedAfterReading reads whatever the server has sent without blocking; if nothing
        // follows, the release is real.
        if (detectable_repeat_ || XEventsQueued(display_, QueuedAfterReading) == 0) return false;
        XEvent next;
        XPeekEvent(display_, &next);
        // A press of the same key with the same timestamp marks the pair as a repeat.
        return next.type == KeyPress && next.xkey.keycode == release.xkey.keycode && next.xkey.time == release.xkey.time;
    }

    void run() {
        const int xfd = ConnectionNumber(display_);
        for (;;) {
            // XPending also flushes output, and all queued events are handled before any task
            // runs.
            while (XPending(display_) > 0) {
                XEvent ev;
                XNextEvent(display_, &ev);
                dispatch(ev);
            }
            std::deque<std::function<void()>> tasks;
            {
                std::lock_guard<std::mutex> g(lock_);
                if (stopping_) return;
                tasks.swap(tasks_);
            }
            if (!tasks.empty()) {
                for (auto& t : tasks) t();
                // A task's syncs may read events into Xlib's queue, which poll on the socket would
                // not see, so the loop checks XPending again before polling.
                continue;  // a task may have queued events
            }
            pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_fds_[0], POLLIN, 0}};
            // A failed poll, such as one interrupted by a signal, simply loops.
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents & POLLIN) {
                char buf[64];
                // Drains every wake byte; the read end is non-blocking, so the loop ends once the
                // pipe is empty.
                while (read(wake_fds_[0], buf, sizeof buf) > 0) {
                }
            }
        }
    }

    std::mutex lock_;  // guards tasks_, deliveries_, stopping_ and the start-up
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
    std::thread::id thread_id_;
    Display* display_ = nullptr;
    int wake_fds_[2] = {-1, -1};
    unsigned numlock_mask_ = Mod2Mask;
    bool detectable_repeat_ = false;
    std::thread handler_thread_;
    std::condition_variable deliveries_cv_;
    std::deque<std::pair<std::shared_ptr<ShortcutHandler>, ShortcutState>> deliveries_;
    // Facility thread only:
    std::vector<Grab> grabs_;
    Status release_errors_ = ok_status();
    std::map<KeyCode, std::shared_ptr<ShortcutHandler>> held_;
};

}  // namespace

// Nothing connects here: ensure_started opens the display on the first registration.
std::shared_ptr<GlobalShortcuts> make_global_shortcuts() { return std::make_shared<X11GlobalShortcuts>(); }

}  // namespace larkspur::platform::linux_x11
