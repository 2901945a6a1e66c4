/*
 * Reads screencapture's arguments into one output path and whether to show the pointer. It then
 * captures the screen through the X11 capturer into that file, turning any error into a one-line
 * failure.
 */
#include "standins/screencapture.h"

#include "platform/linux/x11_screen_capture.h"

namespace larkspur::standins {

Outcome run_screencapture(const std::vector<std::string>& args) {
    std::string path;
    bool pointer = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // -x: no sound (there is none); -C: the pointer.
        if (a == "-x") continue;
        if (a == "-C" || a == "-xC" || a == "-Cx") {
            pointer = true;
            continue;
        }
        if (a.starts_with("-") && a.size() > 1) return failure("screencapture: option " + a + " is not supported on Linux");
        // The file must be the last argument: "-x PATH" works, but "PATH -x" or two paths fail
        // here.
        if (i + 1 != args.size()) return failure("screencapture: only one file may be given");
        path = a;
    }
    if (path.empty()) return failure("screencapture: no file given");
    auto capture = platform::linux_x11::make_screen_capture(pointer);
    if (auto written = platform::capture_screen_to_file(*capture, path); !written)
        return failure("screencapture: " + written.error());
    return success();
}

}  // namespace larkspur::standins
