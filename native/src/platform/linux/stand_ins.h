#pragma once
// The Linux build's own programs for the ones the core runs by name and Linux lacks (osascript,
// screencapture). They live in <folder of the binary>/../libexec/larkspur-automation, and that folder
// goes at the end of PATH, so a program of the same name earlier on PATH still wins. `open` is there on
// Linux but speaks none of the forms the core uses: its stand-in sits in the folder "first" inside, which
// goes before the system's folders on PATH (and after any folder a user or a test put ahead of them).
#include <optional>
#include <string>
#include <string_view>

namespace larkspur::platform::linux_desktop {

inline constexpr const char* kStandInsFolder = "libexec/larkspur-automation";
inline constexpr const char* kFirstStandInsFolder = "first";

// The folder beside the running binary, when it exists.
std::optional<std::string> stand_ins_folder();

// PATH with the folder appended (once); an unset PATH stands for the system's default search path.
std::string path_with_folder_last(std::optional<std::string_view> path, const std::string& folder);

// PATH with the folder put before the first of the system's folders (/usr/local/sbin, /usr/local/bin,
// /usr/sbin, /usr/bin, /sbin, /bin), or last when it holds none; unchanged when the folder is on it.
std::string path_with_folder_before_system(std::optional<std::string_view> path, const std::string& folder);

// Both folders onto this process's PATH. Call before any thread starts.
void add_stand_ins_to_path();

}  // namespace larkspur::platform::linux_desktop
