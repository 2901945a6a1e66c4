#pragma once
// A picture of the whole screen, as PNG.
#include <filesystem>
#include <string>

#include "support/result.h"

namespace larkspur::platform {

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // The PNG bytes of the whole screen at its full size.
    virtual Result<std::string> capture_png() = 0;
};

// Captures into a file: created 0600 (a screen shows what the user reads) or truncated; a symbolic
// link at path is not followed.
Status capture_screen_to_file(ScreenCapture& capture, const std::filesystem::path& path);

}  // namespace larkspur::platform
