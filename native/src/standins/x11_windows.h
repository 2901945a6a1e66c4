#pragma once
// The application windows of the X display as the window manager sees them (EWMH), and the requests the
// stand-ins make of it: activate, close, minimise, maximise. Without a window manager, the plain X
// equivalents.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/result.h"

struct _XDisplay;

namespace larkspur::standins {

// X11's own types, without its header (whose macros clash with ours).
using Window = unsigned long;
using Atom = unsigned long;

struct Client {
    Window id = 0;
    std::string instance;  // WM_CLASS, first part
    std::string klass;     // WM_CLASS, second part
    pid_t pid = 0;         // _NET_WM_PID, 0 when not set
    std::string command;   // the process's name (/proc/<pid>/comm), when it runs here
    std::string program;   // the file name of its executable, when readable
};

class Desktop {
public:
    // The display of $DISPLAY.
    static Result<Desktop> open();
    Desktop(Desktop&&) noexcept;
    Desktop& operator=(Desktop&&) = delete;
    ~Desktop();

    bool has_window_manager() const { return ewmh_; }

    // The application windows, bottom to top.
    std::vector<Client> clients();
    // The window that has the focus, as the window manager reports it.
    std::optional<Client> active();

    void activate(const Client& c);
    void close(const Client& c);
    void minimize(const Client& c);
    void maximize(const Client& c);

    bool is_active(Window w);
    bool is_minimized(Window w);
    bool is_maximized(Window w);

    // Polls until the condition holds or the time is up; answers whether it held.
    bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);


private:
    explicit Desktop(_XDisplay* d);
    Atom atom(const char* name);
    std::vector<unsigned long> cardinals(Window w, Atom property, Atom type);
    std::optional<Client> client_of(Window w);
    std::optional<Window> client_window_below(Window top);
    void send_to_root(Window w, Atom message, long l0, long l1, long l2, long l3);
    std::vector<Atom> net_wm_state(Window w);

    _XDisplay* d_ = nullptr;
    Window root_ = 0;
    bool ewmh_ = false;
};

}  // namespace larkspur::standins
