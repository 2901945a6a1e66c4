/*
 * Installs the Linux backend of each desktop facility in one pass. Input, event taps, shortcuts,
 * permissions and screen capture come from X11, alongside the system clock, the thread sleeper,
 * detached threads, the keyring and the desktop entries.
 */
#include "platform/linux/backends.h"

#include "config/app_config.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/linux/desktop_apps.h"
#include "platform/linux/x11.h"
#include "platform/sleeper.h"
#include "platform/threads.h"
#include "platform/linux/secret_service.h"
#include "platform/linux/x11_screen_capture.h"

namespace larkspur::platform::linux_desktop {

void install_backends() {
    install_backend<Input>(linux_x11::make_input());
    install_backend<EventTaps>(linux_x11::make_event_taps());
    install_backend<Sleeper>(make_thread_sleeper());
    install_backend<Clock>(make_system_clock());
    install_backend<ThreadStarter>(make_detached_thread_starter());
    install_backend<GlobalShortcuts>(linux_x11::make_global_shortcuts());
    install_backend<Permissions>(linux_x11::make_permissions());
    // Items carry the application identifier as their service attribute and get the default
    // sixty-second call limit.
    install_backend<SecretStore>(make_secret_store(config::APP_IDENTIFIER));
    install_backend<ScreenCapture>(linux_x11::make_screen_capture());
    install_backend<DesktopApps>(make_desktop_apps());
}

}  // namespace larkspur::platform::linux_desktop
