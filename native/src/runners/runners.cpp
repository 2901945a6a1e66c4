#include "runners/runners.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "keys/keys.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "support/diag.h"
#include "support/locked.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur {
namespace {

// Internal queries must not hang their caller; user-requested runs have no limit.
constexpr std::chrono::milliseconds kQueryTimeout{5000};

// The frontmost application's name and the time the query that filled it started.
Locked<std::optional<std::string>> g_frontmost;
std::atomic<int64_t> g_frontmost_at_ms{0};
// The Automation grant is sticky; the time of the last real probe, 0 = never.
std::atomic<bool> g_automation_granted{false};
std::atomic<int64_t> g_automation_probed_at_ms{0};

Result<platform::ProcessOutput> osascript(const std::string& script, bool timed) {
    platform::ProcessOptions options;
    if (timed) options.timeout = kQueryTimeout;
    return platform::run_process({"osascript", "-e", script}, options);
}

Result<std::string> answer(Result<platform::ProcessOutput> run, const char* start_failure, std::string success) {
    if (!run) return err(start_failure + run.error());
    if (!run->success()) return err(text::from_utf8_lossy(run->err));
    return success;
}

}  // namespace

Result<std::string> run_applescript(const std::string& script) {
    diag::out("Executing AppleScript: " + script);
    auto run = osascript(script, false);
    if (run && run->success()) return text::from_utf8_lossy(run->out);
    return answer(std::move(run), "Execution failed: ", "");
}

Result<std::string> run_shell_command(const std::string& command) {
    platform::ProcessOptions options;
    options.max_output = SHELL_OUTPUT_LIMIT;
    // After "--" a command that begins with "-" is still the command, not an option of sh.
    auto run = platform::run_process({"sh", "-c", "--", command}, options);
    if (run && run->success()) return text::from_utf8_lossy(run->out);
    if (run && run->capped) return err(SHELL_OUTPUT_LIMIT_ERROR);
    return answer(std::move(run), "Failed to execute command: ", "");
}

std::string notification_script(const std::string& title, const std::string& message) {
    return "display notification \"" + escape_string_literal(message) + "\" with title \"" + escape_string_literal(title) +
           "\"";
}

Result<std::string> display_notification(const std::string& title, const std::string& message) {
    return answer(osascript(notification_script(title, message), false), "Failed to show notification: ",
                  "Notification displayed.");
}

std::optional<std::string> frontmost_app_name() {
    const int64_t now = platform::wall_ms();
    if (now - g_frontmost_at_ms.load() <= 349) {
        std::lock_guard lock(g_frontmost.mutex);
        if (g_frontmost.value) return g_frontmost.value;
    }
    auto run = osascript(FRONTMOST_APP_SCRIPT, true);
    if (!run || !run->success()) return std::nullopt;
    std::string name(text::trim(text::from_utf8_lossy(run->out)));
    if (name.empty()) return std::nullopt;
    g_frontmost_at_ms = now;
    std::lock_guard lock(g_frontmost.mutex);
    g_frontmost.value = name;
    return name;
}

std::optional<std::string> cached_frontmost_app() {
    std::lock_guard lock(g_frontmost.mutex);
    return g_frontmost.value;
}

void reset_frontmost_app_cache_for_tests() {
    g_frontmost_at_ms = 0;
    std::lock_guard lock(g_frontmost.mutex);
    g_frontmost.value.reset();
}

std::string modifier_flags_text(uint64_t flags) {
    std::string out;
    for (uint64_t flag : {keys::kFlagCommand, keys::kFlagOption, keys::kFlagControl, keys::kFlagShift})
        if (flags & flag) out += (out.empty() ? "" : "+") + std::string(keys::modifier_name(flag));
    return out.empty() ? "(none)" : out;
}

bool probe_automation_permission(bool forced) {
    if (g_automation_granted.load()) return true;
    const int64_t now = platform::wall_ms();
    const int64_t last = g_automation_probed_at_ms.load();
    if (!forced && last >= 1 && now - last < 15000) return false;
    g_automation_probed_at_ms = now;
    auto run = osascript(AUTOMATION_PROBE_SCRIPT, true);
    if (!run) return false;
    // A probe that hung tells nothing either way.
    if (run->timed_out) return false;
    if (run->success()) {
        g_automation_granted = true;
        return true;
    }
    std::string text = text::to_lower(text::from_utf8_lossy(run->err));
    for (const char* marker : {"-1743", "not authorized", "not authorised", "not allowed to send", "osstatus -1743"})
        if (text.find(marker) != std::string::npos) return false;
    g_automation_granted = true;
    return true;
}

bool automation_permission_granted() { return g_automation_granted.load(); }
int64_t automation_probed_at_ms() { return g_automation_probed_at_ms.load(); }

void reset_automation_probe_for_tests() {
    g_automation_granted = false;
    g_automation_probed_at_ms = 0;
}

std::string escape_string_literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out;
}

std::string escape_js_string_literal(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else out += c;
    }
    return out;
}

}  // namespace larkspur
