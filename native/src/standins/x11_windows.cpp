/*
 * Wraps one Xlib display connection to list application windows and to activate, close, minimise
 * or maximise them. The constructor decides once whether an EWMH window manager is present: the
 * root's _NET_SUPPORTING_WM_CHECK must name a window whose own property names that same window.
 * clients, active, activate, close and maximize then take either the EWMH path (root properties
 * and client messages sent to the root) or the plain X path (walking the window tree, setting
 * focus, killing clients). cardinals is the property reader the others build on, and client_of
 * turns a window into a Client.
 */
#include "standins/x11_windows.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace larkspur::standins {
namespace {

// A window can vanish between two of our requests; every answer is checked instead.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Sent where each message expects its source indication: l[0] of _NET_ACTIVE_WINDOW, l[1] of
// _NET_CLOSE_WINDOW and l[3] of _NET_WM_STATE.
constexpr long kSourcePager = 2;  // EWMH: a request on the user's behalf, never refused as focus stealing

// Returns the first line without its newline, or an empty string when the file cannot be opened.
std::string read_first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string program_of(pid_t pid) {
    char buf[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink does not add a terminator, so only the n bytes it returns are used.
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, size_t(n));
    // The kernel appends " (deleted)" to the link of a removed executable; for example
    // "/opt/x/tool (deleted)" becomes "tool". The size test keeps at least one character.
    if (const std::string gone = " (deleted)"; path.size() > gone.size() && path.ends_with(gone))
        path.resize(path.size() - gone.size());
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Result<Desktop> Desktop::open() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        const char* name = std::getenv("DISPLAY");
        // For example, with DISPLAY=":1" the message is "cannot open the X display :1"; the
        // display name is omitted when the variable is unset or empty.
        return err(std::string("cannot open the X display") + (name && *name ? std::string(" ") + name : ""));
    }
    // The handler is process-wide and covers every display connection, including the clipboard
    // code's.
    XSetErrorHandler(ignore_errors);
    return Desktop(d);
}

Desktop::Desktop(_XDisplay* d) : d_(d), root_(DefaultRootWindow(d)) {
    auto check = cardinals(root_, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    // A root property whose target does not point back to itself is not taken as a running
    // manager, and ewmh_ stays false.
    if (!check.empty() && check[0]) {
        auto own = cardinals(Window(check[0]), atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
        ewmh_ = !own.empty() && own[0] == check[0];
    }
}

// Nulling d_ keeps the moved-from object's destructor from closing the shared connection.
Desktop::Desktop(Desktop&& o) noexcept : d_(o.d_), root_(o.root_), ewmh_(o.ewmh_) { o.d_ = nullptr; }

Desktop::~Desktop() {
    if (d_) XCloseDisplay(d_);
}

// With False, the atom is created if it does not exist yet, so a name always yields a usable atom.
Atom Desktop::atom(const char* name) { return XInternAtom(d_, name, False); }

// Reads up to 65536 32-bit items. The result is empty when the read fails, the property is
// missing, or its type or format differs. Format-32 data arrives as C long, matching unsigned
// long.
std::vector<unsigned long> Desktop::cardinals(Window w, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d_, w, property, 0, 65536, False, type, &actual, &format, &n, &after, &data) != Success)
        return out;
    if (data && format == 32 && actual == type) {
        auto* values = reinterpret_cast<unsigned long*>(data);
        out.assign(values, values + n);
    }
    if (data) XFree(data);
    return out;
}

// Only a window whose attributes cannot be read gives nullopt; otherwise, fields that cannot be
// read keep their defaults.
std::optional<Client> Desktop::client_of(Window w) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d_, w, &attrs)) return std::nullopt;
    Client c;
    c.id = w;
    XClassHint hint{};
    if (XGetClassHint(d_, w, &hint)) {
        if (hint.res_name) c.instance = hint.res_name;
        if (hint.res_class) c.klass = hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    auto pid = cardinals(w, atom("_NET_WM_PID"), XA_CARDINAL);
    // The bounds keep the value a positive pid_t, and 0 means the PID is not set.
    if (!pid.empty() && pid[0] > 0 && pid[0] < 0x7fffffff) {
        c.pid = pid_t(pid[0]);
        c.command = read_first_line("/proc/" + std::to_string(c.pid) + "/comm");
        c.program = program_of(c.pid);
    }
    return c;
}

// The window that carries the client's properties: the top-level window itself, or the one a
// reparenting window manager put inside its frame.
std::optional<Window> Desktop::client_window_below(Window top) {
    // Searches breadth-first over the top window and three levels of descendants. It returns the
    // first window with WM_STATE, or else the first with WM_CLASS; nullopt when none is found.
    const Atom wm_state = atom("WM_STATE");
    std::vector<Window> level{top};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window w : level) {
            Atom actual = None;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            // Two items are enough, since only the presence of the property matters (actual !=
            // None).
            if (XGetWindowProperty(d_, w, wm_state, 0, 2, False, AnyPropertyType, &actual, &format, &n, &after, &data) ==
                    Success &&
                actual != None) {
                if (data) XFree(data);
                return w;
            }
            if (data) XFree(data);
            XClassHint hint{};
            if (XGetClassHint(d_, w, &hint)) {
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
                return w;
            }
            Window r = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(d_, w, &r, &parent, &children, &count)) {
                next.insert(next.end(), children, children + count);
                if (children) XFree(children);
            }
        }
        level = std::move(next);
    }
    return std::nullopt;
}

