#pragma once
// File operations that never leave half a file behind and never follow a link where told not to. The
// workflow store writes through these, and so will the recordings and the sign-in files.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace larkspur::files {

// Whether the last component of a path may be a symbolic link.
enum class Links { Follow, Refuse };

// Creates the folder and its missing parents with `mode` (before the umask). An existing folder is
// fine; anything else at the path is an error. With Links::Refuse the folder itself must not be a
// symbolic link. Errors are the operating system's texts.
Status create_dirs(const std::filesystem::path& dir, mode_t mode, Links links = Links::Follow);
// 0700, and never a symbolic link in the folder's place. The folder must be ours; one already there is
// made 0700 again.
Status create_private_dirs(const std::filesystem::path& dir);

// The whole content of a regular file. It is opened without blocking and checked after opening, so a
// FIFO or a device at the path fails at once ("<name> is not a regular file (a FIFO)"); a folder gives
// the operating system's "Is a directory". `st`, when given, receives the opened file's metadata. A file
// longer than max_bytes is not read: "<name> is larger than 64 MiB".
Result<std::string> read_regular_file(const std::filesystem::path& path, Links links = Links::Follow,
                                      struct stat* st = nullptr, std::optional<size_t> max_bytes = std::nullopt);

struct WriteOptions {
    mode_t mode = 0600;      // of the new file, before the umask
    bool keep_mode = false;  // the permission bits of a regular file already at the path carry over
};

// Replaces the file's content in one step: a temporary file of a fresh name beside it (created
// exclusively, never through a link), written, flushed to disk and renamed over the path. On any
// failure the temporary file is removed and whatever was at the path is left as it was.
Status write_atomically(const std::filesystem::path& path, std::string_view bytes, WriteOptions options = {});
// The same with the bytes handed over in pieces: `produce` calls `put` with each piece in order (and stops
// once put answers false, after a failed write), so that a large text never has to be held whole.
using PutBytes = std::function<bool(std::string_view)>;
Status write_atomically_from(const std::filesystem::path& path, const std::function<void(const PutBytes& put)>& produce,
                             WriteOptions options = {});
// Removes what write_atomically left of its temporary files for `path` when a crash cut it short: names
// of its own pattern ("<name>.tmp-" and six letters or digits) only, regular files only, never through a
// link, and none a writer still holds (it locks its file while it writes) or changed in the last seconds.
// Answers how many were removed.
size_t remove_leftover_temporaries(const std::filesystem::path& path);
// 0600.
inline Status write_private_file(const std::filesystem::path& path, std::string_view bytes) {
    return write_atomically(path, bytes);
}

// Removes the folder `below` (relative to `base`) with everything inside it, following no link below
// `base`: each folder is opened without following a link and emptied relative to it, and a link inside is
// removed itself, never what it points to. A link in the place of a folder on the way fails ("<name> is a
// symbolic link; nothing was removed through it"); one in the place of `below` itself is removed alone.
// Nothing there: nothing to do. Anything else than a folder at `below`: "Not a directory".
Status remove_folder_below(const std::filesystem::path& base, const std::filesystem::path& below);

// Renames the file to "<name>.<tag>-<milliseconds since the epoch>" beside it, never over an existing
// file; answers the new path.
Result<std::filesystem::path> move_aside(const std::filesystem::path& path, std::string_view tag);

}  // namespace larkspur::files
