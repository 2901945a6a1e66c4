/*
 * Opens web, mail and phone links in the desktop's default handler by spawning xdg-open and
 * waiting for it to exit. Each address is checked first. It must hold no control characters. It
 * must use http or https followed by "//" and something more, or mailto or tel with something
 * after the colon. The child reads /dev/null as its input and starts with default signal handling.
 */
#include "platform/linux/shell_open.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace larkspur::platform::linux_shell {

Status check_open_url(std::string_view url) {
    auto colon = url.find(':');
    std::string scheme;
    // With no colon the scheme stays empty, so the checks below short-circuit before colon + 1 is
    // ever used.
    if (colon != std::string_view::npos && colon > 0) {
        for (char c : url.substr(0, colon)) scheme += char(std::tolower(static_cast<unsigned char>(c)));
    }
    bool web = (scheme == "http" || scheme == "https") && url.substr(colon + 1).rfind("//", 0) == 0 &&
               url.size() > colon + 3;
    bool other = (scheme == "mailto" || scheme == "tel") && url.size() > colon + 1;
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return err("Not allowed to open this address: " + std::string(url));
    if (!web && !other)
        return err("Not allowed to open this address (only http, https, mailto and tel links): " + std::string(url));
    return ok_status();
}

Status open_url(const std::string& url) {
    if (auto ok = check_open_url(url); !ok) return ok;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // All signals are reset to default and none are blocked in the child, so this process's
    // handlers and mask don't reach xdg-open.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", &fa, &attr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return err("Failed to open " + url + ": xdg-open could not be started: " + std::strerror(rc) +
                   " (os error " + std::to_string(rc) + ")");
    int status = 0;
    // Retries the wait when a signal interrupts it; only a normal exit with status 0 counts as
    // success.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ok_status();
    if (WIFEXITED(status))
        return err("Failed to open " + url + ": xdg-open exited with status " + std::to_string(WEXITSTATUS(status)));
    return err("Failed to open " + url + ": xdg-open was ended by a signal");
}

}  // namespace larkspur::platform::linux_shell