// _NET_CLIENT_LIST_STACKING is ordered bottom to top; _NET_CLIENT_LIST is read only when the
// stacking list is empty. Windows whose attributes fail are dropped.
std::vector<Client> Desktop::clients() {
    std::vector<Client> out;
    if (ewmh_) {
        auto list = cardinals(root_, atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
        if (list.empty()) list = cardinals(root_, atom("_NET_CLIENT_LIST"), XA_WINDOW);
        for (unsigned long w : list)
            if (auto c = client_of(Window(w))) out.push_back(std::move(*c));
        return out;
    }
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the root's children bottom to top. Unmapped and override-redirect windows,
    // such as menus, are skipped below.
    if (!XQueryTree(d_, root_, &r, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(d_, children[i], &attrs) || attrs.map_state != IsViewable || attrs.override_redirect)
            continue;
        if (auto w = client_window_below(children[i]))
            if (auto c = client_of(*w)) out.push_back(std::move(*c));
    }
    if (children) XFree(children);
    return out;
}

std::optional<Client> Desktop::active() {
    if (ewmh_) {
        auto w = cardinals(root_, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
        // A value of 0 in _NET_ACTIVE_WINDOW means no window is active.
        if (w.empty() || !w[0]) return std::nullopt;
        return client_of(Window(w[0]));
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d_, &focus, &revert);
    // PointerRoot and None are focus modes, not windows.
    if (focus == None || focus == PointerRoot || focus == root_) return std::nullopt;
    // Up to the top-level window, then down to the one with the client's properties.
    for (Window w = focus;;) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d_, w, &r, &parent, &children, &count)) return std::nullopt;
        // Only the parent is needed, so the child list is freed at once.
        if (children) XFree(children);
        if (parent == root_ || parent == None) {
            auto client = client_window_below(w);
            if (!client) return std::nullopt;
            return client_of(*client);
        }
        w = parent;
    }
}

// w is the window the message is about, but the event goes to the root with the substructure masks
// so that the window manager receives it. l[4] stays 0 from the value-initialisation.
void Desktop::send_to_root(Window w, Atom message, long l0, long l1, long l2, long l3) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = message;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(d_);
}

void Desktop::activate(const Client& c) {
    if (ewmh_) {
        send_to_root(c.id, atom("_NET_ACTIVE_WINDOW"), kSourcePager, CurrentTime, 0, 0);
        return;
    }
    XMapRaised(d_, c.id);
    XSetInputFocus(d_, c.id, RevertToParent, CurrentTime);
    XFlush(d_);
}

void Desktop::close(const Client& c) {
    if (ewmh_) {
        send_to_root(c.id, atom("_NET_CLOSE_WINDOW"), CurrentTime, kSourcePager, 0, 0);
        return;
    }
    Atom* protocols = nullptr;
    int n = 0;
    bool polite = false;
    const Atom delete_window = atom("WM_DELETE_WINDOW");
    if (XGetWMProtocols(d_, c.id, &protocols, &n)) {
        // A window that lists WM_DELETE_WINDOW is asked to close itself. Otherwise XKillClient
        // ends the owning client's whole connection, and with it all of that client's windows.
        polite = std::find(protocols, protocols + n, delete_window) != protocols + n;
        XFree(protocols);
    }
    if (polite) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = c.id;
        ev.xclient.message_type = atom("WM_PROTOCOLS");
        ev.xclient.format = 32;
        // The protocol atom goes in l[0] and the timestamp in l[1].
        ev.xclient.data.l[0] = long(delete_window);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_, c.id, False, NoEventMask, &ev);
    } else {
        XKillClient(d_, c.id);
    }
    XFlush(d_);
}

void Desktop::minimize(const Client& c) {
    XIconifyWindow(d_, c.id, DefaultScreen(d_));
    XFlush(d_);
}

void Desktop::maximize(const Client& c) {
    if (ewmh_) {
        // An l[0] of 1 means add; both maximised states are sent in one message.
        send_to_root(c.id, atom("_NET_WM_STATE"), 1 /* add */, long(atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                     long(atom("_NET_WM_STATE_MAXIMIZED_HORZ")), kSourcePager);
        return;
    }
    // Without a window manager, the window is made to fill the default screen from its origin.
    XMoveResizeWindow(d_, c.id, 0, 0, unsigned(DisplayWidth(d_, DefaultScreen(d_))),
                      unsigned(DisplayHeight(d_, DefaultScreen(d_))));
    XFlush(d_);
}

std::vector<Atom> Desktop::net_wm_state(Window w) {
    std::vector<Atom> out;
    for (unsigned long a : cardinals(w, atom("_NET_WM_STATE"), XA_ATOM)) out.push_back(Atom(a));
    return out;
}

bool Desktop::is_active(Window w) {
    auto a = active();
    return a && a->id == w;
}

bool Desktop::is_minimized(Window w) {
    const Atom wm_state = atom("WM_STATE");
    // The WM_STATE property has the type WM_STATE itself, so the same atom is passed for both. An
    // IconicState first item, or _NET_WM_STATE_HIDDEN, counts as minimised.
    auto state = cardinals(w, wm_state, wm_state);
    if (!state.empty() && state[0] == IconicState) return true;
    auto net = net_wm_state(w);
    return std::find(net.begin(), net.end(), atom("_NET_WM_STATE_HIDDEN")) != net.end();
}

bool Desktop::is_maximized(Window w) {
    auto net = net_wm_state(w);
    auto has = [&](const char* name) { return std::find(net.begin(), net.end(), atom(name)) != net.end(); };
    // A window maximised along only one axis answers false.
    return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool Desktop::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The condition is tested before the deadline, so a limit of 0 still reports a condition
        // that already holds. Polling every 20 ms can overshoot the limit by about one interval
        // plus the condition's own time.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace larkspur::standins
