#pragma once
#include "platform/app.h"
#include "support/result.h"

namespace larkspur {

// What clipboard_has_image asks osascript; an error reads as an empty clipboard.
inline constexpr const char* CLIPBOARD_INFO_SCRIPT = "try\nclipboard info\non error\nreturn \"\"\nend try";

Result<bool> clipboard_has_image(platform::App& app);

}  // namespace larkspur
