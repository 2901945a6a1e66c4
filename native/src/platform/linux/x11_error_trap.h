#pragma once
// Catches the X errors of one of our own short-lived connections while a request runs, instead of
// letting Xlib's default handler end the process. Errors of any other connection go to whichever
// handler was installed before.
#include <X11/Xlib.h>

namespace larkspur::platform::linux_x11 {

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* d);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Syncs with the server, then answers whether an error arrived for our connection.
    bool failed();
};

}  // namespace larkspur::platform::linux_x11
