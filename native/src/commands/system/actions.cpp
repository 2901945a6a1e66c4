#include "commands/system/actions.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "commands/automation.h"
#include "runners/runners.h"
#include "config/app_config.h"
#include "json/json.h"
#include "scripts/system.h"
#include "support/diag.h"
#include "text/unicode.h"
#include "text/os_error.h"
#include "text/utf8.h"

namespace larkspur {

Result<JsonText> get_app_identity(platform::App&) {
    std::string exe(4096, '\0');
    ssize_t n;
    for (;;) {
        n = ::readlink("/proc/self/exe", exe.data(), exe.size());
        if (n < 0) return err(text::os_error_text(errno));
        if (static_cast<size_t>(n) < exe.size()) break;
        exe.resize(exe.size() * 2);
    }
    exe.resize(static_cast<size_t>(n));
    std::string name;
    if (auto slash = exe.rfind('/'); slash != std::string::npos) name = exe.substr(slash + 1);
    else name = exe;
    std::string process_name = name.empty() ? "larkspur-automation" : text::from_utf8_lossy(name);
    return JsonText{"{\"executable\":" + json::quote(text::from_utf8_lossy(exe)) + ",\"bundle_id\":" +
                    json::quote(config::APP_IDENTIFIER) + ",\"process_name\":" + json::quote(process_name) + "}"};
}

Result<std::string> show_notification(platform::App&, const std::string& title, const std::string& message) {
    return display_notification(title, message);
}

Status focus_main_window(platform::App& app, bool pin_top) {
    platform::Window* w = app.window("main");
    if (!w) return err("main window not found");
    if (pin_top) {
        w->unminimize();
        w->show();
        w->set_always_on_top(true);
        w->set_focus();
        w->activate_application();
    } else {
        w->set_always_on_top(false);
    }
    return ok_status();
}

Result<std::string> control_system_app(platform::App&, const std::string& app_name, const std::string& action) {
    auto script = system_app_script(action, app_name);
    if (!script) return err("Unsupported action: " + action);
    diag::out("Executing System App Control: App '" + app_name + "', Action '" + action + "'");
    return applescript_output(*script);
}

Result<std::string> execute_applescript(platform::App&, const std::string& script) { return run_applescript(script); }

Result<std::string> execute_shell_command(platform::App&, const std::string& command) {
    return run_shell_command(command);
}

Result<std::string> execute_workflow_block(platform::App& app, const AutomationBlock& block) {
    diag::out("Executing block: " + block.title + " (" + block.type + ")");
    if (block.type == "shell") return run_shell_command(block.value);
    if (block.type == "open_app")
        return run_applescript(open_app_block_script(block.value));
    if (block.type == "keystroke") return simulate_keyboard_input(app, block.value);
    if (block.type == "applescript") return run_applescript(block.value);
    if (block.type == "notification") return display_notification("Larkspur Automation", block.value);
    return err("Unsupported automation block type: " + block.type);
}

}  // namespace larkspur
