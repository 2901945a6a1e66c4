#pragma once

namespace larkspur::platform::linux_desktop {

// Installs the Linux backend of every desktop facility; called once by main before anything uses one.
void install_backends();

}  // namespace larkspur::platform::linux_desktop
