#pragma once
// The shell's own commands ("plugin:<module>|<command>") that the page may call: event listen and unlisten,
// app name and version, shell open, process exit and restart, update check and install, and under
// --automation the driver's plugin:automation|… commands. What needs the window or the desktop is asked
// of the ShellHost.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bridge/events.h"
#include "config/app_config.h"
#include "json/value.h"
#include "platform/app.h"
#include "platform/call.h"
#include "support/result.h"

namespace larkspur::bridge {

using UpdateHeaders = std::vector<std::pair<std::string, std::string>>;

// What the plug-ins need of the running shell. Each may be called from any thread; the blocking ones are
// called on a thread of their own.
class ShellHost {
public:
    virtual ~ShellHost() = default;
    // Ends the event loop soon with this exit code.
    virtual void quit(int code) = 0;
    // Starts the program anew in place of this one; returns only when that failed.
    virtual Status restart() = 0;
    // Opens a checked address in the user's own program (blocking).
    virtual Status open_outside(const std::string& url) = 0;
    // The user's Desktop folder, as an absolute path.
    virtual Result<std::string> desktop_dir() = 0;
    // Hands a JSON payload to the page's callback with this id.
    virtual void run_callback(int64_t id, std::string payload_json) = 0;
    // The updater: null when there is nothing newer, else the update's metadata (blocking).
    virtual Result<json::Value> check_update(const UpdateHeaders& headers) = 0;
    virtual Status download_and_install(int64_t rid, const std::function<void(const json::Value&)>& on_event) = 0;
};

class PluginTable {
public:
    PluginTable(const config::AppContext& context, std::set<std::string> plugins, bool automation,
                ListenerRegistry& listeners, platform::App& app, ShellHost& host);

    // plugin:automation|… (the caller checks that the driver may use them).
    static bool is_automation_command(const std::string& key);

    // Answers one shell command through r, now or later. The gate has admitted it.
    void call(const std::string& key, const json::Value& args, std::shared_ptr<platform::Responder> r);

private:
    void automation_call(const std::string& key, const json::Value& args, std::shared_ptr<platform::Responder> r);

    const config::AppContext& context_;
    std::set<std::string> plugins_;
    bool automation_;
    ListenerRegistry& listeners_;
    platform::App& app_;
    ShellHost& host_;
};

}  // namespace larkspur::bridge
