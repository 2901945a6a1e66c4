/*
 * Finds a running Chromium-family browser that exposes the DevTools protocol and talks to it over
 * loopback HTTP and WebSockets. Browser::find walks profile_folders, first the fixed folders and
 * then the --user-data-dir of matching running browsers read from /proc. It reads each folder's
 * DevToolsActivePort and keeps the first browser whose /json/version answers. The Browser then
 * lists tabs through /json/list and opens WebSocket sessions to the browser endpoint named in that
 * file or to a tab's page endpoint. DevToolsSession::call numbers each command and reads frames
 * until the answer with the same id arrives.
 */
#include "standins/devtools.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <variant>

#include "standins/x11_windows.h"

namespace larkspur::standins {
namespace {

using namespace std::chrono_literals;

// Opening a WebSocket session may take up to 5 seconds, and each HTTP request up to 10.
constexpr auto kConnectLimit = 5s;
constexpr auto kRequestLimit = 10s;

// Ids become part of request paths, so only letters, digits and hyphens, at most 128 of them, are
// accepted; a tab with any other id is left out of the list.
bool safe_id(std::string_view s) {
    if (s.empty() || s.size() > 128) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

// XDG_CONFIG_HOME counts only when it is absolute; otherwise ~/.config is used. With neither, the
// result is empty and profile_folders skips the config folders.
std::string config_home() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return x;
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config";
    return {};
}

// An unreadable file gives no entries. A trailing NUL ends the last entry without adding an empty
// one, while NULs in a row do give empty entries: "a\0\0b" yields "a", "" and "b".
std::vector<std::string> nul_separated(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    for (size_t from = 0; from < all.size();) {
        size_t to = all.find('\0', from);
        if (to == std::string::npos) to = all.size();
        out.push_back(all.substr(from, to - from));
        from = to + 1;
    }
    return out;
}

// A browser may rewrite its command line into one string, its arguments joined by spaces: then a value
// runs to the next switch (or the end), so a folder with spaces in its name is still read whole.
std::vector<std::string> command_line_of(const std::string& file) {
    auto args = nul_separated(file);
    // The arguments are left as they are unless there is exactly one and it contains a space.
    if (args.size() != 1 || args[0].find(' ') == std::string::npos) return args;
    const std::string joined = args[0];
    args.clear();
    size_t from = 0;
    // "/opt/chrome --user-data-dir=/home/u/My Profile --flag" splits at each " --" into
    // "/opt/chrome", "--user-data-dir=/home/u/My Profile" and "--flag".
    for (size_t next; (next = joined.find(" --", from)) != std::string::npos; from = next + 1)
        args.push_back(joined.substr(from, next - from));
    args.push_back(joined.substr(from));
    // The program: up to its first space.
    if (size_t space = args[0].find(' '); space != std::string::npos) {
        args.insert(args.begin() + 1, args[0].substr(space + 1));
        args[0].resize(space);
    }
    return args;
}

// The --user-data-dir of every Chrome or Chromium browser process of this user that is of this desktop:
// it has a window on our display, or its environment names our home. A browser in a desktop session
// rewrites its command line over its environment, so that only its windows tell where it runs.
std::vector<std::string> running_profile_folders() {
    std::vector<std::string> out;
    const char* home = std::getenv("HOME");
    const std::string own_home = home && *home ? std::string("HOME=") + home : std::string();
    // The pids that own a window on this display; without a display the set is empty and only the
    // home check remains.
    std::set<pid_t> with_windows;
    if (auto desktop = Desktop::open())
        for (const auto& c : desktop->clients())
            if (c.pid > 0) with_windows.insert(c.pid);
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    const uid_t me = ::getuid();
    while (dirent* ent = ::readdir(proc)) {
        // Only numeric entries of /proc are processes, and the owner of each process's /proc
        // folder decides whether it belongs to this user.
        if (!std::all_of(ent->d_name, ent->d_name + std::strlen(ent->d_name), ::isdigit)) continue;
        const std::string dir = std::string("/proc/") + ent->d_name;
        struct stat st{};
        if (::stat(dir.c_str(), &st) != 0 || st.st_uid != me) continue;
        const auto args = command_line_of(dir + "/cmdline");
        if (args.empty()) continue;
        // For a path without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole
        // argument is the program name.
        const std::string program = args[0].substr(args[0].rfind('/') + 1);
        // Any program whose name contains "chrome" or "chromium" counts, so google-chrome and
        // chromium-browser both do.
        if (program.find("chrome") == std::string::npos && program.find("chromium") == std::string::npos) continue;
        // Helpers (renderers, the zygote, the GPU process) carry their browser's folder too.
        if (std::any_of(args.begin(), args.end(), [](const std::string& a) { return a.starts_with("--type="); })) continue;
        // A process without a window here must carry HOME=<this home> in its environment; an
        // unreadable environ or an unset HOME leaves it out.
        if (!with_windows.count(pid_t(std::atol(ent->d_name)))) {
            const auto env = nul_separated(dir + "/environ");
            if (own_home.empty() || std::find(env.begin(), env.end(), own_home) == env.end()) continue;
        }
        for (const auto& a : args) {
            if (!a.starts_with("--user-data-dir=")) continue;
            // 16 is the length of "--user-data-dir="; only absolute folders are kept, each once.
            std::string folder = a.substr(16);
            if (!folder.empty() && folder[0] == '/' && std::find(out.begin(), out.end(), folder) == out.end())
                out.push_back(folder);
        }
    }
    ::closedir(proc);
    return out;
}

// The DevTools port and the path of the browser-wide WebSocket endpoint.
struct ActivePort {
    uint16_t port = 0;
    std::string path;
};

// The two lines of the file: the port, then the browser's own endpoint. Only a small regular file of
// this user counts.
std::optional<ActivePort> read_active_port(const std::string& folder) {
    const std::string file = folder + "/DevToolsActivePort";
    // O_NOFOLLOW refuses a symbolic link in the file's place, and O_NONBLOCK keeps the open from
    // waiting on a FIFO.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    std::string text;
    // A file that is not regular, is owned by someone else, or is 4096 bytes or more is read as
    // empty, and the port check below then rejects it.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_size < 4096) {
        text.resize(size_t(st.st_size));
        const ssize_t n = ::read(fd, text.data(), text.size());
        // A single read; a failed read leaves the text empty.
        text.resize(n > 0 ? size_t(n) : 0);
    }
    ::close(fd);
    std::istringstream lines(text);
    std::string port, path;
    std::getline(lines, port);
    std::getline(lines, path);
    char* end = nullptr;
    const long p = std::strtol(port.c_str(), &end, 10);
    // The whole first line must be a number from 1 to 65535: strtol must stop exactly at the end
    // of the line.
    if (port.empty() || *end || p < 1 || p > 65535) return std::nullopt;
    // 18 is the length of "/devtools/browser/"; what follows it must pass safe_id.
    if (!path.starts_with("/devtools/browser/") || !safe_id(path.substr(18))) return std::nullopt;
    return ActivePort{uint16_t(p), path};
}

Result<json::Value> get_json(uint16_t port, const std::string& path) {
    auto r = TRY(loopback_get(port, path, kRequestLimit));
    // Any status but 200, or a body that is not JSON, becomes an error that names the path.
    if (r.status != 200) return err("the browser answered " + std::to_string(r.status) + " to " + path);
    auto parsed = json::parse(r.body);
    if (auto* e = std::get_if<json::Error>(&parsed)) return err("the browser's answer is not JSON: " + e->message);
    return std::move(std::get<json::Value>(parsed));
}

std::string string_member(const json::Value& v, std::string_view key) {
    const json::Value* m = v.find(key);
    return m && m->is_string() ? m->as_string() : std::string();
}

}  // namespace

