/*
 * Swaps Xlib's process-wide error handler so that errors on one display only set a flag, while
 * errors on other displays go to the handler that was installed before. The constructor takes
 * g_mutex and keeps it until the destructor, so traps on different threads run one after another,
 * and one thread must not open a second trap while holding one.
 */
#include "platform/linux/x11_error_trap.h"

#include <mutex>

namespace larkspur::platform::linux_x11 {

namespace {

// Xlib's handler is process-wide: one trap at a time.
std::mutex g_mutex;
Display* g_trapped = nullptr;
bool g_hit = false;
XErrorHandler g_previous = nullptr;

int on_error(Display* d, XErrorEvent* e) {
    if (d == g_trapped) {
        g_hit = true;
        return 0;
    }
    return g_previous ? g_previous(d, e) : 0;
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* d) {
    g_mutex.lock();
    g_trapped = d;
    g_hit = false;
    g_previous = XSetErrorHandler(on_error);
}

X11ErrorTrap::~X11ErrorTrap() {
    // Flushes outstanding requests so their errors arrive before the earlier handler is put back.
    XSync(g_trapped, False);
    XSetErrorHandler(g_previous);
    g_trapped = nullptr;
    g_mutex.unlock();
}

bool X11ErrorTrap::failed() {
    // Without the sync, errors from requests still buffered would arrive after this answer.
    XSync(g_trapped, False);
    return g_hit;
}

}  // namespace larkspur::platform::linux_x11
