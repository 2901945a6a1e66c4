/*
 * Caches secret-store reads under a key made of the path of the file beside the items plus the
 * item name. An entry is served only while the backend instance, the file's stamp and the store's
 * change count all match the ones recorded. stored_secret reads through the cache,
 * remember_secrets records values after a write, and forget_secrets drops entries. All cache
 * access happens under g_secret_mu; the store itself is read outside the lock.
 */
#include "commands/google/keyring.h"

#include <map>
#include <mutex>

#include "platform/backend.h"
#include "platform/secret_store.h"

namespace larkspur::google {

namespace fs = std::filesystem;

namespace {

// A keyring round trip costs milliseconds and a Sheets request needs three items. An item read is kept
// while the store reports no change of its items (another program's included) and the file beside it is
// the same; a store that cannot report changes is asked every time.
struct Stamp {
    // The identity of the file beside the items: a replaced file changes the inode, and an edit
    // changes the size or the nanosecond mtime.
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    bool operator==(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};
struct CachedSecret {
    // Recorded so that an entry written while another backend was installed is never served.
    const platform::SecretStore* backend = nullptr;
    Stamp stamp;
    uint64_t changes = 0;
    std::optional<std::string> value;
};
std::mutex g_secret_mu;
// Allocated once and never deleted, so no destructor runs for it at exit.
std::map<std::string, CachedSecret>& secret_cache() {
    static auto* m = new std::map<std::string, CachedSecret>();
    return *m;
}

Stamp stamp_of(const struct stat& st) { return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }
std::optional<Stamp> stamp_of(const fs::path& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return stamp_of(st);
}
// '\n' separates path and name, so the same item name beside two files gives two keys.
std::string cache_key(const fs::path& file, const char* name) { return file.string() + '\n' + name; }

}  // namespace

Result<std::optional<std::string>> stored_secret(const char* name, const fs::path& beside, const struct stat& st) {
    auto backend = platform::Backend<platform::SecretStore>::get();
    const Stamp stamp = stamp_of(st);
    const std::string key = cache_key(beside, name);
    // nullopt means the store cannot report changes; the cache is then skipped, and the entry for
    // this key is erased after the read.
    const std::optional<uint64_t> changes = backend->change_count();
    if (changes) {
        std::lock_guard lock(g_secret_mu);
        auto it = secret_cache().find(key);
        if (it != secret_cache().end() && it->second.backend == backend.get() && it->second.stamp == stamp &&
            it->second.changes == *changes)
            return it->second.value;
    }
    auto r = backend->read(name);
    // Errors are returned without touching the cache, so the next call asks the store again.
    if (!r.ok()) return err(r.error());  // not kept: the keyring may be back next time
    std::optional<std::string> value;
    // A stored empty string counts as no value.
    if (r.value() && !r.value()->empty()) value = *r.value();
    std::lock_guard lock(g_secret_mu);
    // The change count was taken before the read, so if the store changed during the read, the
    // next call sees a different count and reads again.
    if (changes) secret_cache()[key] = {backend.get(), stamp, *changes, value};
    else secret_cache().erase(key);
    return value;
}

void remember_secrets(const fs::path& beside, std::initializer_list<std::pair<const char*, std::string_view>> items) {
    auto backend = platform::Backend<platform::SecretStore>::get();
    // Stats the file now rather than using metadata from a read. If that stat fails, or the store
    // cannot count changes, the items are erased instead of recorded.
    const auto stamp = stamp_of(beside);
    const std::optional<uint64_t> changes = backend->change_count();
    std::lock_guard lock(g_secret_mu);
    for (const auto& [name, value] : items) {
        if (!stamp || !changes) {
            secret_cache().erase(cache_key(beside, name));
            continue;
        }
        // An empty value is recorded as no value, matching what stored_secret would return for it.
        secret_cache()[cache_key(beside, name)] = {
            backend.get(), *stamp, *changes, value.empty() ? std::nullopt : std::optional<std::string>(value)};
    }
}

void forget_secrets(const fs::path& beside, std::initializer_list<const char*> names) {
    std::lock_guard lock(g_secret_mu);
    for (const char* name : names) secret_cache().erase(cache_key(beside, name));
}

// True only for a failed status whose message begins with the store's no-store prefix.
bool keyring_unreachable(const Status& s) {
    return !s && std::string_view(s.error()).starts_with(platform::kNoSecretStorePrefix);
}

}  // namespace larkspur::google
