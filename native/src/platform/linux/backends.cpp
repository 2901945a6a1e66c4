#include "platform/linux/backends.h"

#include "platform/backend.h"

namespace larkspur::platform::linux_desktop {

void install_backends() {}

}  // namespace larkspur::platform::linux_desktop
