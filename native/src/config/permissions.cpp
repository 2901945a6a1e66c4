/*
 * Describes which shell commands a page may call, in two forms. Per-module manifests give each
 * command an allow- and a deny- permission plus a default set, and resolve_capability walks those
 * defaults from four roots into "plugin:<module>|<command>" keys. A second, flat table yields the
 * same 99 keys sorted, which build_permission_tables turns into allowlist entries that
 * check_shell_command binary-searches on every call. The flat rows repeat the granted lists of
 * exactly the modules the roots reach, so the two forms agree only while both are edited together.
 */
#include "config/permissions.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace larkspur::config {

namespace {

// One module: each entry of commands yields an allow- and a deny- permission, and granted, a
// subset of commands, becomes the default set.
struct ModuleSpec {
    const char* manifest;
    std::vector<std::string> commands;  // every command of the module
    std::vector<std::string> granted;   // what its default set allows
};

const std::vector<ModuleSpec>& modules() {
    // Built once on first call. The granted lists decide the defaults: global-shortcut grants
    // nothing, shell grants only open, and core:app, core:webview and core:window grant only part
    // of their commands.
    static const std::vector<ModuleSpec> m = {
        {"core:app",
         {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers", "identifier",
          "name", "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
          "set_dock_visibility", "shell_version", "supports_multiple_windows", "version"},
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version",
          "supports_multiple_windows", "version"}},
        {"core:event", {"emit", "emit_to", "listen", "unlisten"}, {"emit", "emit_to", "listen", "unlisten"}},
        {"core:image",
         {"from_bytes", "from_path", "new", "rgba", "size"},
         {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"core:menu",
         {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
          "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
          "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
          "set_text", "text"},
         {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
          "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
          "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
          "set_text", "text"}},
        {"core:path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
        {"core:resources", {"close"}, {"close"}},
        {"core:tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
          "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
          "set_visible"},
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
          "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
          "set_visible"}},
        {"core:webview",
         {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
          "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
          "set_webview_background_color", "set_webview_focus", "set_webview_position", "set_webview_size",
          "set_webview_zoom", "webview_close", "webview_hide", "webview_position", "webview_show",
          "webview_size"},
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"core:window",
         {"activity_name", "available_monitors", "center", "close", "create", "current_monitor",
          "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
          "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
          "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
          "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point", "outer_position",
          "outer_size", "primary_monitor", "request_user_attention", "scale_factor", "scene_identifier",
          "set_always_on_top", "set_decorations", "set_focus", "set_fullscreen", "set_icon", "set_max_size",
          "set_min_size", "set_position", "set_resizable", "set_size", "set_title", "show", "start_dragging",
          "theme", "title", "toggle_maximize", "unmaximize", "unminimize"},
         {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
          "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
          "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
          "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
          "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
        {"global-shortcut", {"is_registered", "register", "register_all", "unregister", "unregister_all"}, {}},
        {"process", {"exit", "restart"}, {"exit", "restart"}},
        {"shell", {"execute", "kill", "open", "spawn", "stdin_write"}, {"open"}},
        {"updater", {"check", "download", "download_and_install", "install"},
         {"check", "download", "download_and_install", "install"}},
    };
    return m;
}

// Takes a copy to rewrite: "inner_size" becomes "inner-size", giving the permission name
// "allow-inner-size".
std::string permission_suffix(std::string command) {
    std::replace(command.begin(), command.end(), '_', '-');
    return command;
}

// "core:window" -> "window"
std::string module_of(const std::string& manifest) {
    // A name without a colon, such as "shell", is its own module.
    auto colon = manifest.find(':');
    return colon == std::string::npos ? manifest : manifest.substr(colon + 1);
}

}  // namespace

std::vector<PermissionManifest> permission_manifests() {
    std::vector<PermissionManifest> out;
    // The umbrella "core" manifest has no commands or permissions; its default set holds full ids
    // such as "core:path:default", which grant follows into each core manifest.
    PermissionManifest core{"core", {}, {}, {}};
    for (const char* m : {"core:path", "core:event", "core:window", "core:webview", "core:app", "core:image",
                          "core:resources", "core:menu", "core:tray"})
        core.default_set.push_back(std::string(m) + ":default");
    out.push_back(std::move(core));
    for (const auto& module : modules()) {
        PermissionManifest m{module.manifest, module.commands, {}, {}};
        // Every command gets both permissions, so a module has twice as many permissions as
        // commands.
        for (const auto& c : module.commands) {
            m.permissions.push_back({"allow-" + permission_suffix(c), {c}, {}});
            m.permissions.push_back({"deny-" + permission_suffix(c), {}, {c}});
        }
        // Default sets only ever name allow- permissions, so resolving a default never denies
        // anything.
        for (const auto& c : module.granted) m.default_set.push_back("allow-" + permission_suffix(c));
        out.push_back(std::move(m));
    }
    return out;
}

const std::vector<std::string>& command_allowlist_keys() {
    // Rows are keyed by the bare module name, matching module_of, so "window" plus "inner_size"
    // gives "plugin:window|inner_size".
    static const std::vector<std::string> keys = [] {
        const std::vector<std::pair<const char*, std::vector<const char*>>> rows = {
            {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version",
                     "supports_multiple_windows", "version"}},
            {"event", {"emit", "emit_to", "listen", "unlisten"}},
            {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
            {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
                      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
                      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                      "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
            {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                      "resolve_directory"}},
            {"process", {"exit", "restart"}},
            {"resources", {"close"}},
            {"shell", {"open"}},
            {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
                      "set_title", "set_tooltip", "set_visible"}},
            {"updater", {"check", "download", "download_and_install", "install"}},
            {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
            {"window", {"activity_name", "available_monitors", "current_monitor", "cursor_position",
                        "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                        "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
                        "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
                        "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
                        "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
        };
        std::vector<std::string> k;
        for (const auto& [module, commands] : rows)
            for (const char* c : commands) k.push_back("plugin:" + std::string(module) + "|" + c);
        // Sorting over the full key is what lets check_shell_command use lower_bound; nothing
        // relies on the rows' own order.
        std::sort(k.begin(), k.end());
        return k;
    }();
    return keys;
}

std::vector<std::string> resolve_capability(const std::vector<PermissionManifest>& manifests) {
    // Holds pointers into the caller's vector; when a name repeats, the last manifest with that
    // name wins.
    std::map<std::string, const PermissionManifest*> by_name;
    for (const auto& m : manifests) by_name[m.name] = &m;
    std::set<std::string> allowed, denied;

    // "<manifest>:<permission>" or "<manifest>:default"; the manifest part is the longest known prefix.
    std::function<void(const std::string&, int)> grant = [&](const std::string& id, int depth) {
        // The depth cap ends chains or cycles of default sets after eight steps instead of
        // recursing without end.
        if (depth > 8) return;
        // Splits at the last colon: "core:window:default" gives manifest "core:window" and
        // permission "default", and "shell:allow-open" gives "shell" and "allow-open". An unknown
        // manifest grants nothing and raises no error.
        auto colon = id.rfind(':');
        if (colon == std::string::npos) return;
        std::string manifest = id.substr(0, colon), perm = id.substr(colon + 1);
        auto it = by_name.find(manifest);
        if (it == by_name.end()) return;
        const PermissionManifest& m = *it->second;
        if (perm == "default") {
            for (const auto& p : m.default_set) {
                // Entries containing a colon are full ids, such as core's "core:path:default".
                // Others are relative to this manifest, so "allow-exit" in process becomes
                // "process:allow-exit".
                if (p.find(':') != std::string::npos) grant(p, depth + 1);
                else grant(manifest + ":" + p, depth + 1);
            }
            return;
        }
        // A name that matches no permission grants nothing; each match adds its allow and deny
        // commands as keys.
        for (const auto& p : m.permissions) {
            if (p.name != perm) continue;
            // The key uses the bare module name: manifest "core:window" with "inner_size" gives
            // "plugin:window|inner_size".
            for (const auto& c : p.allow) allowed.insert("plugin:" + module_of(m.name) + "|" + c);
            for (const auto& c : p.deny) denied.insert("plugin:" + module_of(m.name) + "|" + c);
        }
    };
    // Four roots are resolved. For example, "process:default" expands to allow-exit and
    // allow-restart, giving "plugin:process|exit" and "plugin:process|restart".
    for (const char* id : {"core:default", "shell:allow-open", "process:default", "updater:default"}) grant(id, 0);
    std::vector<std::string> out;
    // A key that is both allowed and denied is dropped, so deny wins over allow.
    for (const auto& k : allowed)
        if (!denied.count(k)) out.push_back(k);
    return out;  // std::set keeps them sorted
}

PermissionTables build_permission_tables() {
    PermissionTables t;
    t.manifests = permission_manifests();
    // Every entry is local-only and limited to the window labelled "main"; the keys arrive already
    // sorted, which is the order the allowlist requires.
    for (const auto& k : command_allowlist_keys()) t.allowlist.push_back(AllowlistEntry{k, true, "main"});
    return t;
}

bool glob_match(std::string_view p, std::string_view s) {
    // star is the pattern position of the last '*' seen, and mark is the text position where that
    // star's match currently ends. On a mismatch, the star swallows one more character and
    // matching resumes just after it.
    size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
    while (si < s.size()) {
        // Example, "m*n" against "main": 'm' matches, and '*' records star=1, mark=1. Then 'n'
        // fails on 'a' and on 'i' before it matches the final 'n', leaving pi at 3, the pattern's
        // end.
        if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
            ++pi, ++si;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            si = ++mark;
        } else {
            // With no star to fall back on, the literal mismatch is final.
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // Trailing stars have been skipped just above, so success means the whole pattern is used up;
    // an empty pattern matches only empty text.
    return pi == p.size();
}

Status check_shell_command(const PermissionTables& tables, std::string_view key, bool local_page,
                           std::string_view window_label) {
    // Binary search needs the allowlist sorted by key; lower_bound finds only a candidate, so the
    // exact key is compared next.
    auto it = std::lower_bound(tables.allowlist.begin(), tables.allowlist.end(), key,
                               [](const AllowlistEntry& e, std::string_view k) { return e.key < k; });
    // The checks run in this order, and the first failure decides the message: unknown key, then
    // page origin, then window.
    if (it == tables.allowlist.end() || it->key != key)
        return err(std::string(key) + " not allowed: the command is not in the application's allowlist");
    if (it->local_only && !local_page)
        return err(std::string(key) + " not allowed: only the application's own pages may call it");
    // With the pattern "main", a window labelled "main" passes and "main2" fails, since the whole
    // label must match.
    if (!glob_match(it->window_pattern, window_label))
        return err(std::string(key) + " not allowed in window " + std::string(window_label));
    return ok_status();
}

}  // namespace larkspur::config
