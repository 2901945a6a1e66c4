#pragma once
// Helpers of the stand-in tests, which run on the desktop that with-desktop.sh makes: programs started
// in the background with their output read line by line, waiting for a condition, desktop entries, and
// PATH with the stand-ins' folder appended as the application does it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fakes/tool_fakes.h"
#include "platform/linux/stand_ins.h"

extern char** environ;

namespace larkspur::testing {

// Polls until the condition holds; false when the time is up.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A program running in the background; ended (SIGKILL) with this object.
class Background {
public:
    // own_group: it and everything it starts are one process group, ended together.
    explicit Background(const std::vector<std::string>& argv, bool own_group = false) : group_(own_group) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawnattr_t attrs;
        posix_spawnattr_init(&attrs);
        if (own_group) {
            posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attrs, 0);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, args[0], &actions, &attrs, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attrs);
        ::close(out[1]);
        if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
        out_ = out[0];
    }
    ~Background() {
        if (pid_ > 0 && !ended_) {
            ::kill(group_ ? -pid_ : pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    pid_t pid() const { return pid_; }

    // The next line of its output; none when it ends or the time is up first.
    std::optional<std::string> line(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            buffer_.append(buf, size_t(n));
        }
    }
    // Waits for a line equal to the text (earlier lines are dropped).
    bool saw(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (auto l = line(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())))
            if (*l == text) return true;
        return false;
    }
    // Whether it has ended, waiting at most the time given.
    bool ended(std::chrono::milliseconds limit) {
        return ended_ = eventually([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, limit);
    }

private:
    pid_t pid_ = -1;
    bool group_ = false;
    int out_ = -1;
    std::string buffer_;
    bool ended_ = false;
};

// text_field as an application window of the given class; waits until it is mapped.
class FixtureWindow {
public:
    FixtureWindow(const std::string& klass, int x, int y)
        : proc_({LARKSPUR_TEST_BIN_DIR "/text_field", std::to_string(x), std::to_string(y), "280", "60", klass}) {
        auto ready = proc_.line();
        if (!ready || !ready->starts_with("ready ")) throw std::runtime_error("text_field " + klass + " did not start");
        id_ = std::stoul(ready->substr(6), nullptr, 16);
    }
    unsigned long id() const { return id_; }
    Background& process() { return proc_; }

private:
    Background proc_;
    unsigned long id_ = 0;
};

// A desktop entry in $XDG_DATA_HOME/applications, removed afterwards.
class DesktopEntryFile {
public:
    DesktopEntryFile(const std::string& id, const std::string& body)
        : path_(std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "applications" / id) {
        std::filesystem::create_directories(path_.parent_path());
        std::ofstream(path_) << "[Desktop Entry]\nType=Application\n" << body;
    }
    ~DesktopEntryFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }

private:
    std::filesystem::path path_;
};

// PATH as the application sets it: the stand-ins' folder last, its folder of open before the system's.
class StandInsOnPath {
public:
    StandInsOnPath() {
        const char* path = std::getenv("PATH");
        const std::string last = platform::linux_desktop::path_with_folder_last(
            path ? std::optional<std::string_view>(path) : std::nullopt, LARKSPUR_STAND_INS_DIR);
        env.set("PATH", platform::linux_desktop::path_with_folder_before_system(
                            last, std::string(LARKSPUR_STAND_INS_DIR) + "/" + platform::linux_desktop::kFirstStandInsFolder));
    }
    ScopedEnv env;
};

}  // namespace larkspur::testing
