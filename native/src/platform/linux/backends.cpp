#include "platform/linux/backends.h"

#include "platform/backend.h"
#include "platform/linux/x11.h"
#include "platform/sleeper.h"

namespace larkspur::platform::linux_desktop {

void install_backends() {
    install_backend<Input>(linux_x11::make_input());
    install_backend<EventTaps>(linux_x11::make_event_taps());
    install_backend<Sleeper>(make_thread_sleeper());
    install_backend<GlobalShortcuts>(linux_x11::make_global_shortcuts());
    install_backend<Permissions>(linux_x11::make_permissions());
}

}  // namespace larkspur::platform::linux_desktop
