#pragma once
// The installed applications of a Linux desktop: its desktop entries and the icon theme.
#include <memory>

#include "platform/desktop_apps.h"

namespace larkspur::platform::linux_desktop {

std::shared_ptr<DesktopApps> make_desktop_apps();

}  // namespace larkspur::platform::linux_desktop
