#pragma once
// Screen capture from the X root window.
#include <memory>

#include "platform/screen_capture.h"

namespace larkspur::platform::linux_x11 {

// Opens its own display connection ($DISPLAY) for each capture, so any thread may call it.
std::shared_ptr<ScreenCapture> make_screen_capture();

}  // namespace larkspur::platform::linux_x11
