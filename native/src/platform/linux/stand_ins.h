#pragma once
// The Linux build's own programs for the ones the core runs by name and Linux lacks (osascript,
// screencapture). They live in <folder of the binary>/../libexec/larkspur-automation, and that folder
// goes at the end of PATH, so a program of the same name earlier on PATH still wins.
#include <optional>
#include <string>
#include <string_view>

namespace larkspur::platform::linux_desktop {

inline constexpr const char* STAND_INS_FOLDER = "libexec/larkspur-automation";

// The folder beside the running binary, when it exists.
std::optional<std::string> stand_ins_folder();

// PATH with the folder appended (once); an unset PATH stands for the system's default search path.
std::string path_with_folder_last(std::optional<std::string_view> path, const std::string& folder);

// Appends the folder to this process's PATH. Call before any thread starts.
void add_stand_ins_to_path();

}  // namespace larkspur::platform::linux_desktop
