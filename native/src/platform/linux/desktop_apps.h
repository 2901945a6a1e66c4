#pragma once
// The installed applications of a Linux desktop: its desktop entries and the icon theme.
#include <gio/gdesktopappinfo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop_apps.h"

namespace larkspur::platform::linux_desktop {

std::shared_ptr<DesktopApps> make_desktop_apps();

// One desktop entry of the XDG data folders.
struct LoadedEntry {
    std::string id;    // its path below applications/ with "-" for "/": "org.example.Notes.desktop"
    std::string file;  // where it was read
    size_t folder;     // 0 for the user's data folder, then each system folder in order
    std::shared_ptr<GDesktopAppInfo> info;
};

// Every entry that loads, by folder, then by id. An id an earlier folder holds hides the later ones (as
// GIO does), whether or not that one loads. Each file is read by us, never blocking: a FIFO, device or
// folder, or a file past kEntryFileLimit, is no entry, and GIO only parses the bytes.
std::vector<LoadedEntry> load_desktop_entries();
// One entry file read the same way; null when it is not a loadable entry.
std::shared_ptr<GDesktopAppInfo> load_desktop_entry(const std::string& file);

inline constexpr size_t kEntryFileLimit = size_t(1) << 20;
// An icon file, read by us and decoded from the bytes.
inline constexpr size_t kIconFileLimit = size_t(8) << 20;

}  // namespace larkspur::platform::linux_desktop
