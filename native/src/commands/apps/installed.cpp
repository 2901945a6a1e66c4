// list_installed_apps: the bundles of the application folders (one level down at most), then the
// desktop's own applications, one per name.
#include <cstdlib>
#include <map>
#include <system_error>

#include "commands/apps.h"
#include "commands/apps/bundle_names.h"
#include "json/json.h"
#include "platform/backend.h"
#include "platform/desktop_apps.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur {
namespace fs = std::filesystem;
using apps::has_app_extension;
using apps::stem_of;

namespace {

void collect(const fs::path& entry, std::vector<fs::path>& out) {
    if (has_app_extension(entry.filename().native())) out.push_back(entry);
}

}  // namespace

std::vector<InstalledApp> with_desktop_apps(std::vector<InstalledApp> bundles,
                                            const std::vector<platform::DesktopApp>& entries) {
    std::map<std::string, InstalledApp> by_key;
    for (auto& b : bundles) {
        std::string key = text::to_lower(b.name);
        by_key.emplace(std::move(key), std::move(b));
    }
    for (const auto& e : entries) {
        if (!text::is_valid_utf8(e.name)) continue;
        std::string path = text::from_utf8_lossy(e.path);
        std::string category = categorize_desktop_app(e.name, path, e.categories);
        by_key.emplace(text::to_lower(e.name), InstalledApp{e.name, std::move(path), std::move(category)});
    }
    std::vector<InstalledApp> out;
    for (auto& [key, app] : by_key) out.push_back(std::move(app));
    return out;
}

std::vector<fs::path> default_app_roots() {
    const char* home = std::getenv("HOME");
    std::string h = home && text::is_valid_utf8(home) ? home : "";
    return {"/Applications", "/System/Applications", h + "/Applications"};
}

std::vector<InstalledApp> installed_apps_in(const std::vector<fs::path>& roots) {
    std::vector<fs::path> candidates;
    for (const auto& root : roots) {
        std::error_code ec;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& entry = it->path();
            if (has_app_extension(entry.filename().native())) {
                candidates.push_back(entry);
                continue;
            }
            std::error_code dir_ec;
            if (!it->is_directory(dir_ec)) continue;
            std::error_code sub_ec;
            for (fs::directory_iterator sub(entry, sub_ec); !sub_ec && sub != end; sub.increment(sub_ec))
                collect(sub->path(), candidates);
        }
    }
    std::map<std::string, InstalledApp> by_key;  // byte order of the keys
    for (const auto& c : candidates) {
        std::string stem = stem_of(c.filename().native());
        if (!text::is_valid_utf8(stem)) continue;
        std::string key = text::to_lower(stem);
        if (by_key.count(key)) continue;
        std::string path = text::from_utf8_lossy(c.native());
        std::string category = categorize_app(stem, path);
        by_key.emplace(std::move(key), InstalledApp{std::move(stem), std::move(path), std::move(category)});
    }
    std::vector<InstalledApp> out;
    for (auto& [key, app] : by_key) out.push_back(std::move(app));
    return out;
}

std::string installed_apps_json(const std::vector<InstalledApp>& apps) {
    json::Value list = json::Value::array();
    for (const auto& a : apps)
        list.push(json::Value::object().set("name", a.name).set("path", a.path).set("category", a.category));
    return json::write_compact(list);
}

Result<JsonText> list_installed_apps(platform::App&) {
    std::vector<InstalledApp> apps = installed_apps_in(default_app_roots());
    if (platform::Backend<platform::DesktopApps>::installed())
        apps = with_desktop_apps(std::move(apps), platform::Backend<platform::DesktopApps>::get()->list());
    return JsonText{installed_apps_json(apps)};
}

}  // namespace larkspur
