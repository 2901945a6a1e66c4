#pragma once
// The web-view shell: one window showing the embedded UI; the bridge (native/src/bridge) carries its calls.
#include <functional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "platform/app.h"
#include "platform/call.h"

namespace larkspur::platform {

struct ShellOptions {
    // Lets WebKitWebDriver drive the window; also enables the test-only emitter command.
    bool automation = false;
    // With automation only: the page's automatic update check after this many milliseconds (-1: its own).
    int update_check_delay_ms = -1;
    std::vector<std::string> argv;  // for a relaunch
};

class ShellBuilder {
public:
    ShellBuilder& plugin(std::string name) {
        plugins_.push_back(std::move(name));
        return *this;
    }
    ShellBuilder& setup(std::function<void(App&)> hook) {
        setup_ = std::move(hook);
        return *this;
    }
    ShellBuilder& invoke_handler(CommandHandler handler, CommandRoutes routes = {}) {
        invoke_ = std::move(handler);
        routes_ = std::move(routes);
        return *this;
    }
    const std::vector<std::string>& plugins() const { return plugins_; }

    // Builds the application on the calling (main) thread and runs its event loop; answers the loop's exit code.
    int run(config::AppContext context, ShellOptions options);

private:
    std::vector<std::string> plugins_;
    std::function<void(App&)> setup_;
    CommandHandler invoke_;
    CommandRoutes routes_;
};

}  // namespace larkspur::platform
