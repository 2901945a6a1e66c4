/*
 * Lists installed applications and produces their icons as PNG data URLs. installed_apps_in scans
 * bundles under the roots from default_app_roots, with_desktop_apps merges desktop entries when
 * that backend is installed, both keying apps by lowercased name and assigning a category label,
 * and installed_apps_json writes the list. get_app_icon checks the path, then extract_app_icon
 * serves from a per-user icon folder opened without following symlinks, making a thumbnail with
 * qlmanage or the desktop backend on a miss and storing it by rename.
 */
#include "commands/apps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <map>
#include <system_error>

#include "config/app_config.h"
#include "json/json.h"
#include "platform/backend.h"
#include "platform/desktop_apps.h"
#include "platform/process.h"
#include "support/crypto.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur {
namespace fs = std::filesystem;

namespace {

// The last component of a path as written, ignoring trailing "/" and "." components; none for "/", "."
// and a path ending in "..".
std::optional<std::string> file_name_of(std::string_view path) {
    std::optional<std::string_view> last;
    // For "/Applications/Foo.app/" the components are "", "Applications", "Foo.app" and "", so
    // last is "Foo.app"; letting i reach size() takes in the final component, and ".." as the last
    // one yields none.
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view c = path.substr(i, j - i);
        if (!c.empty() && c != ".") last = c;
        i = j + 1;
    }
    if (!last || *last == "..") return std::nullopt;
    return std::string(*last);
}

// Stem and extension split at the last dot; a leading dot belongs to the stem.
size_t extension_dot(std::string_view name) {
    // Without this, rfind would find the second dot of ".." and split it into "." and "".
    if (name == "..") return std::string_view::npos;
    size_t dot = name.rfind('.');
    // A dot at 0 marks a hidden name like ".config", all stem; "Safari.app" gives 6.
    return dot == 0 ? std::string_view::npos : dot;
}
std::string stem_of(std::string_view name) {
    size_t dot = extension_dot(name);
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}
bool has_app_extension(std::string_view name) {
    size_t dot = extension_dot(name);
    // ".app" alone has its dot at 0 and so no extension.
    return dot != std::string_view::npos && name.substr(dot + 1) == "app";
}

struct Group {
    const char* label;
    std::vector<std::string_view> keywords;
};

const std::vector<Group>& groups() {
    // Groups are tried in this order and the first keyword found anywhere in the lowercased name
    // wins.
    static const std::vector<Group> g = {
        {"브라우저", {"safari", "chrome", "firefox", "edge", "brave", "arc", "opera"}},
        {"커뮤니케이션",
         {"slack", "messages", "mail", "discord", "telegram", "kakao", "zoom", "teams", "whatsapp", "facetime"}},
        {"생산성",
         {"notion", "notes", "reminders", "calendar", "pages", "numbers", "keynote", "obsidian", "bear", "craft",
          "things", "todoist"}},
        {"개발",
         {"terminal", "iterm", "xcode", "visual studio code", "code", "cursor", "docker", "github", "tower",
          "sourcetree", "warp", "postman"}},
        {"미디어",
         {"music", "photos", "tv", "quicktime", "vlc", "spotify", "youtube", "final cut", "garageband", "photoshop",
          "figma"}},
    };
    return g;
}

// Applied only one level inside a subfolder of a root, so bundles nested deeper are not listed.
void collect(const fs::path& entry, std::vector<fs::path>& out) {
    if (has_app_extension(entry.filename().native())) out.push_back(entry);
}

