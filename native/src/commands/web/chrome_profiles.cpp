// Chrome's user profiles, read from its "Local State" file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/web.h"
#include "json/json.h"
#include "support/files.h"
#include "text/os_error.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur {

namespace {

// Chrome's "Local State" is a few hundred kilobytes; a file far past that is not read.
constexpr size_t kLocalStateLimit = size_t(16) << 20;

// The quoted form of a raw environment value: escapes for quotes, backslashes and controls, \xNN for
// bytes that are not UTF-8.
std::string debug_quoted(std::string_view raw) {
    std::string out = "\"";
    size_t i = 0;
    while (i < raw.size()) {
        const size_t start = i;
        const char32_t cp = text::next_code_point(raw, i);
        const bool literal_replacement = raw.substr(start, i - start) == "\xEF\xBF\xBD";
        if (cp == 0xFFFD && !literal_replacement) {
            for (size_t k = start; k < i; ++k) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(raw[k]));
                out += hex;
            }
        } else if (cp == '"') out += "\\\"";
        else if (cp == '\\') out += "\\\\";
        else if (cp == '\n') out += "\\n";
        else if (cp == '\r') out += "\\r";
        else if (cp == '\t') out += "\\t";
        else if (cp == 0) out += "\\0";
        else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(cp));
            out += hex;
        } else out += raw.substr(start, i - start);
    }
    return out + "\"";
}

Result<JsonText> profiles_from_local_state(const std::string& text) {
    auto parsed = json::parse(text);
    if (auto* e = std::get_if<json::Error>(&parsed)) return err("Local State 파싱 실패: " + e->with_position());
    const json::Value& doc = std::get<json::Value>(parsed);

    // Members by name in byte order; of a repeated name the last one counts.
    std::map<std::string, const json::Value*> members;
    const json::Value* profile = doc.find("profile");
    const json::Value* cache = profile ? profile->find("info_cache") : nullptr;
    if (cache && cache->is_object())
        for (const auto& m : cache->as_object()) members[m.first] = &m.second;

    struct Entry {
        std::string directory, name, key;
    };
    std::vector<Entry> list;
    for (const auto& [directory, value] : members) {
        const json::Value* name = value->find("name");
        std::string shown = name && name->is_string() ? name->as_string() : directory;
        std::string key = text::to_lower(shown);
        list.push_back({directory, std::move(shown), std::move(key)});
    }
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    if (list.empty()) list.push_back({"Default", "Default", ""});

    json::Value answer = json::Value::array();
    for (auto& e : list) {
        json::Value item = json::Value::object();
        item.set("directory", e.directory).set("name", e.name);
        answer.push(std::move(item));
    }
    return JsonText{json::write_compact(answer)};
}

}  // namespace

Result<JsonText> list_chrome_profiles(platform::App&) {
    const char* home = std::getenv("HOME");
    if (!home) return err("environment variable not found");
    if (!text::is_valid_utf8(home)) return err("environment variable was not valid unicode: " + debug_quoted(home));
    // Chrome's macOS file, then Chrome's and Chromium's on Linux (in the configuration folder, as the
    // browsers themselves place it).
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string config_dir =
        config && config[0] == '/' ? std::string(config) : std::string(home) + "/.config";
    const std::string candidates[] = {
        std::string(home) + "/Library/Application Support/Google/Chrome/Local State",
        config_dir + "/google-chrome/Local State",
        config_dir + "/chromium/Local State",
    };
    // Of files that all fail, the one that is there but cannot be read says the most.
    const std::string missing = text::os_error_text(ENOENT);
    std::optional<std::string> failure;
    for (const std::string& path : candidates) {
        auto text = files::read_regular_file(path, files::Links::Follow, nullptr, kLocalStateLimit);
        if (text) return profiles_from_local_state(*text);
        if (!failure || (*failure == missing && text.error() != missing)) failure = text.error();
    }
    return err("Chrome 프로필을 읽을 수 없습니다 (Chrome 설치·실행 이력이 있는지 확인): " + *failure);
}

}  // namespace larkspur
