/*
 * Builds the fixed application context: shell settings, package metadata, window icon, permission
 * tables and page scripts, plus the asset store whose script-hash list follows the injected
 * scripts. hash_injected_scripts must run after any change to those sources, which is why
 * build_app_context and seal_injected_scripts both end with it. SemVer parses, prints and orders
 * version texts. The directory helpers resolve data and cache folders from XDG variables, with a
 * home-directory fallback.
 */
#include "config/app_config.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "config/csp.h"
#include "config/global_api.h"

namespace larkspur::config {

namespace {

// A placeholder release location; a real release build sets its own.
constexpr const char* kUpdateEndpoint =
    "https://updates.larkspur.invalid/larkspur-automation/releases/latest/download/latest.json";
// Public half of the release signing key (minisign). The secret half is never in the repository.
constexpr const char* kUpdatePubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODZGM0UzQkUwNEFDREVGClJXVHZ6VXJnT3o1dkNFL1IxRGM4RFdDTEF4"
    "N0wxd1B0c1crTVVBSmpsdUZKS3RwUWd1L3hGcy9XCg==";

// A violet disc with a soft edge: the window icon when the window system asks for one.
std::vector<uint8_t> make_window_icon() {
    std::vector<uint8_t> px(size_t(kIconSize) * kIconSize * 4);
    // For 32 pixels the centre is c = 15.5 and the radius r = 15; alpha is 1 up to distance 14.5
    // and fades linearly to 0 at 15.5, so the edge is about one pixel wide.
    const double c = (kIconSize - 1) / 2.0, r = kIconSize / 2.0 - 1;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            double d = std::hypot(x - c, y - c);
            double a = std::clamp(r - d + 0.5, 0.0, 1.0);
            // Row-major RGBA, four bytes per pixel.
            uint8_t* p = &px[(size_t(y) * kIconSize + x) * 4];
            p[0] = 124, p[1] = 92, p[2] = 224, p[3] = uint8_t(std::lround(a * 255));
        }
    return px;
}

std::optional<std::string> env_path(const char* name) {
    const char* v = std::getenv(name);
    // Empty or relative values count as unset, so the caller falls back.
    if (!v || !*v || v[0] != '/') return std::nullopt;
    return std::string(v);
}

Result<std::filesystem::path> home_dir() {
    if (auto h = env_path("HOME")) return std::filesystem::path(*h);
    // Used only when HOME is unset, empty or relative.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return std::filesystem::path(pw->pw_dir);
    return err("unable to determine the home directory");
}

void hash_injected_scripts(AppContext& ctx) {
    ctx.assets.asset_script_hashes.clear();
    for (const auto& s : ctx.injected_scripts) ctx.assets.asset_script_hashes.push_back(script_hash_source(s.source));
}

}  // namespace

std::string DevUrl::text() const {
    return scheme + "://" + host + ":" + std::to_string(port) + path;
}

std::optional<SemVer> SemVer::parse(std::string_view t) {
    SemVer v;
    // Example: "v1.2.3-rc.1+build7" drops the v and the build part, takes "rc.1" as pre and leaves
    // "1.2.3"; "1.2.3-" fails because its pre is empty.
    if (!t.empty() && (t[0] == 'v' || t[0] == 'V')) t.remove_prefix(1);
    auto plus = t.find('+');
    if (plus != std::string_view::npos) t = t.substr(0, plus);
    auto dash = t.find('-');
    if (dash != std::string_view::npos) {
        v.pre = std::string(t.substr(dash + 1));
        if (v.pre.empty()) return std::nullopt;
        t = t.substr(0, dash);
    }
    uint64_t* parts[3] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        auto dot = t.find('.');
        std::string_view n = i < 2 ? t.substr(0, dot) : t;
        if (i < 2 && dot == std::string_view::npos) return std::nullopt;
        if (n.empty() || n.size() > 18 || (n.size() > 1 && n[0] == '0')) return std::nullopt;
        uint64_t x = 0;
        for (char ch : n) {
            if (ch < '0' || ch > '9') return std::nullopt;
            x = x * 10 + uint64_t(ch - '0');
        }
        *parts[i] = x;
        if (i < 2) t = t.substr(dot + 1);
    }
    return v;
}

std::string SemVer::text() const {
    std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) s += "-" + pre;
    return s;
}

int SemVer::compare(const SemVer& o) const {
    if (major != o.major) return major < o.major ? -1 : 1;
    if (minor != o.minor) return minor < o.minor ? -1 : 1;
    if (patch != o.patch) return patch < o.patch ? -1 : 1;
    if (pre == o.pre) return 0;
    // A release ranks above its pre-releases: 1.0.0 > 1.0.0-rc.1.
    if (pre.empty()) return 1;
    if (o.pre.empty()) return -1;
    // Pre-release texts compare in byte order, so "rc.10" sorts before "rc.2".
    return pre < o.pre ? -1 : 1;
}

AppContext build_app_context(AssetStore assets) {
    AppContext ctx;
    AppShellConfig& c = ctx.config;
    c.product_name = "Larkspur Automation";
    c.version = "0.1.0";
    c.identifier = APP_IDENTIFIER;
    c.windows.push_back(MainWindowConfig{"main", "index.html", "Larkspur Automation", 1380, 880, true, "Transparent"});
    c.csp = kAppCsp;
    c.dev_url = DevUrl{"http", "localhost", 3000, "/"};
    c.frontend_dist = "../dist";
    c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns"};
    c.macos_minimum_system_version = "10.13";
    c.plugins.updater = UpdaterSettings{{kUpdateEndpoint}, kUpdatePubkey};
    c.with_global_api = true;

    ctx.default_window_icon = make_window_icon();
    ctx.package = PackageMetadata{"Larkspur Automation", *SemVer::parse("0.1.0"),
                                  "Larkspur Automation developers <dev@larkspur.invalid>",
                                  "Build, store and run desktop automation workflows", "larkspur-automation"};
    ctx.permissions = build_permission_tables();
    ctx.global_api_scripts = global_api_scripts();
    ctx.injected_scripts = injected_scripts();

    // Moved in before hashing, since the hashes are written into ctx.assets; moving it in
    // afterwards would replace them with whatever the caller's store held.
    ctx.assets = std::move(assets);
    hash_injected_scripts(ctx);
    return ctx;
}

void seal_injected_scripts(AppContext& context, std::string_view seal) {
    const std::string slot = kCallSealSlot;
    for (auto& s : context.injected_scripts)
        for (auto at = s.source.find(slot); at != std::string::npos; at = s.source.find(slot, at + seal.size()))
            s.source.replace(at, slot.size(), seal);
    // Rehashes so that the served policy matches the sealed sources.
    hash_injected_scripts(context);
}

Result<std::filesystem::path> app_data_dir(const std::string& identifier) {
    if (auto x = env_path("XDG_DATA_HOME")) return std::filesystem::path(*x) / identifier;
    // Fails only when no home directory can be found.
    return TRY(home_dir()) / ".local" / "share" / identifier;
}

Result<std::filesystem::path> app_cache_dir(const std::string& identifier) {
    if (auto x = env_path("XDG_CACHE_HOME")) return std::filesystem::path(*x) / identifier;
    return TRY(home_dir()) / ".cache" / identifier;
}

}  // namespace larkspur::config
