#include "platform/linux/stand_ins.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace larkspur::platform::linux_desktop {

std::optional<std::string> stand_ins_folder() {
    char buf[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length n; a
    // failure or an empty result gives no folder.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::nullopt;
    const std::filesystem::path exe(std::string(buf, size_t(n)));
    // Two parent steps: /opt/lark/bin/larkspur becomes /opt/lark, then
    // /opt/lark/libexec/larkspur-automation.
    const std::filesystem::path folder = exe.parent_path().parent_path() / kStandInsFolder;
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return folder.string();
}

namespace {

// PATH's entries; an unset PATH stands for what the exec functions search then.
std::vector<std::string> entries_of(std::optional<std::string_view> path) {
    std::string current;
    if (path) {
        current = std::string(*path);
    } else {
        // A null buffer makes confstr return the size it needs, counting the terminating NUL; the
        // second call fills the string, and that NUL is popped below.
        const size_t n = ::confstr(_CS_PATH, nullptr, 0);
        current.resize(n);
        if (n) ::confstr(_CS_PATH, current.data(), n);
        if (!current.empty() && current.back() == '\0') current.pop_back();
    }
    std::vector<std::string> out;
    // An empty PATH yields no entries rather than one empty entry.
    if (current.empty()) return out;
    size_t from = 0;
    for (;;) {
        const size_t to = current.find(':', from);
        // Empty entries are kept: "a::b" splits into "a", "", "b", and a trailing colon gives a
        // final empty entry.
        out.push_back(current.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (to == std::string::npos) return out;
        from = to + 1;
    }
}

std::string joined(const std::vector<std::string>& entries) {
    std::string out;
    for (size_t i = 0; i < entries.size(); ++i) out += (i ? ":" : "") + entries[i];
    return out;
}

bool is_system_folder(std::string entry) {
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    for (const char* f : {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"})
        if (entry == f) return true;
    return false;
}

}  // namespace

std::string path_with_folder_last(std::optional<std::string_view> path, const std::string& folder) {
    std::vector<std::string> entries = entries_of(path);
    if (std::find(entries.begin(), entries.end(), folder) == entries.end()) entries.push_back(folder);
    return joined(entries);
}

std::string path_with_folder_before_system(std::optional<std::string_view> path, const std::string& folder) {
    std::vector<std::string> entries = entries_of(path);
    if (std::find(entries.begin(), entries.end(), folder) != entries.end()) return joined(entries);
    // find_if gives end() when no system folder is present, so the insert appends. Example:
    // "/home/u/bin:/usr/bin:/bin" with folder F becomes "/home/u/bin:F:/usr/bin:/bin".
    entries.insert(std::find_if(entries.begin(), entries.end(), is_system_folder), folder);
    return joined(entries);
}

void add_stand_ins_to_path() {
    auto folder = stand_ins_folder();
    if (!folder) return;
    const char* path = ::getenv("PATH");
    // The second call gets this result as a real string, so an unset PATH has already been
    // expanded to the system default before the "first" folder is placed.
    std::string next = path_with_folder_last(path ? std::optional<std::string_view>(path) : std::nullopt, *folder);
    next = path_with_folder_before_system(next, *folder + "/" + kFirstStandInsFolder);
    ::setenv("PATH", next.c_str(), 1);
}

}  // namespace larkspur::platform::linux_desktop
