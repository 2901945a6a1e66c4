#include "store/workflow_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "support/diag.h"
#include "support/files.h"
#include "text/os_error.h"
#include "text/utf8.h"

namespace larkspur {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "workflows.json";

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
std::mutex g_known_good_mu;
Signature g_known_good;

Signature signature_of(const struct stat& st) { return Signature{st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

void remember_good(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return;
    std::lock_guard<std::mutex> lock(g_known_good_mu);
    g_known_good = signature_of(st);
}

bool known_to_load(const struct stat& st) {
    std::lock_guard<std::mutex> lock(g_known_good_mu);
    return g_known_good == signature_of(st);
}

Result<std::vector<SavedWorkflow>> read_store(const fs::path& path) {
    struct stat st;
    const std::string bytes = TRY(files::read_regular_file(path, files::Links::Follow, &st));
    if (!text::is_valid_utf8(bytes)) return err("stream did not contain valid UTF-8");
    auto list = parse_workflow_list(bytes);
    if (list.ok()) {
        std::lock_guard<std::mutex> lock(g_known_good_mu);
        g_known_good = signature_of(st);
    }
    return list;
}

// A store that exists but does not load is renamed aside before a save replaces it.
Status keep_unreadable_aside(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || known_to_load(st)) return ok_status();
    auto loaded = read_store(path);
    if (loaded.ok()) return ok_status();
    const fs::path aside = TRY(files::move_aside(path, "unreadable"));
    diag::out(fmt::format("Moved unreadable {} aside to {} ({})", kFileName, aside.string(), loaded.error()));
    return ok_status();
}

}  // namespace

Result<fs::path> workflows_json_path(platform::App& app) {
    auto dir = app.app_data_dir();
    if (!dir.ok()) return err("app_data_dir: " + dir.error());
    TRY(files::create_dirs(*dir, 0777));
    return *dir / kFileName;
}

Result<std::vector<SavedWorkflow>> load_workflows(platform::App& app) {
    auto path = TRY(workflows_json_path(app));
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::vector<SavedWorkflow>{};
        return err(text::os_error_text(errno));
    }
    return read_store(path);
}

void remove_leftover_temporaries(platform::App& app) {
    if (auto path = workflows_json_path(app); path.ok()) files::remove_leftover_temporaries(*path);
}

Status store_workflows(const fs::path& path, const std::vector<SavedWorkflow>& workflows) {
    if (Status kept = keep_unreadable_aside(path); !kept.ok()) return kept;
    // What a save cut short by a crash left behind goes before this one adds its own.
    files::remove_leftover_temporaries(path);
    // Written as it is encoded: a long list is never held whole in memory.
    Status written = files::write_atomically_from(
        path, [&](const files::PutBytes& put) { write_workflow_list_pretty(workflows, put); },
        {.mode = 0666, .keep_mode = true});
    if (!written) return written;
    remember_good(path);
    return ok_status();
}

Status write_workflows(platform::App& app, const std::vector<SavedWorkflow>& workflows) {
    auto path = TRY(workflows_json_path(app));
    return store_workflows(path, workflows);
}

}  // namespace larkspur
