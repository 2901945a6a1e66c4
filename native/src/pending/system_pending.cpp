/*
 * Gives the app, clipboard, permission and system-action commands bodies for a build without them.
 * Every one fails at once through a local helper, with its own name followed by ": not available
 * in this build". None of them touches the App handle or its other arguments.
 */
#include "commands/apps.h"
#include "commands/clipboard.h"
#include "commands/permissions.h"
#include "commands/system/actions.h"

namespace larkspur {
namespace {
// Has internal linkage, so the same-named helper in the other stub files does not clash at link
// time.
Err missing(const char* name) { return err(std::string(name) + ": not available in this build"); }
}  // namespace
Result<JsonText> get_app_identity(platform::App&) { return missing("get_app_identity"); }
Result<std::string> show_notification(platform::App&, const std::string&, const std::string&) {
    return missing("show_notification");
}
Status focus_main_window(platform::App&, bool) { return missing("focus_main_window"); }
Result<std::string> control_system_app(platform::App&, const std::string&, const std::string&) {
    return missing("control_system_app");
}
Result<std::string> execute_applescript(platform::App&, const std::string&) { return missing("execute_applescript"); }
Result<std::string> execute_shell_command(platform::App&, const std::string&) { return missing("execute_shell_command"); }
Result<std::string> execute_workflow_block(platform::App&, const AutomationBlock&) {
    return missing("execute_workflow_block");
}
Result<bool> clipboard_has_image(platform::App&) { return missing("clipboard_has_image"); }
Result<JsonText> get_permissions_status(platform::App&) { return missing("get_permissions_status"); }
Result<std::string> open_privacy_settings(platform::App&, const std::string&) { return missing("open_privacy_settings"); }
Result<std::string> request_automation_permission(platform::App&) { return missing("request_automation_permission"); }
Result<std::string> request_accessibility_permission(platform::App&) {
    return missing("request_accessibility_permission");
}
Result<std::string> request_screen_recording_permission(platform::App&) {
    return missing("request_screen_recording_permission");
}
Result<JsonText> list_installed_apps(platform::App&) { return missing("list_installed_apps"); }
// Fails rather than answering an empty optional, so a caller can tell a lookup that cannot run
// from an app without an icon.
Result<std::optional<std::string>> get_app_icon(const std::string&) { return missing("get_app_icon"); }
}  // namespace larkspur
