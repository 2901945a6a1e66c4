#include "commands/recorder/queries.h"

#include <variant>

#include "runners/osascript.h"

namespace larkspur::recorder {

std::optional<json::Value> parse_page_probe_answer(const std::string& raw) {
    std::string cleaned = raw;
    size_t from = cleaned.find_first_not_of('"');
    if (from == std::string::npos) cleaned.clear();
    else cleaned = cleaned.substr(from, cleaned.find_last_not_of('"') - from + 1);
    std::string unquoted;
    for (size_t i = 0; i < cleaned.size(); ++i) {
        if (cleaned[i] == '\\' && i + 1 < cleaned.size() && cleaned[i + 1] == '"') ++i;
        unquoted += cleaned[i];
    }
    const std::string* tries[] = {&unquoted, &raw};
    for (const std::string* text : tries) {
        auto parsed = json::parse(*text);
        if (auto* v = std::get_if<json::Value>(&parsed)) return std::move(*v);
    }
    return std::nullopt;
}

QueryAnswer ask_osascript(const std::string& script) {
    auto run = run_osascript(script, OsascriptLimit::query);
    if (!run) return {};
    if (run->timed_out) return {std::nullopt, true};
    if (!run->ok) return {};
    return {std::move(run->out), false};
}

std::optional<std::string> query_osascript(const std::string& script) { return ask_osascript(script).out; }

}  // namespace larkspur::recorder
