/*
 * Fires saved workflows on five-field cron schedules. A loop wakes every 15 s, and each tick turns
 * the wall time into a LocalMinute and skips the minute already handled. It then loads the
 * workflows, emits schedule-fired for each enabled one whose cron matches, and records the minute
 * in the shared LastScheduleMinute. Each minute therefore fires at most once across its several
 * ticks.
 */
#include "scheduler.h"

#include <chrono>

#include <fmt/format.h>

#include "bridge/emit.h"
#include "platform/clock.h"
#include "platform/sleeper.h"
#include "store/workflow_store.h"
#include "support/diag.h"
#include "text/unicode.h"

namespace larkspur {
namespace {

// An unsigned 32-bit decimal with an optional single leading '+'.
std::optional<uint32_t> cron_number(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + uint64_t(c - '0');
        // Checked after every digit, so 4294967296 or a longer run of digits is refused before n
        // can overflow.
        if (n > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(n);
}

}  // namespace

bool cron_field_matches(std::string_view field, uint32_t value) {
    if (field == "*") return true;
    if (field.starts_with("*/")) {
        if (auto n = cron_number(field.substr(2))) return *n > 0 && value % *n == 0;
    }
    while (true) {
        const size_t comma = field.find(',');
        const std::string_view piece = field.substr(0, comma);
        // Pieces are exact values or inclusive ranges; empty pieces, as in 1,,3, are skipped, and
        // a range with lo above hi matches nothing.
        if (!piece.empty()) {
            if (const size_t dash = piece.find('-'); dash != std::string_view::npos) {
                auto lo = cron_number(piece.substr(0, dash));
                auto hi = cron_number(piece.substr(dash + 1));
                if (lo && hi && *lo <= value && value <= *hi) return true;
            } else if (auto n = cron_number(piece); n && *n == value) {
                return true;
            }
        }
        if (comma == std::string_view::npos) return false;
        field.remove_prefix(comma + 1);
    }
}

LocalMinute local_minute(std::time_t now) {
    tzset();  // TZ may have changed since the last pass
    std::tm tm{};
    localtime_r(&now, &tm);
    LocalMinute m;
    m.minute = uint32_t(tm.tm_min);
    m.hour = uint32_t(tm.tm_hour);
    m.day = uint32_t(tm.tm_mday);
    // tm_mon counts from 0, so January becomes 1; weekday keeps 0 for Sunday.
    m.month = uint32_t(tm.tm_mon + 1);
    m.weekday = uint32_t(tm.tm_wday);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d-%H", &tm);
    // The key is year-month-day-hour and a two-digit minute, one per local minute, and is what
    // marks a minute handled.
    m.key = fmt::format("{}-{:02}", buf, tm.tm_min);
    return m;
}

bool cron_matches(std::string_view cron, const LocalMinute& at) {
    const auto fields = text::split_white_space(cron);
    // Any count other than five fields never matches.
    if (fields.size() != 5) return false;
    const uint32_t values[5] = {at.minute, at.hour, at.day, at.month, at.weekday};
    for (size_t i = 0; i < 5; ++i)
        if (!cron_field_matches(fields[i], values[i])) return false;
    return true;
}

void scheduler_tick(std::time_t now, LastScheduleMinute& last, const WorkflowLoader& load, platform::App& app) {
    const LocalMinute at = local_minute(now);
    {
        std::lock_guard<std::mutex> g(last.lock);
        if (last.minute == at.key) return;
    }
    auto loaded = load();
    if (!loaded) return;  // the same minute is tried again at the next wake-up
    for (const SavedWorkflow& w : *loaded) {
        if (!w.schedule || !w.schedule->enabled || text::trim(w.schedule->cron).empty()) continue;
        if (!cron_matches(w.schedule->cron, at)) continue;
        diag::out(fmt::format("[Scheduler] Firing workflow '{}' ({}) at {}", w.name, w.id, at.key));
        (void)emit(app, "schedule-fired", write_fired_payload_compact({w.id, w.name}));
    }
    // The minute is recorded only after all of its firings, and only when loading succeeded.
    std::lock_guard<std::mutex> g(last.lock);
    last.minute = at.key;
}

void run_scheduler(platform::App& app, LastScheduleMinute& last, const WorkflowLoader& load,
                   const std::function<bool(std::chrono::seconds)>& sleep) {
    while (sleep(std::chrono::seconds(15))) scheduler_tick(std::time_t(platform::wall_secs()), last, load, app);
}

void start_scheduler(platform::App& app, std::shared_ptr<LastScheduleMinute> last_minute) {
    // The sleep always returns true, so this blocks the calling thread for good, ticking every 15
    // s.
    run_scheduler(
        app, *last_minute, [&app] { return load_workflows(app); },
        [](std::chrono::seconds d) {
            platform::sleep_ms(std::chrono::milliseconds(d).count());
            return true;
        });
}

}  // namespace larkspur
