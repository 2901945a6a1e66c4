#pragma once
// The application context: everything the shell needs before it opens a window, fixed at build time.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/asset_store.h"
#include "config/permissions.h"
#include "support/result.h"

namespace larkspur::config {

// The policy as the product defines it; the shell serves it with the injected scripts' hashes added.
inline constexpr const char* kAppCsp =
    "default-src 'self'; img-src 'self' data: https:; style-src 'self' 'unsafe-inline' https:; "
    "script-src 'self' 'unsafe-inline' 'unsafe-eval' https:; connect-src 'self' ws: wss: https:;";

inline constexpr const char* APP_IDENTIFIER = "com.larkspur.automation";

// The pages of the application itself.
inline constexpr const char* kAppScheme = "larkspur";
inline constexpr const char* kAppOrigin = "larkspur://localhost";

struct MainWindowConfig {
    std::string label;
    std::string url;
    std::string title;
    int width = 0;   // inner, logical pixels
    int height = 0;
    bool hidden_title = false;
    std::string title_bar_style;
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // exactly one https URL of the update manifest
    std::string pubkey;                  // Base64 of a minisign public-key file (comment line + key line)
    bool loopback_http = false;          // plain http to 127.0.0.1/localhost too; set only by the test override
};

struct DevUrl {
    std::string scheme;
    std::string host;
    int port = 0;
    std::string path;
    std::string text() const;  // "http://localhost:3000/"
};

struct PluginSettings {
    UpdaterSettings updater;
};

struct AppShellConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<MainWindowConfig> windows;
    std::string csp;
    DevUrl dev_url;
    std::string frontend_dist;
    std::vector<std::string> bundle_icons;
    std::string macos_minimum_system_version;
    PluginSettings plugins;
    bool with_global_api = true;  // the shell's API is also a global object of every page
};

struct SemVer {
    uint64_t major = 0, minor = 0, patch = 0;
    std::string pre;  // without the '-'; empty for a release
    static std::optional<SemVer> parse(std::string_view text);
    std::string text() const;
    // Pre-releases sort before their release; pre-release identifiers compare as whole texts.
    int compare(const SemVer& other) const;
};

struct PackageMetadata {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

// One page script the shell injects into the main frame of its own pages.
struct InjectedScript {
    std::string name;
    std::string source;
};

struct AppContext {
    AppShellConfig config;
    AssetStore assets;
    std::vector<uint8_t> default_window_icon;  // 32 x 32 RGBA
    PackageMetadata package;
    PermissionTables permissions;
    std::vector<InjectedScript> global_api_scripts;  // core, global-shortcut, process, shell, updater
    std::vector<InjectedScript> injected_scripts;    // what the shell injects, in order (the hashes follow these)
};

constexpr int kIconSize = 32;

AppContext build_app_context(AssetStore assets);

// Writes the shell's seal into the injected scripts (the transport's kCallSealSlot) and hashes them anew,
// so the policy served with a page names the scripts as they are injected.
void seal_injected_scripts(AppContext& context, std::string_view seal);

// `$XDG_DATA_HOME/<identifier>` (an absolute XDG_DATA_HOME only), else `$HOME/.local/share/<identifier>`.
Result<std::filesystem::path> app_data_dir(const std::string& identifier);
// `$XDG_CACHE_HOME/<identifier>`, else `$HOME/.cache/<identifier>`.
Result<std::filesystem::path> app_cache_dir(const std::string& identifier);

}  // namespace larkspur::config
