// The desktop's trust on X11. X has no privacy permissions: a client that can open the display may post
// input when the server offers XTEST, and may read the screen when the root window answers XGetImage.
// Nothing here can prompt, so the requests only report the state.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status  // Xlib's macro; ours is a type

#include "platform/linux/x11.h"
#include "platform/linux/x11_error_trap.h"

namespace larkspur::platform::linux_x11 {
namespace {

struct Connection {
    Display* d = XOpenDisplay(nullptr);
    ~Connection() {
        if (d) XCloseDisplay(d);
    }
};

bool has_xtest(Display* d) {
    int opcode, event, error;
    return XQueryExtension(d, "XTEST", &opcode, &event, &error) == True;
}

bool root_readable(Display* d) {
    X11ErrorTrap trap(d);
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, 1, 1, AllPlanes, ZPixmap);
    bool ok = !trap.failed() && image != nullptr;
    if (image) XDestroyImage(image);
    return ok;
}

class X11Permissions : public Permissions {
public:
    bool accessibility_trusted(bool) override {
        Connection c;
        return c.d && has_xtest(c.d);
    }
    bool screen_capture_allowed() override {
        Connection c;
        return c.d && root_readable(c.d);
    }
    bool request_screen_capture() override { return screen_capture_allowed(); }
    std::optional<std::string> privacy_panes_missing() const override {
        return std::string(kPrivacyPanesMissing);
    }
};

}  // namespace

std::shared_ptr<Permissions> make_permissions() { return std::make_shared<X11Permissions>(); }

}  // namespace larkspur::platform::linux_x11
