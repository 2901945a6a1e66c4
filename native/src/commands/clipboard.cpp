/*
 * Decides whether the clipboard holds an image by running a script and searching its lower-cased
 * output for image type names.
 */
#include "commands/clipboard.h"

#include <string_view>

#include "runners/osascript.h"
#include "scripts/system.h"
#include "text/unicode.h"

namespace larkspur {
namespace {

constexpr std::string_view kImageMarkers[] = {
    "pngf", "tiff", "jpeg", "jpg ", "gif", "bmp", "picture", "public.png", "public.tiff", "public.jpeg",
    "public.gif", "nsbitmap",
};

}  // namespace

Result<bool> clipboard_has_image(platform::App&) {
    auto run = run_osascript(kClipboardInfoScript);
    if (!run.ok()) return err("clipboard info 실패: " + run.error());
    // The outer check catches the script failing to run; this one catches the script reporting
    // failure, and passes on its error output.
    if (!run->ok) return err("clipboard info 실패: " + run->err);
    const std::string info = text::to_lower(run->out);
    if (text::trim(info).empty()) return false;
    for (auto marker : kImageMarkers)
        if (info.find(marker) != std::string::npos) return true;
    // Markers match as substrings anywhere in the output, so any output containing "image" also
    // counts.
    return info.find("image") != std::string::npos;
}

}  // namespace larkspur
