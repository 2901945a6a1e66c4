#pragma once
// The applications a desktop lists besides the macOS application folders (on Linux, the desktop entries
// of the XDG data folders), and their icons through the desktop's icon theme.
#include <optional>
#include <string>
#include <vector>

namespace larkspur::platform {

struct DesktopApp {
    std::string name;                     // as the entry writes it (not translated)
    std::string path;                     // the entry's file
    std::vector<std::string> categories;  // the entry's own, in its order
};

class DesktopApps {
public:
    virtual ~DesktopApps() = default;
    // Those shown to users (hidden and NoDisplay entries left out), the user's folder first, then each
    // system folder in order.
    virtual std::vector<DesktopApp> list() = 0;
    // The PNG of the icon an application file names, at size x size; none when it names none or the
    // theme has none. Callable from any thread.
    virtual std::optional<std::string> icon_png(const std::string& path, int size) = 0;
};

}  // namespace larkspur::platform
