#pragma once
// The bridge between the page and the native side, with no window: every message the page posts comes in
// here with the address the window shows; the bridge parses it, lets the gate judge the caller, answers
// the shell's own commands from the plug-in table and hands the program's commands to the command
// sequence. A backend (platform/linux_shell/gtk_shell.cpp) carries messages, answers and events.
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "bridge/command_sequence.h"
#include "bridge/events.h"
#include "bridge/gate.h"
#include "bridge/plugins.h"
#include "config/app_config.h"
#include "platform/app.h"
#include "platform/call.h"

namespace larkspur::bridge {

class Bridge {
public:
    // Draws the seal and writes it into the context's injected scripts: inject those into the main frame of
    // the application's own pages. automation: the driver's commands are served and its loads pass.
    Bridge(config::AppContext& context, std::set<std::string> plugins, bool automation, platform::App& app,
           ShellHost& host);

    // Serves the program's commands from here on; calls that came earlier waited. routes says where each
    // is served (the command thread when it does not say).
    void start(platform::CommandHandler handler, platform::CommandRoutes routes = {});

    // One message of the page. text: what it posted, when that was a string; page_uri: the address the
    // window shows. Answered through r, now or later, from any thread.
    void receive(const std::optional<std::string>& text, std::string_view page_uri,
                 std::shared_ptr<platform::Responder> r);

    // A new page was committed: it has no listeners yet.
    void page_committed() { listeners_.clear(); }
    // Whether the page listens to this event; events nobody listens to are not sent.
    bool has_listener(const std::string& name) const { return listeners_.has_listener(name); }

    NavigationVerdict judge_navigation(const Navigation& nav) const;

private:
    config::AppContext& context_;
    bool automation_;
    bool can_open_outside_;
    platform::App& app_;
    ListenerRegistry listeners_;
    Gate gate_;
    PluginTable plugins_;
    CommandSequence commands_;
    platform::CommandRoutes routes_;
    std::atomic<bool> first_call_seen_{false};
};

// 32 random bytes from the operating system, in hexadecimal.
std::string draw_seal();

}  // namespace larkspur::bridge
