#pragma once
// Screen capture from the X root window.
#include <memory>

#include "platform/screen_capture.h"

namespace larkspur::platform::linux_x11 {

// Opens its own display connection ($DISPLAY) for each capture, so any thread may call it. The root
// window's picture holds no pointer: with_pointer draws it in.
std::shared_ptr<ScreenCapture> make_screen_capture(bool with_pointer = false);

}  // namespace larkspur::platform::linux_x11
