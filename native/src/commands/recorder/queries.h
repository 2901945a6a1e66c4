#pragma once
// The recorder's own questions to osascript, and its reading of the page probe's answer.
#include <optional>
#include <string>

#include "json/json.h"

namespace larkspur::recorder {

// What the page probe answered: as it came, or with the quotes of a string result taken off.
std::optional<json::Value> parse_page_probe_answer(const std::string& raw);

// A script run as an internal query, without the runner's log line: the decoded standard output when it
// succeeded; `late` when it was stopped at the time limit.
struct QueryAnswer {
    std::optional<std::string> out;
    bool late = false;
};
QueryAnswer ask_osascript(const std::string& script);
std::optional<std::string> query_osascript(const std::string& script);

}  // namespace larkspur::recorder
