#include "commands/clipboard.h"

#include <string_view>

#include "platform/process.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur {
namespace {

constexpr std::string_view kImageMarkers[] = {
    "pngf", "tiff", "jpeg", "jpg ", "gif", "bmp", "picture", "public.png", "public.tiff", "public.jpeg",
    "public.gif", "nsbitmap",
};

}  // namespace

Result<bool> clipboard_has_image(platform::App&) {
    auto run = platform::run_process({"osascript", "-e", CLIPBOARD_INFO_SCRIPT});
    if (!run.ok()) return err("clipboard info 실패: " + run.error());
    if (!run->success()) return err("clipboard info 실패: " + text::from_utf8_lossy(run->err));
    const std::string info = text::to_lower(text::from_utf8_lossy(run->out));
    if (text::trim(info).empty()) return false;
    for (auto marker : kImageMarkers)
        if (info.find(marker) != std::string::npos) return true;
    return info.find("image") != std::string::npos;
}

}  // namespace larkspur
