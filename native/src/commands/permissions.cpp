#include "commands/permissions.h"

#include <array>
#include <string_view>

#include "runners/automation_probe.h"
#include "platform/backend.h"
#include "platform/permissions.h"
#include "platform/process.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur {
namespace {

struct Pane {
    std::string_view value;
    std::string_view anchor;
};

constexpr std::array<Pane, 8> kPanes{{
    {"accessibility", "Privacy_Accessibility"},
    {"screen", "Privacy_ScreenCapture"},
    {"screenrecording", "Privacy_ScreenCapture"},
    {"screen_recording", "Privacy_ScreenCapture"},
    {"automation", "Privacy_Automation"},
    {"input", "Privacy_ListenEvent"},
    {"inputmonitoring", "Privacy_ListenEvent"},
    {"input_monitoring", "Privacy_ListenEvent"},
}};

const char* flag(bool b) { return b ? "true" : "false"; }

}  // namespace

Result<JsonText> get_permissions_status(platform::App&) {
    bool accessibility = platform::Backend<platform::Permissions>::get()->accessibility_trusted(false);
    bool screen = platform::Backend<platform::Permissions>::get()->screen_capture_allowed();
    bool automation = probe_automation_permission(false);
    return JsonText{std::string("{\"accessibility\":") + flag(accessibility) + ",\"screen_recording\":" +
                    flag(screen) + ",\"automation\":" + flag(automation) + "}"};
}

Result<std::string> request_accessibility_permission(platform::App&) {
    if (platform::Backend<platform::Permissions>::get()->accessibility_trusted(true)) return std::string("Accessibility permission already granted.");
    return std::string("Accessibility permission prompt shown. Waiting for user approval.");
}

Result<std::string> request_screen_recording_permission(platform::App&) {
    if (platform::Backend<platform::Permissions>::get()->request_screen_capture()) return std::string("Screen recording permission already granted.");
    return std::string(
        "Screen recording permission prompt shown. Waiting for user approval. Restart the app after granting.");
}

Result<std::string> request_automation_permission(platform::App&) {
    if (probe_automation_permission(true)) return std::string("Automation permission already granted.");
    return std::string(
        "Automation permission prompt shown (or required). Enable Larkspur Automation under Privacy & Security "
        "\u2192 Automation.");
}

Result<std::string> open_privacy_settings(platform::App&, const std::string& pane) {
    const std::string key = text::to_lower(pane);
    std::string_view anchor;
    for (const auto& p : kPanes)
        if (p.value == key) anchor = p.anchor;
    if (anchor.empty()) return err("Unknown privacy pane: " + pane + ". Use accessibility | screen | automation | input");
    // Where the panes do not exist, nothing is started: the launcher would only try browsers on them.
    if (auto missing = platform::Backend<platform::Permissions>::get()->privacy_panes_missing())
        return err("Failed to open system settings: " + *missing);

    const std::string urls[] = {
        "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?" + std::string(anchor),
        "x-apple.systempreferences:com.apple.preference.security?" + std::string(anchor),
    };
    std::string last_error;
    for (const auto& url : urls) {
        auto run = platform::run_process({"open", url});
        if (!run.ok()) {
            last_error = run.error();
            continue;
        }
        if (!run->success()) {
            last_error = text::from_utf8_lossy(run->err);
            continue;
        }
        return "Opened system settings: " + url;
    }
    return err("Failed to open system settings: " + last_error);
}

}  // namespace larkspur
