// The clock and the thread starter (the system ones, and a test's own put in their place), and the pool's
// bounded shares.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "fakes/fake_clock.h"
#include "fakes/held_threads.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "support/blocking_pool.h"

using namespace larkspur;

namespace {

// Checks the platform clock and thread starter, in their system forms and with a test's own
// installed in their place, and the bounded admission a PoolShare gives to a BlockingPool.
// system_ms reads the wall clock directly, so a platform reading can be bracketed by an
// independent one. ScopedFakeClock and ScopedHeldThreads install their replacement only for their
// own scope, and platform::wall_ms, wall_secs and start_thread_or_abort answer through whatever is
// installed at the time.
int64_t system_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(Clock, TheSystemClockReadsTheWallTimeAndAMonotonicOne) {
    auto clock = platform::make_system_clock();
    const int64_t before = system_ms();
    const int64_t n = clock->wall_ms();
    EXPECT_GE(n, before);
    // The reading must land within one second after the independent one taken just before it.
    EXPECT_LT(n - before, 1000);
    const int64_t m = clock->monotonic_ms();
    // Two successive monotonic reads never go backwards.
    EXPECT_GE(clock->monotonic_ms(), m);
}

TEST(Clock, AnInstalledClockAnswersUntilItsGuardEnds) {
    {
        fakes::ScopedFakeClock fake(1'234'567);
        EXPECT_EQ(platform::wall_ms(), 1'234'567);
        // wall_secs drops the milliseconds: 1,234,567 ms gives 1,234 s.
        EXPECT_EQ(platform::wall_secs(), 1'234);
        fake.clock->ms += 1'000;
        EXPECT_EQ(platform::wall_secs(), 1'235);
        fake.clock->step_ms = 10;
        // With step_ms set, each read advances the clock before answering: 1,235,567 + 10 =
        // 1,235,577, then 1,235,587.
        EXPECT_EQ(platform::wall_ms(), 1'235'577);
        EXPECT_EQ(platform::wall_ms(), 1'235'587);
    }
    // The guard has ended, so the reading comes from the system clock again, with one second of
    // slack.
    EXPECT_GE(platform::wall_ms(), system_ms() - 1000);
}

TEST(Threads, TheBodyRunsOnAThreadOfItsOwn) {
    std::promise<std::thread::id> ran;
    ASSERT_TRUE(platform::start_thread("test", [&ran] { ran.set_value(std::this_thread::get_id()); }).ok());
    // get() blocks until the body has run, so the comparison always sees the body's thread id.
    EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
}

TEST(Threads, AHeldThreadWaitsForTheTestAndOthersRun) {
    // Threads started under a listed name are recorded and held instead of started; every other
    // name starts normally.
    fakes::ScopedHeldThreads held({"held"});
    int runs = 0;
    platform::start_thread_or_abort("held", [&runs] { ++runs; });
    std::promise<void> other;
    platform::start_thread_or_abort("other", [&other] { other.set_value(); });
    // Waiting for the unheld thread shows that starting works while the held body still has not
    // run.
    other.get_future().get();
    EXPECT_EQ(held.threads->names(), std::vector<std::string>{"held"});
    EXPECT_EQ(runs, 0);
    // The test runs the held body itself, on its own thread.
    held.threads->body(0)();
    EXPECT_EQ(runs, 1);
}

TEST(PoolShare, AtMostItsLimitWaitsOrRunsAndTheRestIsRefused) {
    // One worker, and the share admits at most two jobs, counting the running one and the queued
    // one together.
    BlockingPool pool(1);
    PoolShare share(pool, 2);
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    std::atomic<int> ran{0};
    // Each copy of the job waits on the same shared future, so one set_value releases all of them.
    auto job = [go, &ran] {
        go.wait();
        ++ran;
    };
    EXPECT_TRUE(share.submit(job));   // runs, held
    EXPECT_TRUE(share.submit(job));   // waits behind it
    EXPECT_FALSE(share.submit(job));  // one too many: never runs
    EXPECT_EQ(share.pending(), 2);
    // A zero timeout answers at once, false while any admitted job is still pending.
    EXPECT_FALSE(share.wait_idle(std::chrono::milliseconds(0)));
    release.set_value();
    EXPECT_TRUE(share.wait_idle(std::chrono::seconds(10)));
    EXPECT_EQ(ran.load(), 2);
    // Once idle, the share's slots are free and a new job is admitted.
    EXPECT_TRUE(share.submit([] {}));  // room again
    EXPECT_TRUE(share.wait_idle(std::chrono::seconds(10)));
}

}  // namespace
