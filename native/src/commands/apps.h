#pragma once
// The app picker's two commands. Their parts, in apps/: the installed-application list (installed), the
// labels it is grouped by (categories), the icons and their cache (icons), and how a bundle's path is read
// (bundle_names).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/answer.h"
#include "platform/app.h"
#include "platform/desktop_apps.h"
#include "support/result.h"

namespace larkspur {

Result<JsonText> list_installed_apps(platform::App& app);
// Runs on a worker thread: the icon as a PNG data URL, or none. A path that is not absolute is refused.
Result<std::optional<std::string>> get_app_icon(const std::string& path);

// The parts of the two commands, for tests.
struct InstalledApp {
    std::string name;
    std::string path;
    std::string category;
};
std::vector<std::filesystem::path> default_app_roots();
// Bundles found in the roots, first of a name wins, ordered by the lower-cased name.
std::vector<InstalledApp> installed_apps_in(const std::vector<std::filesystem::path>& roots);
std::string installed_apps_json(const std::vector<InstalledApp>& apps);
std::string categorize_app(std::string_view name, std::string_view path);
// A desktop entry's category: the name's, else that of the entry's own categories.
std::string categorize_desktop_app(std::string_view name, std::string_view path,
                                   const std::vector<std::string>& categories);
// The bundles with the desktop's applications after them: a name already listed is not listed again.
std::vector<InstalledApp> with_desktop_apps(std::vector<InstalledApp> bundles,
                                            const std::vector<platform::DesktopApp>& entries);
// The per-user icon cache folder (not created here); none when there is no home to put it in.
std::optional<std::filesystem::path> icon_cache_dir();
std::optional<std::string> extract_app_icon(const std::string& path);

}  // namespace larkspur
