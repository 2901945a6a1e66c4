// The scheduler: cron fields, the minute in local time, and once-per-minute evaluation with an injected
// clock and loader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

#include "scheduler.h"
#include "support/diag.h"
#include "diag_lines.h"
#include "fakes/fake_clock.h"
#include "recording_app.h"

using namespace larkspur;
using larkspur::testing::capture_lines;
using larkspur::testing::captured_lines;
using larkspur::testing::RecordingApp;

namespace {



// Builds an epoch from UTC calendar fields with timegm, which ignores TZ, so each instant stays
// fixed whatever zone a ZoneScope sets. Months are 1-based here and shifted to tm's 0-based month;
// for example utc(2025, 3, 7, 14, 5, 59) is 14:05:59 UTC on 7 March 2025.
std::time_t utc(int y, int mo, int d, int h, int mi, int s = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

// Sets TZ for one test and puts the old value back.
class ZoneScope {
public:
    // Keeps any existing TZ before overwriting it, and calls tzset so local-time conversions use
    // the new zone from the next call on.
    explicit ZoneScope(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Puts the earlier TZ back, or removes TZ if there was none, and calls tzset again so later
    // tests see the previous zone.
    ~ZoneScope() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was unset at construction.
    std::optional<std::string> old_;
};

// New York as a POSIX rule: five hours behind UTC, with summer time from the second Sunday of
// March to the first Sunday of November (9 March and 2 November in 2025).
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";  // POSIX rules, no tzdata needed

// Only id, name and schedule are filled in; enabled defaults to true.
SavedWorkflow scheduled(std::string id, std::string name, std::string cron, bool enabled = true) {
    SavedWorkflow w;
    w.id = std::move(id);
    w.name = std::move(name);
    w.schedule = WorkflowSchedule{enabled, std::move(cron)};
    return w;
}

}  // namespace

TEST(CronField, Table) {
    struct Case {
        const char* field;
        std::vector<uint32_t> matches, misses;
    };
    const Case cases[] = {
        {"*", {0, 7, 59}, {}},
        {"*/15", {0, 15, 30, 45}, {1, 14, 59}},
        {"*/0", {}, {0, 1}},
        {"*/+5", {0, 5, 10}, {3}},
        {"*/x", {}, {0, 1}},
        {"*/", {}, {0}},
        {"*/1-5", {}, {0, 1, 3}},
        {"0,30", {0, 30}, {15}},
        {",5", {5}, {0}},
        {"5,,7,", {5, 7}, {6}},
        {"+5", {5}, {4}},
        {"++5", {}, {5}},
        {"05", {5}, {0}},
        {"1-5", {1, 3, 5}, {0, 6}},
        {"+1-+5", {1, 5}, {6}},
        {"5-3", {}, {3, 4, 5}},
        {"1-", {}, {1}},
        {"-5", {}, {0, 5}},
        {"1--5", {}, {1, 5}},
        {"1-3,7", {2, 7}, {5}},
        {"4294967295", {4294967295u}, {0}},
        {"0-4294967295", {0, 4294967295u}, {}},
        {"4294967296", {}, {0}},
        {"MON", {}, {1}},
        {"**", {}, {0}},
        {" 5", {}, {5}},
        {"5,*/10", {5}, {10, 20}},  // a step inside a list is an unreadable piece
        {"1-10/2", {}, {1, 2, 3}},
        {"", {}, {0}},
    };
    // Each value is checked on its own so a failure names both the field and the value.
    for (const Case& c : cases) {
        for (uint32_t v : c.matches) EXPECT_TRUE(cron_field_matches(c.field, v)) << c.field << " vs " << v;
        for (uint32_t v : c.misses) EXPECT_FALSE(cron_field_matches(c.field, v)) << c.field << " vs " << v;
    }
}

TEST(CronText, FieldsInOrderAndExactlyFive) {
    // In UTC0, local time equals UTC, so the dates in the comments below can be read straight off
    // the utc() arguments.
    ZoneScope zone("UTC0");
    const LocalMinute mon_1st = local_minute(utc(2025, 9, 1, 8, 30));    // Monday 1 September 2025
    const LocalMinute tue_2nd = local_minute(utc(2025, 9, 2, 8, 30));    // Tuesday
    const LocalMinute sun = local_minute(utc(2025, 9, 7, 9, 0));         // Sunday
    const LocalMinute mon_6th = local_minute(utc(2025, 10, 6, 8, 30));  // a Monday that is not the 1st
    // The key is zero-padded year-month-day-hour-minute in local time.
    EXPECT_EQ(mon_1st.key, "2025-09-01-08-30");
    EXPECT_EQ(sun.weekday, 0u);

    EXPECT_TRUE(cron_matches("30 8 1 * 1", mon_1st));
    // Day of month and weekday must both match: the 2nd is a Tuesday, and the 6th is a Monday but
    // not the 1st.
    EXPECT_FALSE(cron_matches("30 8 1 * 1", tue_2nd));  // day of month AND weekday
    EXPECT_FALSE(cron_matches("30 8 1 * 1", mon_6th));
    EXPECT_TRUE(cron_matches("30 8 * 9 *", tue_2nd));
    EXPECT_FALSE(cron_matches("8 30 * * *", mon_1st));  // minute comes first
    EXPECT_TRUE(cron_matches("0 9 * * 0", sun));
    EXPECT_FALSE(cron_matches("0 9 * * 7", sun));  // Sunday is only 0
    EXPECT_TRUE(cron_matches("0 9 * * 0-6", sun));
    EXPECT_TRUE(cron_matches("30 8 * * 1-5", tue_2nd));
    EXPECT_FALSE(cron_matches("0 9 * * 1-5", sun));
    // Four or six fields never match, even when the first five would.
    EXPECT_FALSE(cron_matches("30 8 * *", mon_1st));
    EXPECT_FALSE(cron_matches("0 30 8 * * *", mon_1st));
    // Tabs, runs of spaces, a no-break space and an ideographic space all separate fields, and
    // leading or trailing blanks are ignored.
    EXPECT_TRUE(cron_matches(" \t30  8\t1 * \u00A01\u3000 ", mon_1st));
    // An em space, a line separator and NEL also count as field separators.
    EXPECT_TRUE(cron_matches("30\u20038\u30001\u2028*\u00851", mon_1st));
}

TEST(SchedulerMinute, KeyIsLocalTimeWithTheZoneOfTZ) {
    // 14:05:59 UTC; the seconds never reach the key.
    const std::time_t t = utc(2025, 3, 7, 14, 5, 59);
    {
        ZoneScope zone(kNewYork);
        LocalMinute m = local_minute(t);
        // 7 March is before the 9 March switch, so New York is five hours behind: 14:05 becomes
        // 09:05 on a Friday (weekday 5, with Sunday as 0).
        EXPECT_EQ(m.key, "2025-03-07-09-05");
        EXPECT_EQ(m.hour, 9u);
        EXPECT_EQ(m.weekday, 5u);
    }
    {
        ZoneScope zone("JST-9");
        // Nine hours ahead: 14:05 + 9 = 23:05 on the same day.
        EXPECT_EQ(local_minute(t).key, "2025-03-07-23-05");
    }
    {
        ZoneScope zone("NZST-12NZDT,M9.5.0,M4.1.0/3");
        LocalMinute m = local_minute(t);
        // Thirteen hours ahead in summer time: 14:05 + 13 = 27:05, which is 03:05 on the 8th.
        EXPECT_EQ(m.key, "2025-03-08-03-05");  // already the next day there, in summer time
        EXPECT_EQ(m.day, 8u);
        EXPECT_EQ(m.month, 3u);
    }
}

// Fixture that runs one scheduler_tick per call, appends any diagnostic lines it prints to out,
// counts loads, and can make the next N loads fail.
class SchedulerTick : public ::testing::Test {
protected:
    // last persists across ticks, so each call sees the minute key stored by the tick before it.
    void tick(std::time_t now) {
        capture_lines();
        scheduler_tick(now, last, [this] { return load(); }, app);
        out += captured_lines();
    }
    // While fail_next_loads is positive, each call uses up one failure and returns an error; after
    // that it returns a copy of workflows.
    Result<std::vector<SavedWorkflow>> load() {
        ++loads;
        if (fail_next_loads > 0) {
            --fail_next_loads;
            return err("expected value at line 1 column 1");
        }
        return workflows;
    }
    // Returns the payloads in the order they were delivered, and checks that every event is
    // "schedule-fired".
    std::vector<std::string> fired() {
        std::vector<std::string> v;
        for (auto& [name, payload] : app.events) {
            EXPECT_EQ(name, "schedule-fired");
            v.push_back(payload);
        }
        return v;
    }

    // Declared first, so TZ is set before the other members are built and is restored only after
    // they are destroyed.
    ZoneScope zone{kNewYork};
    RecordingApp app;
    LastScheduleMinute last;
    std::vector<SavedWorkflow> workflows;
    int fail_next_loads = 0;
    int loads = 0;
    std::string out;
};

TEST_F(SchedulerTick, FiresDueWorkflowsOncePerMinuteInListOrder) {
    SavedWorkflow no_schedule;
    no_schedule.id = "n";
    // Among these, only "q" and "every" can fire: one is disabled, one is blank, one has no
    // schedule, and the six-field cron never matches.
    workflows = {scheduled("q", "Quarter", "*/15 * * * *"), scheduled("off", "Off", "* * * * *", false),
                 scheduled("blank", "Blank", " \t "), no_schedule, scheduled("six", "Six", "0 */15 * * * *"),
                 scheduled("every", "Every \"minute\"", "* * * * *")};
    const std::time_t t = utc(2025, 3, 7, 14, 15, 2);  // 09:15 in New York
    // Four ticks 15 seconds apart all fall in 09:15. A single load shows the minute is evaluated
    // only once, on its first tick.
    for (int s = 0; s < 60; s += 15) tick(t + s);
    EXPECT_EQ(loads, 1);
    // Log lines keep the list order and show the name's quotes raw; the JSON payloads escape them.
    EXPECT_EQ(out,
              "[Scheduler] Firing workflow 'Quarter' (q) at 2025-03-07-09-15\n"
              "[Scheduler] Firing workflow 'Every \"minute\"' (every) at 2025-03-07-09-15\n");
    EXPECT_EQ(fired(), (std::vector<std::string>{"{\"workflowId\":\"q\",\"name\":\"Quarter\"}",
                                                 "{\"workflowId\":\"every\",\"name\":\"Every \\\"minute\\\"\"}"}));
    tick(t + 60);  // 09:16: only the every-minute one
    EXPECT_EQ(app.events.size(), 3u);
    EXPECT_EQ(last.minute, "2025-03-07-09-16");
}

TEST_F(SchedulerTick, KeyStoredWhenNothingFiresAndNotAfterALoadError) {
    workflows = {scheduled("a", "A", "0 9 * * *")};
    // 13:59:50 UTC is 08:59 in New York. "0 9" does not match, yet the key is still stored.
    tick(utc(2025, 3, 7, 13, 59, 50));  // 08:59: nothing due, still stored
    EXPECT_EQ(last.minute, "2025-03-07-08-59");
    // Two failed loads at 09:00 leave the key at 08:59, so the minute is tried again on the next
    // tick, and the failures print no captured lines.
    fail_next_loads = 2;
    tick(utc(2025, 3, 7, 14, 0, 5));
    tick(utc(2025, 3, 7, 14, 0, 20));
    EXPECT_EQ(last.minute, "2025-03-07-08-59");
    EXPECT_EQ(out, "");
    // The third tick's load succeeds, fires and stores 09:00, and the fourth tick sees 09:00
    // already stored and does not load. That makes four loads: one at 08:59, two failures and one
    // success.
    tick(utc(2025, 3, 7, 14, 0, 35));  // the third wake-up of 09:00 loads and fires
    tick(utc(2025, 3, 7, 14, 0, 50));
    EXPECT_EQ(loads, 4);
    EXPECT_EQ(fired().size(), 1u);
    EXPECT_EQ(last.minute, "2025-03-07-09-00");
}

TEST_F(SchedulerTick, DaylightSavingRepeatsAndSkipsWallMinutes) {
    workflows = {scheduled("one", "One", "0 1 * * *"), scheduled("two", "Two", "30 2 * * *")};
    // Fall back on 2 November 2025: 01:00-01:59 happens twice.
    tick(utc(2025, 11, 2, 5, 0, 10));   // 01:00 EDT
    // 01:59 matches neither schedule, and it becomes the stored key.
    tick(utc(2025, 11, 2, 5, 59, 10));  // 01:59 EDT
    // The key is the wall-clock minute, so the repeated 01:00 differs from the stored 01:59 and
    // "One" fires a second time.
    tick(utc(2025, 11, 2, 6, 0, 10));   // 01:00 EST: the same wall minute again
    EXPECT_EQ(out,
              "[Scheduler] Firing workflow 'One' (one) at 2025-11-02-01-00\n"
              "[Scheduler] Firing workflow 'One' (one) at 2025-11-02-01-00\n");
    // Spring forward on 9 March 2025: 02:00-02:59 never happens.
    out.clear();
    // Ticks every 15 seconds from 01:55 EST through 03:04:45 EDT. The clock jumps from 01:59 to
    // 03:00, so "30 2" never sees its minute, and nothing is fired late to make up for it.
    for (std::time_t t = utc(2025, 3, 9, 6, 55); t < utc(2025, 3, 9, 7, 5); t += 15) tick(t);
    EXPECT_EQ(out, "");
    // The last key is 03:04, which shows evaluation carried on past the gap.
    EXPECT_EQ(last.minute, "2025-03-09-03-04");
}

TEST(SchedulerLoop, FirstEvaluationFifteenSecondsAfterStart) {
    ZoneScope zone("UTC0");
    RecordingApp app;
    LastScheduleMinute last;
    std::vector<std::string> steps;
    int sleeps = 0;
    // Each sleep moves the clock on by what it slept.
    ::fakes::ScopedFakeClock clock(int64_t(utc(2025, 3, 7, 9, 5, 25)) * 1000);
    // run_scheduler sleeps 15 seconds before each evaluation and stops once the sleep callback
    // returns false, which here happens on the fourth sleep. From 09:05:25: the first wake at
    // 09:05:40 loads and fires "5 9", 09:05:55 is in the same minute and skips the load, 09:06:10
    // loads again, and the fourth sleep ends the loop.
    run_scheduler(
        app, last,
        [&] {
            steps.push_back("load");
            return Result<std::vector<SavedWorkflow>>(std::vector<SavedWorkflow>{scheduled("a", "A", "5 9 * * *")});
        },
        [&](std::chrono::seconds d) {
            steps.push_back("sleep " + std::to_string(d.count()));
            // The fake clock counts milliseconds; advancing it is the only way run_scheduler sees
            // time pass.
            clock.clock->ms += d.count() * 1000;
            return ++sleeps <= 3;
        });
    // 09:05:40 and 09:05:55 fall in the start minute (evaluated once), 09:06:10 is the next one.
    EXPECT_EQ(steps, (std::vector<std::string>{"sleep 15", "load", "sleep 15", "sleep 15", "load", "sleep 15"}));
    // Only the 09:05 evaluation matches "5 9 * * *".
    EXPECT_EQ(app.events.size(), 1u);
}