std::vector<std::string> profile_folders() {
    std::vector<std::string> out;
    const std::string config = config_home();
    if (!config.empty())
        for (const char* name : {"google-chrome", "google-chrome-beta", "google-chrome-unstable", "chromium"})
            out.push_back(config + "/" + name);
    // Snap and Flatpak installs keep their profiles under the home; these folders are added only
    // when HOME is absolute.
    if (const char* h = std::getenv("HOME"); h && *h == '/') {
        const std::string home = h;
        out.push_back(home + "/snap/chromium/common/chromium");
        out.push_back(home + "/.var/app/com.google.Chrome/config/google-chrome");
        out.push_back(home + "/.var/app/org.chromium.Chromium/config/chromium");
    }
    // Running browsers' folders come last and only when not already listed, so the fixed folders
    // are tried first.
    for (auto& f : running_profile_folders())
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(std::move(f));
    return out;
}

Result<Browser> Browser::find() {
    for (const auto& folder : profile_folders()) {
        auto active = read_active_port(folder);
        if (!active) continue;
        // A file left behind by a browser that has ended names a port nobody answers on.
        if (get_json(active->port, "/json/version")) return Browser(active->port, active->path);
    }
    // When no folder answers, the error tells how to start the browser so that it can be found.
    return err(std::string(kNoDevToolsText));
}

Result<std::vector<PageTarget>> Browser::pages() {
    auto list = TRY(get_json(port_, "/json/list"));
    std::vector<PageTarget> out;
    // An answer that is not an array is taken as no tabs rather than as an error.
    if (!list.is_array()) return out;
    for (const auto& t : list.as_array()) {
        // Only page targets count; service workers and other target types are skipped.
        if (string_member(t, "type") != "page" || !safe_id(string_member(t, "id"))) continue;
        out.push_back({string_member(t, "id"), string_member(t, "url"), string_member(t, "title")});
    }
    return out;
}

Result<DevToolsSession> Browser::browser_session() {
    return DevToolsSession(TRY(WebSocket::connect(port_, browser_path_, kConnectLimit)));
}

Result<DevToolsSession> Browser::page_session(const PageTarget& page) {
    return DevToolsSession(TRY(WebSocket::connect(port_, "/devtools/page/" + page.id, kConnectLimit)));
}

Result<json::Value> DevToolsSession::call(std::string_view method, json::Value params) {
    // Ids start at 1 and grow by one per call, so each answer on this connection can be matched to
    // its command.
    const int64_t id = next_id_++;
    json::Value message = json::Value::object();
    message.set("id", json::Value(id)).set("method", json::Value(method)).set("params", std::move(params));
    TRY(ws_.send_text(json::write_compact(message)));
    // Blocks until the matching answer arrives; events received in the meantime are dropped, so no
    // caller can wait for one through a session.
    for (;;) {
        auto parsed = json::parse(TRY(ws_.receive_text()));
        // Frames that are not JSON are skipped.
        if (!std::holds_alternative<json::Value>(parsed)) continue;
        json::Value& answer = std::get<json::Value>(parsed);
        const json::Value* got = answer.find("id");
        // The id is compared as a double, which holds ids exactly up to 2^53.
        if (!got || !got->is_integer() || got->as_double() != double(id)) continue;  // an event
        if (const json::Value* e = answer.find("error")) {
            std::string text = string_member(*e, "message");
            // The protocol's error message is passed on; without one, the refused method is named.
            return err(text.empty() ? "the browser refused " + std::string(method) : text);
        }
        const json::Value* result = answer.find("result");
        // An answer without a result reads as an empty object.
        return result ? *result : json::Value::object();
    }
}

}  // namespace larkspur::standins
