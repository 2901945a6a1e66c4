#include "platform/linux_shell/shell_open.h"

#include "platform/process.h"

namespace larkspur::platform::linux_shell {

Status open_url(const std::string& url) {
    // The browser it starts may outlive it: let it write where we do, and wait for xdg-open alone.
    ProcessOptions options;
    options.inherit_output = true;
    auto run = run_process({"xdg-open", url}, options);
    if (!run) return err("Failed to open " + url + ": xdg-open could not be started: " + run.error());
    if (run->success()) return ok_status();
    if (run->term_signal == 0)
        return err("Failed to open " + url + ": xdg-open exited with status " + std::to_string(run->exit_code));
    return err("Failed to open " + url + ": xdg-open was ended by a signal");
}

}  // namespace larkspur::platform::linux_shell
