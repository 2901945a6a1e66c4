/*
 * Locates the Google files in the application data folder and reads one as a JSON object; field
 * then finds one key in that object and reports whether it appears more than once.
 */
#include "commands/google/data_files.h"

#include <variant>

#include "support/files.h"
#include "text/utf8.h"

namespace larkspur::google {

namespace fs = std::filesystem;

Result<fs::path> google_data_file_path(platform::App& app, std::string_view file_name) {
    auto dir = app.app_data_dir();
    if (!dir.ok()) return err("app_data_dir: " + dir.error());
    // The folder and its parents are created before the path is returned, so a caller can write to
    // it at once; a failure is passed on through TRY.
    TRY(files::create_dirs(*dir, 0777));
    return *dir / std::string(file_name);
}

std::optional<json::Value> read_json_object(const fs::path& path, struct stat* st) {
    auto text = files::read_regular_file(path, files::Links::Follow, st);
    // A missing, unreadable or non-UTF-8 file and non-JSON text all yield nullopt alike. Symbolic
    // links are followed.
    if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
    auto parsed = json::parse(*text);
    auto* v = std::get_if<json::Value>(&parsed);
    if (!v || !v->is_object()) return std::nullopt;
    return std::move(*v);
}

// Scans every member instead of stopping at the first, so a second hit sets duplicate; value then
// points at the last one.
Field field(const json::Value& obj, std::string_view key) {
    Field f;
    for (const auto& m : obj.as_object()) {
        if (m.first != key) continue;
        if (f.value) f.duplicate = true;
        f.value = &m.second;
    }
    return f;
}

}  // namespace larkspur::google
