#include "commands/workflows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "hotkeys.h"
#include "support/diag.h"
#include "text/os_error.h"
#include "text/utf8.h"

namespace larkspur {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "workflows.json";

bool is_dir(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p with 0777 before the umask; a path that exists as anything but a directory is an error.
int create_dir_all(const fs::path& p) {
    if (p.empty()) return 0;
    if (::mkdir(p.c_str(), 0777) == 0) return 0;
    int e = errno;
    if (e != ENOENT) return is_dir(p) ? 0 : e;
    fs::path parent = p.parent_path();
    if (parent.empty() || parent == p) return e;
    if (int pe = create_dir_all(parent)) return pe;
    if (::mkdir(p.c_str(), 0777) == 0) return 0;
    e = errno;
    return is_dir(p) ? 0 : e;
}

// The whole file, or the errno that stopped the read.
int read_file(const fs::path& p, std::string& out, struct stat& st) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return e;
    }
    out.clear();
    size_t have = 0;
    out.resize(S_ISREG(st.st_mode) && st.st_size > 0 ? size_t(st.st_size) + 1 : 65536);
    for (;;) {
        if (have == out.size()) out.resize(out.size() * 2);
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return e;
        }
        if (n == 0) break;
        have += size_t(n);
    }
    out.resize(have);
    ::close(fd);
    return 0;
}

// The last store known to load (written by us or loaded whole), so a save need not read it again.
struct Signature {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    struct timespec mtime {};
    bool operator==(const Signature& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};
std::mutex known_good_mu;
Signature known_good;

Signature signature_of(const struct stat& st) { return Signature{st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

void remember_good(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return;
    std::lock_guard<std::mutex> lock(known_good_mu);
    known_good = signature_of(st);
}

bool known_to_load(const struct stat& st) {
    std::lock_guard<std::mutex> lock(known_good_mu);
    return known_good == signature_of(st);
}

Result<std::vector<SavedWorkflow>> read_store(const fs::path& path) {
    std::string text;
    struct stat st;
    if (int e = read_file(path, text, st)) return err(text::os_error_text(e));
    if (!text::is_valid_utf8(text)) return err("stream did not contain valid UTF-8");
    auto list = parse_workflow_list(text);
    if (list.ok()) {
        std::lock_guard<std::mutex> lock(known_good_mu);
        known_good = signature_of(st);
    }
    return list;
}

// Writes beside the file, flushes it to disk, then renames it over the file, so that a reader never
// sees half a list and a crash leaves the old file whole.
int replace_file(const fs::path& path, const std::string& bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    struct stat old;
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    int e = 0;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            e = errno;
            break;
        }
        done += size_t(n);
    }
    if (!e && ::fsync(fd) != 0) e = errno;
    if (::close(fd) != 0 && !e) e = errno;
    if (!e && ::rename(tmp.c_str(), path.c_str()) != 0) e = errno;
    if (e) {
        ::unlink(tmp.c_str());
        return e;
    }
    int dfd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

// A store that exists but does not load is renamed aside before a save replaces it.
Status keep_unreadable_aside(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || known_to_load(st)) return ok_status();
    auto loaded = read_store(path);
    if (loaded.ok()) return ok_status();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    fs::path aside = path;
    aside += fmt::format(".unreadable-{}", ms);
    if (::rename(path.c_str(), aside.c_str()) != 0) return err(text::os_error_text(errno));
    diag::out(fmt::format("Moved unreadable {} aside to {} ({})", kFileName, aside.string(), loaded.error()));
    return ok_status();
}

}  // namespace

Result<fs::path> workflows_json_path(platform::App& app) {
    auto dir = app.app_data_dir();
    if (!dir.ok()) return err("app_data_dir: " + dir.error());
    if (int e = create_dir_all(*dir)) return err(text::os_error_text(e));
    return *dir / kFileName;
}

Result<std::vector<SavedWorkflow>> load_workflows(platform::App& app) {
    auto path = workflows_json_path(app);
    if (!path.ok()) return err(path.error());
    struct stat st;
    if (::stat(path->c_str(), &st) != 0) {
        if (errno == ENOENT) return std::vector<SavedWorkflow>{};
        return err(text::os_error_text(errno));
    }
    return read_store(*path);
}

Result<JsonText> load_workflows_command(platform::App& app) {
    auto list = load_workflows(app);
    if (!list.ok()) return err(list.error());
    return JsonText{write_workflow_list_compact(*list)};
}

Status store_workflows(const fs::path& path, const std::vector<SavedWorkflow>& workflows) {
    std::string text = write_workflow_list_pretty(workflows);
    if (Status kept = keep_unreadable_aside(path); !kept.ok()) return kept;
    if (int e = replace_file(path, text)) return err(text::os_error_text(e));
    remember_good(path);
    return ok_status();
}

Status save_workflows(platform::App& app, const std::vector<SavedWorkflow>& workflows) {
    auto path = workflows_json_path(app);
    if (!path.ok()) return err(path.error());
    if (Status stored = store_workflows(*path, workflows); !stored.ok()) return stored;
    Status synced = sync_global_shortcuts(app);
    if (!synced.ok()) diag::out("Failed to resync global shortcuts after save: " + synced.error());
    return ok_status();
}

}  // namespace larkspur
