#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process.h"

using larkspur::platform::ProcessOutput;
using larkspur::platform::run_process;

namespace {

larkspur::platform::ProcessOptions timeout_of(std::chrono::milliseconds limit) {
    larkspur::platform::ProcessOptions o;
    o.timeout = limit;
    return o;
}

larkspur::platform::ProcessOptions capped_at(size_t bytes) {
    larkspur::platform::ProcessOptions o;
    o.max_output = bytes;
    return o;
}
ProcessOutput sh(const std::string& script) {
    auto r = run_process({"sh", "-c", script});
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : ProcessOutput{};
}
}  // namespace

TEST(Process, CapturesOutputsAndStatusUntouched) {
    auto r = sh("printf '  out\\n'; printf 'err text' >&2; exit 3");
    EXPECT_EQ(r.out, "  out\n");
    EXPECT_EQ(r.err, "err text");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_FALSE(r.success());
    EXPECT_TRUE(sh("true").success());
}

TEST(Process, SignalIsAFailure) {
    auto r = sh("kill -9 $$");
    EXPECT_EQ(r.term_signal, SIGKILL);
    EXPECT_FALSE(r.success());
}

TEST(Process, ReadsBothPipesSoALoudStderrCannotStall) {
    auto r = sh("head -c 200000 /dev/zero | tr '\\0' x >&2; printf done");
    EXPECT_EQ(r.err.size(), 200000u);
    EXPECT_EQ(r.out, "done");
    EXPECT_TRUE(r.success());
}

TEST(Process, StartFailureIsTheErrnoText) {
    auto r = run_process({"larkspur-no-such-program-xyz"});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

TEST(Process, ChildGetsNullStdinNoStrayDescriptorsAndDefaultSignals) {
    // Ignored and blocked here; the child must still start with defaults.
    auto old = ::signal(SIGPIPE, SIG_IGN);
    sigset_t block, prev;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &block, &prev);
    // The masks are read by the spawned process itself (exec), not by a shell that may be waiting with
    // signals blocked.
    // No pipeline: its pipe would show among the shell's descriptors until the shell closes it.
    auto r = sh("cat; ls /proc/$$/fd; exec sed -n 's/^SigBlk:\\t//p; s/^SigIgn:\\t//p' /proc/self/status");
    pthread_sigmask(SIG_SETMASK, &prev, nullptr);
    ::signal(SIGPIPE, old);
    ASSERT_EQ(r.out.substr(0, 6), "0\n1\n2\n");
    std::string blocked = r.out.substr(6, 16), ignored = r.out.substr(23, 16);
    EXPECT_EQ(blocked, "0000000000000000");
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << ignored;
}

TEST(Process, TimeOutKillsTheChild) {
    auto start = std::chrono::steady_clock::now();
    auto r = run_process({"sleep", "5"}, timeout_of(std::chrono::milliseconds(100)));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->timed_out);
    EXPECT_FALSE(r->success());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(Process, OutputPastTheLimitEndsTheChildAndWhatItStarted) {
    // The shell starts a writer in the background and writes itself; both must end. The background
    // pid goes to a file: on the shared pipe the writer's own lines may come before it.
    std::string pid_file = (std::filesystem::temp_directory_path() /
                            ("larkspur-bg-" + std::to_string(::getpid()))).string();
    auto r = run_process({"sh", "-c", "yes background & echo $! > \"$0\"; exec yes", pid_file},
                         capped_at(1 << 20));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->capped);
    EXPECT_FALSE(r->success());
    std::ifstream pid_in(pid_file);
    pid_t background = 0;
    ASSERT_TRUE(pid_in >> background) << "no pid written to " << pid_file;
    std::filesystem::remove(pid_file);
    // Killed at once; it may still be waiting to be reaped by init.
    auto gone = [&] {
        std::ifstream stat("/proc/" + std::to_string(background) + "/stat");
        std::string pid, comm, state;
        return !(stat >> pid >> comm >> state) || state == "Z";
    };
    for (int i = 0; i < 500 && !gone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone());

    // Under the limit nothing changes.
    auto small = run_process({"sh", "-c", "printf abc"}, capped_at(3));
    ASSERT_TRUE(small.ok());
    EXPECT_TRUE(small->success());
    EXPECT_EQ(small->out, "abc");
}

TEST(Process, AnArgumentWithANulCharacterIsRefused) {
    auto r = run_process({"echo", std::string("a\0b", 3)});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "a text holds a NUL character, which cannot be passed to a program");
}
