#pragma once
// The applications of the desktop: their desktop entries (XDG), which entry a window belongs to, the name
// an application goes by, and starting one from its entry.
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "standins/x11_windows.h"
#include "support/result.h"

namespace larkspur::standins {

struct DesktopEntry {
    std::string id;          // the file id, "org.example.Notes.desktop"
    std::string name;        // Name, as written (not translated)
    std::string localized;   // Name in the user's language
    std::string wm_class;    // StartupWMClass
    std::string executable;  // the file name of the program its Exec runs
    std::shared_ptr<void> info;
};

class DesktopEntries {
public:
    // Every entry of the XDG data folders, in the order of their ids.
    static DesktopEntries load();

    // The entry a window belongs to: by StartupWMClass, else by the id against the window's class,
    // else by the program (of an entry without StartupWMClass). None when no entry claims it.
    const DesktopEntry* for_client(const Client& c) const;
    // The entry a user's name for an application means: its Name (as written or translated), its id,
    // its StartupWMClass or its program, compared without case.
    const DesktopEntry* named(std::string_view name) const;

    // Starts the entry's program in a session of its own, its output going nowhere; answers its pid.
    Result<pid_t> launch(const DesktopEntry& entry) const;

private:
    std::vector<DesktopEntry> entries_;
};

// The name an application goes by: its entry's Name, else its window class, else its process name.
std::string application_name(const Client& c, const DesktopEntries& entries);

// Whether a user's name for an application (any letter case) names the window's application.
bool names_application(std::string_view name, const Client& c, const DesktopEntries& entries);

}  // namespace larkspur::standins
