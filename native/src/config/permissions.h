#pragma once
// Which of the shell's own commands ("plugin:<module>|<command>") a page may call.
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace larkspur::config {

// "allow-<command>" or "deny-<command>" ("_" written "-"), naming that one command.
struct Permission {
    std::string name;
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

struct PermissionManifest {
    std::string name;                      // "core", "core:window", "shell", ...
    std::vector<std::string> commands;     // every command of the module
    std::vector<Permission> permissions;   // allow-/deny- per command
    std::vector<std::string> default_set;  // permission names (or other manifests' sets, for "core")
};

struct AllowlistEntry {
    std::string key;                       // "plugin:window|inner_size"
    bool local_only = true;                // granted to the application's own pages only
    std::string window_pattern = "main";   // glob over the window label
};

struct PermissionTables {
    std::vector<PermissionManifest> manifests;
    std::vector<AllowlistEntry> allowlist;  // sorted by key
};

// The fourteen manifests, built from the module command lists.
std::vector<PermissionManifest> permission_manifests();

// The 99 granted commands as written in the configuration, sorted by key.
const std::vector<std::string>& command_allowlist_keys();

// Resolves the main window's capability (core default, shell open, process and updater defaults) against the
// manifests: the sorted list of keys it grants.
std::vector<std::string> resolve_capability(const std::vector<PermissionManifest>& manifests);

PermissionTables build_permission_tables();

// "*" any run of characters, "?" one character.
bool glob_match(std::string_view pattern, std::string_view text);

// Refuses a shell command that is not granted to this page and window.
Status check_shell_command(const PermissionTables& tables, std::string_view key, bool local_page,
                           std::string_view window_label);

}  // namespace larkspur::config
