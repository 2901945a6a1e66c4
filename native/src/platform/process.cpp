/*
 * Runs a child to completion with posix_spawnp. Pipe and SpawnSetup release descriptors and spawn
 * attributes on every return path. run_process spawns the child, then polls both pipes until each
 * reaches end of file, the deadline passes or the output cap is crossed, and kills the child if it
 * stopped early. wait_child then reaps it and records how it ended. With inherit_output no pipes
 * exist, so the loop is skipped and only the exit is awaited.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/os_error.h"

extern char** environ;

namespace larkspur::platform {
namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    void close_end(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
};

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

void wait_child(pid_t pid, ProcessOutput& result) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
}

}  // namespace

Result<ProcessOutput> run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    if (argv.empty()) return err(text::os_error_text(EINVAL));
    for (const auto& a : argv)
        if (a.find('\0') != std::string::npos) return err(kNulArgumentError);
    Pipe out, errp;
    if (!options.inherit_output &&
        (::pipe2(out.fd, O_CLOEXEC) != 0 || ::pipe2(errp.fd, O_CLOEXEC) != 0))
        return err(text::os_error_text(errno));

    SpawnSetup s;
    posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
    if (!options.inherit_output) {
        posix_spawn_file_actions_adddup2(&s.actions, out.fd[1], 1);
        posix_spawn_file_actions_adddup2(&s.actions, errp.fd[1], 2);
    }
    // Descriptors opened elsewhere in the process without close-on-exec stay ours too.
    posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Every signal goes back to its default action in the child, and none is blocked, whatever
    // this process ignores or masks.
    posix_spawnattr_setsigdefault(&s.attr, &all);
    posix_spawnattr_setsigmask(&s.attr, &none);
    // The cap can only be crossed while pipes are read, so only then does the child get a group of
    // its own, with its pid as the group id.
    const bool own_group = options.max_output.has_value() && !options.inherit_output;
    if (own_group) posix_spawnattr_setpgroup(&s.attr, 0);
    posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                          (own_group ? POSIX_SPAWN_SETPGROUP : 0));

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &s.actions, &s.attr, args.data(), environ);
    if (rc != 0) return err(text::os_error_text(rc));
    // The parent drops its write ends at once, so each pipe reaches end of file when the child and
    // anything it started have closed theirs.
    out.close_end(1);
    errp.close_end(1);

    ProcessOutput result;
    // Both pipes are read together: a child that fills one while we wait on the other would stall.
    using clock = std::chrono::steady_clock;
    const auto deadline = options.timeout ? clock::now() + *options.timeout : clock::time_point::max();
    std::string* sinks[2] = {&result.out, &result.err};
    int fds[2] = {out.fd[0], errp.fd[0]};
    char buf[65536];
    while (fds[0] >= 0 || fds[1] >= 0) {
        pollfd p[2];
        int n = 0, which[2];
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0) {
                p[n] = {fds[i], POLLIN, 0};
                which[n++] = i;
            }
        int wait_ms = -1;
        if (options.timeout) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            if (left <= 0) {
                result.timed_out = true;
                break;
            }
            // poll takes an int of milliseconds, so the wait is clamped to 2^30; with 5000 ms left
            // it waits 5000.
            wait_ms = static_cast<int>(std::min<long long>(left, 1 << 30));
        }
        int r = ::poll(p, n, wait_ms);
        if (r < 0) {
            if (errno == EINTR) continue;
            ::kill(pid, SIGKILL);
            break;
        }
        for (int k = 0; k < n; ++k) {
            if (!p[k].revents) continue;
            int i = which[k];
            // A read of 0 (end of file) or a real error stops polling that pipe; its descriptor is
            // still closed by Pipe on return.
            ssize_t got = ::read(fds[i], buf, sizeof buf);
            if (got > 0) sinks[i]->append(buf, static_cast<size_t>(got));
            else if (got == 0 || (errno != EINTR && errno != EAGAIN)) fds[i] = -1;
        }
        // Checked once per round of reads: with a 64 MiB cap, 40 MiB of stdout plus 25 MiB of
        // stderr stops the run.
        if (options.max_output && result.out.size() + result.err.size() > *options.max_output) {
            result.capped = true;
            break;
        }
    }
    // A capped child is killed with its whole group; kill(pid) then covers the time-out and
    // repeats for the capped case.
    if (result.capped) ::kill(-pid, SIGKILL);
    if (result.timed_out || result.capped) ::kill(pid, SIGKILL);
    wait_child(pid, result);
    return result;
}

}  // namespace larkspur::platform
