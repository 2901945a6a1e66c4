#pragma once
// The Google files in the application data folder, and reading one as a JSON object.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "json/json.h"
#include "platform/app.h"
#include "support/result.h"

namespace larkspur::google {

// The data folder (created with its parents) joined with the file name.
Result<std::filesystem::path> google_data_file_path(platform::App& app, std::string_view file_name);

// The object of a file that reads as valid UTF-8 JSON, or none; `st` receives the metadata of the file read.
std::optional<json::Value> read_json_object(const std::filesystem::path& path, struct stat* st = nullptr);

// The one member named key: absent, or a duplicate (which makes the file invalid).
struct Field {
    const json::Value* value = nullptr;
    bool duplicate = false;
};
Field field(const json::Value& obj, std::string_view key);

}  // namespace larkspur::google
