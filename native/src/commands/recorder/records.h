#pragma once
// The recorder's records and their JSON forms: session.json (pretty), events.jsonl lines, answers and
// event payloads (compact). Absent optional event keys are left out, never written as null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "support/result.h"

namespace larkspur::recorder {

struct RecordingPermissions {
    bool accessibility = false;
    bool screenRecording = false;
    bool automation = false;
};

struct RecordingSessionMeta {
    std::string id;
    int64_t startedAt = 0;
    std::optional<int64_t> endedAt;
    std::string status;
    RecordingPermissions permissions;
    uint64_t eventCount = 0;
};

struct RecordingEvent {
    int64_t ts = 0;
    std::string type;
    std::optional<std::string> app;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<std::string> button;
    std::optional<std::string> keys;
    std::optional<std::vector<std::string>> modifiers;
    std::optional<std::string> text;
    std::optional<int64_t> ms;
    std::optional<std::string> browser;
    std::optional<std::string> url;
    std::optional<std::string> title;
    std::optional<std::string> path;
    std::optional<bool> redacted;
    std::optional<std::string> axRole;
    std::optional<std::string> axTitle;
    std::optional<std::string> domSelector;
    std::optional<std::string> domText;
    std::optional<std::string> domTag;
    std::optional<double> scrollX;
    std::optional<double> scrollY;
    std::optional<std::string> pageUrl;
};

struct RecordingSessionDetail {
    RecordingSessionMeta session;
    std::vector<RecordingEvent> events;
};

json::Value to_json(const RecordingSessionMeta& meta);
json::Value to_json(const RecordingEvent& event);

std::string write_meta_pretty(const RecordingSessionMeta& meta);   // session.json
std::string write_meta_compact(const RecordingSessionMeta& meta);  // answers
std::string write_event_compact(const RecordingEvent& event);      // events.jsonl lines, payloads
std::string write_meta_list_compact(const std::vector<RecordingSessionMeta>& list);
std::string write_detail_compact(const RecordingSessionDetail& detail);

// session.json: errors are the reader's texts with " at line L column C".
Result<RecordingSessionMeta> parse_session_meta(std::string_view text);
// One events.jsonl line; none when it is not a RecordingEvent.
std::optional<RecordingEvent> parse_event(std::string_view text);

}  // namespace larkspur::recorder
