/*
 * Carries out the forms of open that run_open accepts. An application is either brought to the
 * front or started anew from its desktop entry. Google Chrome goes through open_chrome with the
 * arguments after --args. Each file path or address is handed to xdg-open. Every child is started
 * through start, which puts it in a session of its own with its terminal streams on /dev/null.
 * Targets are opened in order and the first failure stops the rest; after starting xdg-open the
 * code waits up to kOpenerWait for an early failing exit.
 */
#include "standins/open.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "platform/linux/x11.h"
#include "standins/desktop_apps.h"
#include "standins/performers.h"
#include "text/os_error.h"
#include "text/unicode.h"

// Handed to posix_spawnp so each child gets this process's environment.
extern char** environ;

namespace larkspur::standins {
namespace {

using namespace std::chrono_literals;

// xdg-open stays in front of the program it starts where the desktop has no launcher of its own; once it
// has run this long without failing, that program is up.
constexpr std::chrono::milliseconds kOpenerWait = 1500ms;

// Tried in this order; the first name that posix_spawnp finds on PATH is the one started.
constexpr const char* kChromePrograms[] = {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser"};

// Starts the program in a session of its own with no terminal input or output; stderr goes to err_fd (or
// nowhere). Answers its pid, or the errno of a start that failed.
std::pair<pid_t, int> start(const std::vector<std::string>& argv, int err_fd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input and output go to /dev/null so the child never reads from or writes to the caller's
    // streams.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attrs;
    posix_spawnattr_init(&attrs);
    // The child starts with an empty signal mask and SIGPIPE back at its default, so nothing this
    // process blocks or ignores is inherited; SETSID detaches it from the caller's session.
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attrs, &none);
    posix_spawnattr_setsigdefault(&attrs, &pipe);
    posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    // posix_spawnp takes char* arrays; the pointers stay valid because argv outlives the call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns an errno value rather than setting errno, e.g. ENOENT when the name is
    // not on PATH.
    const int rc = posix_spawnp(&pid, args[0], &actions, &attrs, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attrs);
    return {rc == 0 ? pid : 0, rc};
}

Outcome open_chrome(const std::vector<std::string>& args) {
    for (const char* program : kChromePrograms) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        auto [pid, error] = start(argv);
        // ENOENT means this name is not installed, so the next one is tried; any other error stops
        // the search.
        if (error == ENOENT) continue;
        if (error != 0) return failure(std::string("open: ") + program + " could not be started: " + text::os_error_text(error));
        return success();
    }
    return failure("Unable to find application named 'Google Chrome' (neither Google Chrome nor Chromium is installed)");
}

Outcome open_application(const std::string& name, bool fresh) {
    // Without -n the application is only activated, through the same performer osascript's
    // activate form uses, with the name as slot 0.
    if (!fresh) return activate_application(Request{{}, {name}});
    const DesktopEntries entries = DesktopEntries::load();
    const DesktopEntry* entry = entries.named(name);
    if (!entry) return failure("Unable to find application named '" + name + "'");
    if (auto pid = entries.launch(*entry); !pid)
        return failure("Application \"" + name + "\" could not be started: " + pid.error());
    return success();
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// "scheme:…" with a scheme of two characters or more (RFC 3986's letters).
bool has_scheme(const std::string& t) {
    const size_t colon = t.find(':');
    // The scheme must be at least two characters, start with a letter and go on with letters,
    // digits, '+', '-' or '.': "ab:c" passes, while "a:b" and "1x:y" do not.
    if (colon == std::string::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = t[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) return false;
    }
    return true;
}

Outcome open_target(const std::string& target) {
    std::string what = target;
    // A name with no scheme, or one that exists as a file (say "notes:draft" in the current
    // directory), is taken as a path. A relative path is made absolute from the working directory,
    // or left as it is if getcwd fails.
    if (!has_scheme(target) || exists(target)) {
        if (!target.starts_with("/")) {
            char cwd[4096];
            if (::getcwd(cwd, sizeof cwd)) what = std::string(cwd) + "/" + target;
        }
        if (!exists(what)) return failure("The file " + what + " does not exist.");
    } else if (text::to_lower(target).starts_with("x-apple.systempreferences:")) {
        return failure(platform::linux_x11::kPrivacyPanesMissing);
    }
    // Its own complaints (every launcher it tried) go to a file of ours, never to the caller.
    std::FILE* complaints = std::tmpfile();
    auto [pid, error] = start({"xdg-open", what}, complaints ? fileno(complaints) : -1);
    // The child already holds its own copy of the descriptor as stderr, so closing this stream
    // does not cut off its writes.
    if (complaints) std::fclose(complaints);
    if (error != 0) return failure("open: xdg-open could not be started: " + text::os_error_text(error));
    // Polls every 10ms. An exit with status 0 is success; any other exit or a signal is failure.
    // Still running at the deadline counts as success.
    const auto end = std::chrono::steady_clock::now() + kOpenerWait;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return success();
            return failure("No application knows how to open " + what + ".");
        }
        // A waitpid error other than EINTR means the exit can no longer be seen, and the open is
        // taken as done.
        if (done < 0 && errno != EINTR) return success();
        if (std::chrono::steady_clock::now() >= end) return success();
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace

Outcome run_open(const std::vector<std::string>& args) {
    std::optional<std::string> app;
    bool fresh = false;
    std::optional<std::vector<std::string>> app_args;
    std::vector<std::string> targets;
    // Options are read left to right; "--args" ends the parsing, and everything after it goes to
    // the application even if it looks like an option.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--args") {
            app_args = std::vector<std::string>(args.begin() + long(i) + 1, args.end());
            break;
        }
        if (a == "-n") {
            fresh = true;
        } else if (a == "-a" || a == "-na" || a == "-an") {
            // "-na" and "-an" imply -n, while a plain "-a" keeps an -n given earlier, so "-n -a X"
            // is fresh.
            fresh = fresh || a != "-a";
            if (i + 1 == args.size()) return failure("open: " + a + " needs an application name");
            app = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return failure("open: option " + a + " is not supported on Linux");
        } else {
            targets.push_back(a);
        }
    }
    if (app && !targets.empty()) return failure("open: opening files with -a is not supported on Linux");
    if (app_args && !app) return failure("open: --args needs an application (-a)");
    if (app) {
        // The name is matched case-insensitively. Chrome is always started anew, whatever -n says,
        // and gets no extra arguments when --args is absent.
        if (text::to_lower(*app) == "google chrome") return open_chrome(app_args.value_or(std::vector<std::string>{}));
        if (app_args) return failure("open: --args is supported on Linux for Google Chrome only");
        return open_application(*app, fresh);
    }
    if (fresh) return failure("open: -n needs an application (-a)");
    if (targets.empty()) return failure("open: no file or address given");
    // Targets before a failing one stay opened; the ones after it are not tried.
    for (const auto& t : targets)
        if (Outcome o = open_target(t); o.code != 0) return o;
    return success();
}

}  // namespace larkspur::standins
