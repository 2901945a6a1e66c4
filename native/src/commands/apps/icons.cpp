// get_app_icon: a bundle's icon as a PNG data URL, from the per-user cache, else from a Quick Look
// thumbnail, else (where there is no Quick Look) from the icon a desktop entry names. The cache is a
// private folder, never followed through a link, each file replaced whole.
#include <sys/stat.h>

#include <exception>

#include "commands/apps.h"
#include "commands/apps/bundle_names.h"
#include "config/app_config.h"
#include "platform/backend.h"
#include "platform/desktop_apps.h"
#include "platform/process.h"
#include "support/crypto.h"
#include "support/files.h"
#include "text/utf8.h"

namespace larkspur {
namespace fs = std::filesystem;

namespace {

// A thumbnail is a few kilobytes; a cache file far past that is not read.
constexpr size_t kCachedIconLimit = size_t(16) << 20;

std::optional<std::string> read_cached(const fs::path& dir, const std::string& name) {
    auto bytes = files::read_regular_file(dir / name, files::Links::Refuse, nullptr, kCachedIconLimit);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// Replaces the cache file by a new one (a rename: whatever sat under the name is not written through).
void write_cached(const fs::path& dir, const std::string& name, const std::string& bytes) {
    (void)files::write_atomically(dir / name, bytes);
}

std::string data_url(const std::string& png) { return "data:image/png;base64," + crypto::base64_encode(png); }

}  // namespace

std::optional<fs::path> icon_cache_dir() {
    auto base = config::app_cache_dir(config::APP_IDENTIFIER);
    if (!base.ok()) return std::nullopt;
    return *base / "icons";
}

std::optional<std::string> extract_app_icon(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;

    const auto dir = icon_cache_dir();
    if (!dir || !files::create_private_dirs(*dir).ok()) return std::nullopt;

    const auto file_name = apps::file_name_of(path);
    std::string stem = file_name ? apps::stem_of(*file_name) : "";
    if (!file_name || !text::is_valid_utf8(stem)) stem = "app";
    const std::string cache_name = stem + ".png";
    if (auto cached = read_cached(*dir, cache_name)) return data_url(*cached);

    auto run = platform::run_process({"qlmanage", "-t", "-s", "48", "-o", dir->string(), path});
    if (!run.ok() && platform::Backend<platform::DesktopApps>::installed()) {
        // No Quick Look here: the icon the desktop entry names, through the icon theme.
        auto png = platform::Backend<platform::DesktopApps>::get()->icon_png(path, 48);
        if (!png) return std::nullopt;
        write_cached(*dir, cache_name, *png);
        return data_url(*png);
    }
    if (!run.ok() || !run->success()) return std::nullopt;

    const std::string candidates[] = {
        stem + ".png",
        stem + ".app.png",
        (file_name ? text::from_utf8_lossy(*file_name) : std::string()) + ".png",
    };
    for (const auto& name : candidates) {
        auto bytes = read_cached(*dir, name);
        if (!bytes) continue;
        if (name != cache_name) write_cached(*dir, cache_name, *bytes);
        return data_url(*bytes);
    }
    return std::nullopt;
}

Result<std::optional<std::string>> get_app_icon(const std::string& path) {
    // The path becomes qlmanage's last argument: one that is not absolute could pass for an option.
    if (path.empty() || path[0] != '/') return err("The application path must be absolute: " + path);
    // The job's own failure is answered here, so the page sees what broke rather than a generic text.
    try {
        return extract_app_icon(path);
    } catch (const std::exception& e) {
        return err(std::string("icon worker join error: ") + e.what());
    } catch (...) {
        return err("icon worker join error: task failed");
    }
}

}  // namespace larkspur