// ---- icon cache ----

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Creates each missing folder of the path private to the user.
void make_private_dirs(const fs::path& dir) {
    fs::path partial;
    for (const auto& part : dir) {
        partial /= part;
        // For an absolute path the first part "/" fails with EEXIST and is passed over; any other
        // failure stops here, leaving open_cache_dir to fail.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

// The cache folder, opened without following a symlink; it must be ours and is kept 0700.
int open_cache_dir(const fs::path& dir) {
    make_private_dirs(dir);
    // O_NOFOLLOW refuses a symlink as the last component; the owner check below then requires the
    // effective user's own folder.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    // Only the mode bits are tightened; the fd is returned open and the caller closes it.
    if ((st.st_mode & 07777) != 0700) ::fchmod(fd, 0700);
    return fd;
}

// A regular file of the cache folder, never through a symlink.
std::optional<std::string> read_in(int dir, const std::string& name) {
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the regular-file check then refuses.
    Fd f{::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Reads to end of file, retrying on EINTR; any other error discards what was read.
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    return bytes;
}

bool exists_in(int dir, const std::string& name) {
    struct stat st;
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Replaces the cache file by a new one (a rename: whatever sat under the name is not written through).
void write_in(int dir, const std::string& name, const std::string& bytes) {
    static std::atomic<unsigned> counter{0};
    // The pid and a process-wide counter keep concurrent writers from sharing a temporary name,
    // and O_EXCL fails rather than reuse an existing one.
    std::string tmp = "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    Fd f{::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (f.fd < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure too, so the loop cannot spin; the temporary file is
        // removed and the cache entry left as it was.
        if (n <= 0) {
            ::unlinkat(dir, tmp.c_str(), 0);
            return;
        }
        done += static_cast<size_t>(n);
    }
    // renameat swaps the finished file in at once, so a reader sees the old file or the whole new
    // one.
    if (::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) ::unlinkat(dir, tmp.c_str(), 0);
}

std::string data_url(const std::string& png) { return "data:image/png;base64," + crypto::base64_encode(png); }

}  // namespace

std::string categorize_app(std::string_view name, std::string_view path) {
    const std::string p = text::to_lower(path);
    // Path rules come first: "/Applications/Utilities/Terminal.app" gets the utility label even
    // though "terminal" is a development keyword.
    if (p.find("/utilities") != std::string::npos) return "유틸리티";
    if (p.find("/system/applications") != std::string::npos) return "시스템";
    const std::string n = text::to_lower(name);
    for (const auto& g : groups())
        for (auto k : g.keywords)
            if (n.find(k) != std::string::npos) return g.label;
    // Nothing matched: the fallback label, which categorize_desktop_app treats as not yet
    // categorised.
    return "기타";
}

std::string categorize_desktop_app(std::string_view name, std::string_view path,
                                   const std::vector<std::string>& categories) {
    std::string label = categorize_app(name, path);
    if (label != "기타") return label;
    // The entry's own categories (freedesktop's names), in the order of the table's groups.
    static const std::vector<std::pair<const char*, std::vector<std::string_view>>> table = {
        {"브라우저", {"WebBrowser"}},
        {"커뮤니케이션", {"Email", "Chat", "InstantMessaging", "IRCClient", "Telephony", "VideoConference"}},
        {"생산성",
         {"Office", "Calendar", "ContactManagement", "ProjectManagement", "WordProcessor", "Spreadsheet",
          "Presentation"}},
        {"개발", {"Development", "IDE", "TerminalEmulator", "Debugger", "RevisionControl"}},
        {"미디어", {"AudioVideo", "Audio", "Video", "Player", "Music", "Graphics", "Photography"}},
        {"유틸리티", {"Utility"}},
        {"시스템", {"System", "Settings"}},
    };
    // Rows are tried in table order, so categories {"Utility", "Development"} give the development
    // label, since that row comes first.
    for (const auto& [group, names] : table)
        for (const std::string& c : categories)
            if (std::find(names.begin(), names.end(), c) != names.end()) return group;
    return label;
}

std::vector<InstalledApp> with_desktop_apps(std::vector<InstalledApp> bundles,
                                            const std::vector<platform::DesktopApp>& entries) {
    std::map<std::string, InstalledApp> by_key;
    for (auto& b : bundles) {
        std::string key = text::to_lower(b.name);
        // Bundles go in first and emplace never overwrites, so a desktop entry named like a
        // bundle, in any letter case, is dropped.
        by_key.emplace(std::move(key), std::move(b));
    }
    for (const auto& e : entries) {
        if (!text::is_valid_utf8(e.name)) continue;
        std::string path = text::from_utf8_lossy(e.path);
        std::string category = categorize_desktop_app(e.name, path, e.categories);
        by_key.emplace(text::to_lower(e.name), InstalledApp{e.name, std::move(path), std::move(category)});
    }
    std::vector<InstalledApp> out;
    // The map's byte order of lowercased names is the order of the list.
    for (auto& [key, app] : by_key) out.push_back(std::move(app));
    return out;
}

std::vector<fs::path> default_app_roots() {
    const char* home = std::getenv("HOME");
    std::string h = home && text::is_valid_utf8(home) ? home : "";
    // Without a usable HOME the third root becomes "/Applications" again; the name key still lists
    // each app once.
    return {"/Applications", "/System/Applications", h + "/Applications"};
}

std::vector<InstalledApp> installed_apps_in(const std::vector<fs::path>& roots) {
    std::vector<fs::path> candidates;
    for (const auto& root : roots) {
        std::error_code ec;
        // Errors end a scan quietly: a missing or unreadable root adds nothing.
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& entry = it->path();
            if (has_app_extension(entry.filename().native())) {
                candidates.push_back(entry);
                continue;
            }
            std::error_code dir_ec;
            // A folder that is not itself a bundle, such as Utilities, is searched one level deep.
            if (!it->is_directory(dir_ec)) continue;
            std::error_code sub_ec;
            for (fs::directory_iterator sub(entry, sub_ec); !sub_ec && sub != end; sub.increment(sub_ec))
                collect(sub->path(), candidates);
        }
    }
    std::map<std::string, InstalledApp> by_key;  // byte order of the keys
    for (const auto& c : candidates) {
        std::string stem = stem_of(c.filename().native());
        if (!text::is_valid_utf8(stem)) continue;
        std::string key = text::to_lower(stem);
        // The first candidate in root order wins: an app in /Applications hides one with the same
        // lowercased stem in the user's own folder.
        if (by_key.count(key)) continue;
        std::string path = text::from_utf8_lossy(c.native());
        std::string category = categorize_app(stem, path);
        by_key.emplace(std::move(key), InstalledApp{std::move(stem), std::move(path), std::move(category)});
    }
    std::vector<InstalledApp> out;
    for (auto& [key, app] : by_key) out.push_back(std::move(app));
    return out;
}

std::string installed_apps_json(const std::vector<InstalledApp>& apps) {
    json::Value list = json::Value::array();
    for (const auto& a : apps)
        list.push(json::Value::object().set("name", a.name).set("path", a.path).set("category", a.category));
    return json::write_compact(list);
}

Result<JsonText> list_installed_apps(platform::App&) {
    std::vector<InstalledApp> apps = installed_apps_in(default_app_roots());
    // Desktop entries are merged only when that backend is installed.
    if (platform::Backend<platform::DesktopApps>::installed())
        apps = with_desktop_apps(std::move(apps), platform::Backend<platform::DesktopApps>::get()->list());
    return JsonText{installed_apps_json(apps)};
}


std::optional<fs::path> icon_cache_dir() {
    auto base = config::app_cache_dir(config::APP_IDENTIFIER);
    // A failure to find the base cache folder means no icon rather than an error.
    if (!base.ok()) return std::nullopt;
    return *base / "icons";
}

std::optional<std::string> extract_app_icon(const std::string& path) {
    struct stat st;
    // The application must exist, stat following symlinks, before any cache work.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;

    const auto dir_path = icon_cache_dir();
    if (!dir_path) return std::nullopt;
    Fd dir{open_cache_dir(*dir_path)};
    if (dir.fd < 0) return std::nullopt;

    const auto file_name = file_name_of(path);
    std::string stem = file_name ? stem_of(*file_name) : "";
    if (!file_name || !text::is_valid_utf8(stem)) stem = "app";
    // "/Applications/Safari.app" is cached as "Safari.png"; a path with no file name or a stem
    // that is not valid UTF-8 uses "app.png", and apps sharing a stem share one entry.
    const std::string cache_name = stem + ".png";
    if (auto cached = read_in(dir.fd, cache_name)) return data_url(*cached);

    auto run = platform::run_process({"qlmanage", "-t", "-s", "48", "-o", dir_path->string(), path});
    // Only when run_process reports an error does the desktop backend get a turn; a run whose exit
    // is unsuccessful gives no icon.
    if (!run.ok() && platform::Backend<platform::DesktopApps>::installed()) {
        // No Quick Look here: the icon the desktop entry names, through the icon theme.
        auto png = platform::Backend<platform::DesktopApps>::get()->icon_png(path, 48);
        if (!png) return std::nullopt;
        write_in(dir.fd, cache_name, *png);
        return data_url(*png);
    }
    if (!run.ok() || !run->success()) return std::nullopt;

    // The names the thumbnail is looked for under, in order; for Safari.app the second and third
    // are both "Safari.app.png".
    const std::string candidates[] = {
        stem + ".png",
        stem + ".app.png",
        (file_name ? text::from_utf8_lossy(*file_name) : std::string()) + ".png",
    };
    for (const auto& name : candidates) {
        if (!exists_in(dir.fd, name)) continue;
        auto bytes = read_in(dir.fd, name);
        if (!bytes) continue;
        // A thumbnail found under another name is copied to the cache name so the next call is a
        // hit; the file found stays as well.
        if (name != cache_name) write_in(dir.fd, cache_name, *bytes);
        return data_url(*bytes);
    }
    return std::nullopt;
}

Result<std::optional<std::string>> get_app_icon(const std::string& path) {
    // The path becomes qlmanage's last argument: one that is not absolute could pass for an option.
    if (path.empty() || path[0] != '/') return err("The application path must be absolute: " + path);
    // The job's own failure is answered here, so the page sees what broke rather than a generic text.
    try {
        // An exception from the extraction becomes an error result instead of leaving this
        // function.
        return extract_app_icon(path);
    } catch (const std::exception& e) {
        return err(std::string("icon worker join error: ") + e.what());
    } catch (...) {
        return err("icon worker join error: task failed");
    }
}

}  // namespace larkspur
