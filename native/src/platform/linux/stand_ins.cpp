#include "platform/linux/stand_ins.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace larkspur::platform::linux_desktop {

std::optional<std::string> stand_ins_folder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::nullopt;
    const std::filesystem::path exe(std::string(buf, size_t(n)));
    const std::filesystem::path folder = exe.parent_path().parent_path() / STAND_INS_FOLDER;
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return folder.string();
}

std::string path_with_folder_last(std::optional<std::string_view> path, const std::string& folder) {
    std::string current;
    if (path) {
        current = std::string(*path);
    } else {
        // What the exec functions search when PATH is unset.
        const size_t n = ::confstr(_CS_PATH, nullptr, 0);
        current.resize(n);
        if (n) ::confstr(_CS_PATH, current.data(), n);
        if (!current.empty() && current.back() == '\0') current.pop_back();
    }
    size_t from = 0;
    while (from <= current.size()) {
        size_t to = current.find(':', from);
        if (to == std::string::npos) to = current.size();
        if (current.compare(from, to - from, folder) == 0 && to - from == folder.size()) return current;
        from = to + 1;
    }
    return current.empty() ? folder : current + ":" + folder;
}

void add_stand_ins_to_path() {
    auto folder = stand_ins_folder();
    if (!folder) return;
    const char* path = ::getenv("PATH");
    const std::string next =
        path_with_folder_last(path ? std::optional<std::string_view>(path) : std::nullopt, *folder);
    ::setenv("PATH", next.c_str(), 1);
}

}  // namespace larkspur::platform::linux_desktop
