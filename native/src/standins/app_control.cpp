// The application forms: the frontmost application, the Automation probe, and launch, activate, quit,
// zoom and miniaturise through the window manager.
#include <chrono>

#include "standins/desktop_apps.h"
#include "standins/performers.h"
#include "standins/x11_windows.h"

namespace larkspur::standins {
namespace {

using std::chrono::milliseconds;

// How long an application may take to show its first window after it was started.
constexpr milliseconds kLaunchWait{10'000};
// How long the window manager may take to carry out a request.
constexpr milliseconds kManagerWait{2'000};
// How long an application may take to close its windows when asked to quit.
constexpr milliseconds kQuitWait{5'000};

std::string not_found(const std::string& name) {
    return "Application \"" + name + "\" was not found: no window of it is open and no desktop entry has that name.";
}

std::string no_window(const std::string& name) { return "Can't get process \"" + name + "\": it has no open window."; }

// The application's windows, bottom to top.
std::vector<Client> windows_of(Desktop& desktop, const std::string& name, const DesktopEntries& entries) {
    std::vector<Client> out;
    for (auto& c : desktop.clients())
        if (names_application(name, c, entries)) out.push_back(std::move(c));
    return out;
}

// Asks the window manager to change the application's top window, then waits until the change shows
// (without a window manager there is no state to watch).
Outcome change_front_window(const Request& r, void (Desktop::*change)(const Client&), bool (Desktop::*done)(Window)) {
    const std::string& name = r.slots[0];
    auto desktop = Desktop::open();
    if (!desktop) return failure(desktop.error());
    auto windows = windows_of(*desktop, name, DesktopEntries::load());
    if (windows.empty()) return failure(no_window(name));
    const Client& top = windows.back();
    ((*desktop).*change)(top);
    desktop->wait_until([&] { return !desktop->has_window_manager() || ((*desktop).*done)(top.id); }, kManagerWait);
    return success();
}

}  // namespace

Outcome frontmost_application(const Request&) {
    auto desktop = Desktop::open();
    if (!desktop) return failure(desktop.error());
    auto front = desktop->active();
    if (!front) return success();
    const std::string name = application_name(*front, DesktopEntries::load());
    return success(name.empty() ? "" : name + "\n");
}

Outcome automation_probe(const Request&) { return success("System Events\n"); }

Outcome launch_application(const Request& r) {
    const std::string& name = r.slots[0];
    auto desktop = Desktop::open();
    if (!desktop) return failure(desktop.error());
    const DesktopEntries entries = DesktopEntries::load();
    if (!windows_of(*desktop, name, entries).empty()) return success();
    const DesktopEntry* entry = entries.named(name);
    if (!entry) return failure(not_found(name));
    if (auto pid = entries.launch(*entry); !pid)
        return failure("Application \"" + name + "\" could not be started: " + pid.error());
    return success();
}

Outcome activate_application(const Request& r) {
    const std::string& name = r.slots[0];
    auto desktop = Desktop::open();
    if (!desktop) return failure(desktop.error());
    const DesktopEntries entries = DesktopEntries::load();
    auto windows = windows_of(*desktop, name, entries);
    if (windows.empty()) {
        const DesktopEntry* entry = entries.named(name);
        if (!entry) return failure(not_found(name));
        auto pid = entries.launch(*entry);
        if (!pid) return failure("Application \"" + name + "\" could not be started: " + pid.error());
        // Started; it comes to the front with its first window.
        desktop->wait_until(
            [&] {
                for (auto& c : desktop->clients())
                    if (c.pid == *pid || names_application(name, c, entries)) windows.push_back(std::move(c));
                return !windows.empty();
            },
            kLaunchWait);
        if (windows.empty()) return success();
    }
    const Client& top = windows.back();
    desktop->activate(top);
    desktop->wait_until([&] { return desktop->is_active(top.id); }, kManagerWait);
    return success();
}

Outcome quit_application(const Request& r) {
    const std::string& name = r.slots[0];
    auto desktop = Desktop::open();
    if (!desktop) return failure(desktop.error());
    const DesktopEntries entries = DesktopEntries::load();
    auto windows = windows_of(*desktop, name, entries);
    if (windows.empty()) return entries.named(name) ? success() : failure(not_found(name));
    for (const auto& w : windows) desktop->close(w);
    desktop->wait_until([&] { return windows_of(*desktop, name, entries).empty(); }, kQuitWait);
    return success();
}

Outcome zoom_front_window(const Request& r) {
    return change_front_window(r, &Desktop::maximize, &Desktop::is_maximized);
}

Outcome miniaturize_front_window(const Request& r) {
    return change_front_window(r, &Desktop::minimize, &Desktop::is_minimized);
}

}  // namespace larkspur::standins
