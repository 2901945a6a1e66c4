/*
 * Supplies this platform's update target, built from the kernel's machine name, and its install
 * step, which always fails with an error naming the verified version.
 */
#include "platform/linux_shell/updater.h"

#include <sys/utsname.h>

namespace larkspur::platform::linux_shell {

std::string update_target() {
    utsname u{};
    uname(&u);
    return std::string("linux-") + u.machine;
}

Status refuse_install(const update::PendingUpdate& update, int) {
    return err(
        "Installing updates is not supported on this platform: there is no application bundle to replace "
        "(the downloaded update " + update.version.text() + " was verified and discarded)");
}

}  // namespace larkspur::platform::linux_shell
