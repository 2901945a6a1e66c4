/*
 * Asks System Events for the frontmost application through osascript and caches the answer under a
 * mutex. An atomic start time decides whether the cached name is fresh enough to return.
 */
#include "runners/frontmost.h"

#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "runners/osascript.h"
#include "runners/runners.h"
#include "scripts/system.h"
#include "support/locked.h"
#include "text/unicode.h"

namespace larkspur {
namespace {

// The frontmost application's name and the time the query that filled it started.
Locked<std::optional<std::string>> g_frontmost;
std::atomic<int64_t> g_frontmost_at_ms{0};

}  // namespace

std::optional<std::string> frontmost_app_name() {
    const int64_t now = platform::wall_ms();
    // Fresh means at most 349 ms old: filled at 1000, a call at 1349 gets the cache and one at
    // 1350 queries again; with nothing cached it always queries.
    if (now - g_frontmost_at_ms.load() <= 349) {
        std::lock_guard lock(g_frontmost.mutex);
        if (g_frontmost.value) return g_frontmost.value;
    }
    auto run = run_osascript(kFrontmostAppScript, OsascriptLimit::query);
    // Failures and empty names return none but leave the cache as it was.
    if (!run || !run->ok) return std::nullopt;
    std::string name(text::trim(run->out));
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

}  // namespace larkspur
