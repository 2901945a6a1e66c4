/*
 * Filesystem helpers on raw POSIX calls: folder creation, size-limited reads of regular files,
 * atomic replacement through a temporary file, cleanup of temporaries a crash left, link-free
 * recursive removal and moving a file aside. Results carry the operating system's error text. The
 * writer and the cleanup work together through the temporary-name pattern and an exclusive flock:
 * the writer holds the lock until its rename, and the cleanup removes only files it can lock that
 * are old enough.
 */
#include "support/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "support/blocking_pool.h"
#include "text/os_error.h"

namespace larkspur::files {

namespace fs = std::filesystem;

namespace {

Status os_error(int e) { return err(text::os_error_text(e)); }

bool is_dir(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p; 0 or the errno that stopped it.
int make_dirs(const fs::path& p, mode_t mode) {
    // Creation is tried first and the climb starts only on ENOENT; any other error counts as
    // success only if a folder really is there, so a file at the path gives its errno.
    if (p.empty()) return 0;
    if (::mkdir(p.c_str(), mode) == 0) return 0;
    int e = errno;
    if (e != ENOENT) return is_dir(p) ? 0 : e;
    // The missing parent is made recursively and the folder retried, accepting one another thread
    // made first; a path with no further parent stops with the first ENOENT.
    fs::path parent = p.parent_path();
    if (parent.empty() || parent == p) return e;
    if (int pe = make_dirs(parent, mode)) return pe;
    if (::mkdir(p.c_str(), mode) == 0) return 0;
    e = errno;
    return is_dir(p) ? 0 : e;
}

const char* kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

constexpr std::string_view kTemporaryMark = ".tmp-";
// How much a write lets pile up in memory before it hands it to the disk.
constexpr off_t kWriteBehind = off_t(1) << 20;
constexpr size_t kTemporaryLetters = 6;
// A leftover changed this recently may be a writer's that has not locked it yet.
constexpr auto kLeftoverAge = std::chrono::seconds(10);

// "<name>.tmp-" and six characters no other writer is likely to pick.
std::string temporary_name(const fs::path& path) {
    static std::atomic<uint64_t> counter{0};
    static const uint64_t seed = std::random_device{}();
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // A per-process random seed, the pid in the high bits and a counter feed a fresh generator per
    // call, so threads and processes rarely pick the same name; the O_EXCL open decides.
    uint64_t n = std::mt19937_64(seed ^ (uint64_t(::getpid()) << 32) ^ counter.fetch_add(1))();
    std::string name = path.filename().string() + std::string(kTemporaryMark);
    // Six base-62 digits of n, lowest first.
    for (size_t i = 0; i < kTemporaryLetters; ++i, n /= 62) name += kChars[n % 62];
    return name;
}

bool is_temporary_name(std::string_view name, const std::string& of) {
    // Exactly "<of>.tmp-" and six ASCII letters or digits: for "a.json" only 17-character names
    // can match.
    const size_t head = of.size() + kTemporaryMark.size();
    if (name.size() != head + kTemporaryLetters || name.substr(0, of.size()) != of ||
        name.substr(of.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    for (char c : name.substr(head))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

int write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    // write may take only part of the bytes, so it loops, retries on EINTR and answers the errno
    // of any other failure, or 0.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(n);
    }
    return 0;
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Removes everything inside the folder open at dir, never through a link; 0 or the errno that stopped it.
int remove_inside(int dir) {
    // Names are gathered and the listing closed before anything is removed, so removals never
    // disturb readdir; the dup keeps closedir from closing the caller's descriptor.
    std::vector<std::string> names;
    {
        const int listing = ::dup(dir);
        if (listing < 0) return errno;
        DIR* d = ::fdopendir(listing);
        if (!d) {
            const int e = errno;
            ::close(listing);
            return e;
        }
        while (dirent* entry = ::readdir(d))
            if (std::string_view n = entry->d_name; n != "." && n != "..") names.emplace_back(n);
        ::closedir(d);
    }
    for (const std::string& name : names) {
        struct stat st;
        // Checked without following links: a link is unlinked as a plain entry, never entered, and
        // a name gone meanwhile is skipped.
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return errno;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW refuses a link swapped in after the fstatat; the subfolder is emptied
            // depth-first and then removed.
            Descriptor sub{::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
            if (sub.fd < 0) return errno;
            if (int e = remove_inside(sub.fd)) return e;
            if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
        } else if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
            return errno;
        }
    }
    return 0;
}

}  // namespace

Status remove_folder_below(const fs::path& base, const fs::path& below) {
    std::vector<std::string> parts;
    // relative_path drops any root, so the parts always resolve under base; empty and "." parts
    // go, and nothing left is EINVAL.
    for (const auto& p : below.relative_path())
        if (!p.empty() && p != ".") parts.push_back(p.string());
    if (parts.empty()) return os_error(EINVAL);
    Descriptor at{::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (at.fd < 0) return errno == ENOENT ? ok_status() : os_error(errno);
    // Each folder on the way is opened relative to the one before with O_NOFOLLOW, so no link on
    // the path is followed.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        Descriptor next{::openat(at.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (next.fd < 0) {
            const int e = errno;
            if (e == ENOENT) return ok_status();
            struct stat st;
            // After a failed open, a no-follow stat tells a link apart from other errors so the
            // message can name it.
            if (::fstatat(at.fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return err(parts[i] + " is a symbolic link; nothing was removed through it");
            return os_error(e);
        }
        // The swap moves the new descriptor into at and the old one into next, whose destructor
        // closes it as the iteration ends.
        std::swap(at.fd, next.fd);
    }
    const char* last = parts.back().c_str();
    struct stat st;
    if (::fstatat(at.fd, last, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? ok_status() : os_error(errno);
    if (S_ISLNK(st.st_mode)) return ::unlinkat(at.fd, last, 0) == 0 ? ok_status() : os_error(errno);
    if (!S_ISDIR(st.st_mode)) return os_error(ENOTDIR);
    {
        Descriptor folder{::openat(at.fd, last, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (folder.fd < 0) return os_error(errno);
        if (int e = remove_inside(folder.fd)) return os_error(e);
    }
    if (::unlinkat(at.fd, last, AT_REMOVEDIR) != 0 && errno != ENOENT) return os_error(errno);
    return ok_status();
}

Status create_dirs(const fs::path& dir, mode_t mode, Links links) {
    if (int e = make_dirs(dir, mode)) return os_error(e);
    // make_dirs follows links, so a no-follow stat of the last component checks it afterwards; a
    // link there is ELOOP.
    if (links == Links::Refuse) {
        struct stat st;
        if (::lstat(dir.c_str(), &st) != 0) return os_error(errno);
        if (S_ISLNK(st.st_mode)) return os_error(ELOOP);
    }
    return ok_status();
}

Status create_private_dirs(const fs::path& dir) {
    TRY(create_dirs(dir, 0700, Links::Refuse));
    // Owner and mode are checked on the descriptor opened without following a link, so they belong
    // to the folder actually opened; chmod only when the bits differ from 0700.
    Descriptor folder{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (folder.fd < 0) return os_error(errno);
    struct stat st;
    if (::fstat(folder.fd, &st) != 0) return os_error(errno);
    if (st.st_uid != ::geteuid()) return err(dir.filename().string() + " belongs to another user");
    if ((st.st_mode & 07777) != 0700 && ::fchmod(folder.fd, 0700) != 0) return os_error(errno);
    return ok_status();
}

Result<std::string> read_regular_file(const fs::path& path, Links links, struct stat* st_out,
                                      std::optional<size_t> max_bytes) {
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer; the type check right after
    // refuses anything not regular.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return err(text::os_error_text(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return err(text::os_error_text(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return err(text::os_error_text(EISDIR));
        return err(fmt::format("{} is not a regular file ({})", path.filename().string(), kind_of(st.st_mode)));
    }
    // The limit reads as whole MiB when it is a nonzero multiple of 1 MiB, otherwise in bytes:
    // 67108864 gives "64 MiB", 1000 gives "1000 bytes".
    auto too_large = [&] {
        ::close(fd);
        const size_t n = *max_bytes;
        const std::string size = n >= (1u << 20) && n % (1u << 20) == 0 ? fmt::format("{} MiB", n >> 20)
                                                                         : fmt::format("{} bytes", n);
        return err(fmt::format("{} is larger than {}", path.filename().string(), size));
    };
    if (max_bytes && st.st_size > 0 && size_t(st.st_size) > *max_bytes) return too_large();
    // One byte more than the reported size lets a read of 0 show the end without a resize; a size
    // of 0 starts at 4096 and doubles.
    std::string out(st.st_size > 0 ? size_t(st.st_size) + 1 : 4096, '\0');
    size_t have = 0;
    for (;;) {
        // A file that grows while it is read is held to the limit too.
        if (max_bytes && have > *max_bytes) return too_large();
        if (have == out.size()) out.resize(out.size() * 2);
        size_t want = out.size() - have;
        // Reads stop one byte past the limit, just enough to prove the file too long: with a limit
        // of 10, have reaches 11 and the check above fails.
        if (max_bytes) want = std::min(want, *max_bytes + 1 - have);
        ssize_t n = ::read(fd, out.data() + have, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return err(text::os_error_text(e));
        }
        if (n == 0) break;
        have += size_t(n);
    }
    ::close(fd);
    out.resize(have);
    if (st_out) *st_out = st;
    return out;
}

Status write_atomically(const fs::path& path, std::string_view bytes, WriteOptions options) {
    return write_atomically_from(path, [&](const PutBytes& put) { put(bytes); }, options);
}

Status write_atomically_from(const fs::path& path, const std::function<void(const PutBytes& put)>& produce,
                             WriteOptions options) {
    // A bare name is written beside itself in the current folder, so the rename stays within one
    // folder.
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    fs::path tmp;
    int fd = -1;
    // Up to 100 fresh names; only EEXIST moves on, any other error ends the write before anything
    // was made.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = dir / temporary_name(path);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode);
        if (fd < 0 && errno != EEXIST) return os_error(errno);
    }
    if (fd < 0) return os_error(EEXIST);
    // Held until the rename: remove_leftover_temporaries leaves a locked file alone.
    ::flock(fd, LOCK_EX);
    if (options.keep_mode) {
        struct stat old;
        // Permission bits of a regular file already at the path replace the new mode; a failed
        // stat or chmod keeps options.mode.
        if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    }
    int e = 0;
    // The disk starts on what is written while the rest is still being produced, so that the fsync below
    // waits only for the last of it.
    off_t written = 0, started = 0;
    // After a failed write e sticks and put answers false; each 1 MiB gathered starts writeback,
    // e.g. pieces of 300 KiB start it after the fourth, covering 1200 KiB.
    produce([&](std::string_view piece) {
        if (!e) e = write_all(fd, piece);
        if (e) return false;
        written += off_t(piece.size());
        if (written - started >= kWriteBehind) {
            ::sync_file_range(fd, started, written - started, SYNC_FILE_RANGE_WRITE);
            started = written;
        }
        return true;
    });
    // The content reaches disk before the rename, so the name never points at unwritten data;
    // close may report a late write error, kept only if none came before.
    if (!e && ::fsync(fd) != 0) e = errno;
    if (::close(fd) != 0 && !e) e = errno;
    // The file being replaced is let go of after the rename and off this thread: freeing a large file's
    // blocks (and discarding them, on this kind of disk) would hold the save about as long as its fsync.
    // Not on the shared pool, where outside work (an icon, a link) may stall and keep it open.
    const int replaced = e ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (!e && ::rename(tmp.c_str(), path.c_str()) != 0) e = errno;
    if (replaced >= 0) BlockingPool::housekeeping().submit([replaced] { ::close(replaced); });
    if (e) {
        ::unlink(tmp.c_str());
        return os_error(e);
    }
    // The rename itself reaches the disk with the folder.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return ok_status();
}

size_t remove_leftover_temporaries(const fs::path& path) {
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string of = path.filename().string();
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    const int dfd = ::dirfd(d);
    const auto now = std::chrono::system_clock::now();
    size_t removed = 0;
    while (dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (!is_temporary_name(name, of)) continue;
        // O_NOFOLLOW makes open fail on a link, so links are skipped.
        int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;  // a link among them
        struct stat st, named;
        // A leftover must be regular, unlocked by any writer, at least kLeftoverAge old by
        // modification time, and its name must still be the inode that was locked and checked.
        const bool leftover =
            ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            now - std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) >= kLeftoverAge &&
            // The name still is the file that was checked.
            ::fstatat(dfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino;
        // Closing the descriptor releases the lock taken above.
        if (leftover && ::unlinkat(dfd, name.c_str(), 0) == 0) ++removed;
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

Result<fs::path> move_aside(const fs::path& path, std::string_view tag) {
    // The suffix starts at the current epoch milliseconds and goes up by one for each taken name,
    // for at most 100 tries.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    for (int attempt = 0; attempt < 100; ++attempt, ++ms) {
        fs::path aside = path;
        aside += fmt::format(".{}-{}", tag, ms);
        // A hard link fails when the name is taken, where a rename would replace what is there.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return aside;
        }
        if (errno == EEXIST) continue;
        // Only errors meaning no hard links on this file system fall back to rename; anything else
        // is answered as is.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return err(text::os_error_text(errno));
        // No hard links here: check, then rename.
        struct stat st;
        // Without hard links, a taken name is found with a no-follow stat before rename, which
        // would overwrite it.
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        return err(text::os_error_text(errno));
    }
    return err(text::os_error_text(EEXIST));
}

}  // namespace larkspur::files
