/*
 * Finds out whether Apple Events may be sent by running a probe script through osascript. Two
 * atomics hold the state: a grant that, once set, is cleared only by the test reset, and the start
 * time of the last real probe, which throttles further probes.
 */
#include "runners/automation_probe.h"

#include <atomic>
#include <string>

#include "platform/clock.h"
#include "runners/osascript.h"
#include "runners/runners.h"
#include "scripts/system.h"
#include "text/unicode.h"

namespace larkspur {
namespace {

// The Automation grant is sticky; the time of the last real probe, 0 = never.
std::atomic<bool> g_automation_granted{false};
std::atomic<int64_t> g_automation_probed_at_ms{0};

}  // namespace

bool probe_automation_permission(bool forced) {
    if (g_automation_granted.load()) return true;
    const int64_t now = platform::wall_ms();
    const int64_t last = g_automation_probed_at_ms.load();
    // Unforced calls within 15 s of a probe answer no without running one: last 100000, now 110000
    // gives 10000 < 15000; last 0 means never probed.
    if (!forced && last >= 1 && now - last < 15000) return false;
    g_automation_probed_at_ms = now;
    auto run = run_osascript(kAutomationProbeScript, OsascriptLimit::query);
    if (!run) return false;
    // A probe that hung tells nothing either way.
    if (run->timed_out) return false;
    if (run->ok) {
        g_automation_granted = true;
        return true;
    }
    // Only an error text naming one of these refusals counts as a denial; any other failure is
    // taken as a grant and kept.
    std::string text = text::to_lower(run->err);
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

}  // namespace larkspur
