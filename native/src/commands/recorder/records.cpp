#include "commands/recorder/records.h"

#include <variant>

#include "json/decode.h"
#include "json/json.h"

namespace larkspur::recorder {

using json::Fail;
using json::Field;
using json::Source;
using json::Value;

namespace {

template <class T>
void put(Value& obj, const char* key, const std::optional<T>& v) {
    if (v) obj.set(key, Value(*v));
}

void put(Value& obj, const char* key, const std::optional<std::vector<std::string>>& v) {
    if (!v) return;
    Value list = Value::array();
    for (const auto& s : *v) list.push(Value(s));
    obj.set(key, std::move(list));
}

Fail read_u64(const Value& v, uint64_t& out) {
    if (v.type() == json::Type::UInt) {
        out = v.as_uint();
        return std::nullopt;
    }
    if (v.type() == json::Type::Int) {
        if (v.as_int() < 0) return json::invalid_value(v, "u64");
        out = uint64_t(v.as_int());
        return std::nullopt;
    }
    return json::invalid_type(v, "u64");
}

Fail decode(const Value& v, RecordingPermissions& p) {
    return json::read_record(
        v, "struct RecordingPermissions", Source::Text,
        {
            {"accessibility", Field::Defaulted, [&](const Value& f) { return json::read_bool(f, p.accessibility); }},
            {"screenRecording", Field::Defaulted, [&](const Value& f) { return json::read_bool(f, p.screenRecording); }},
            {"automation", Field::Defaulted, [&](const Value& f) { return json::read_bool(f, p.automation); }},
        });
}

Fail decode(const Value& v, RecordingSessionMeta& m) {
    return json::read_record(
        v, "struct RecordingSessionMeta", Source::Text,
        {
            {"id", Field::Required, [&](const Value& f) { return json::read_string(f, m.id); }},
            {"startedAt", Field::Required, [&](const Value& f) { return json::read_i64(f, m.startedAt); }},
            {"endedAt", Field::Defaulted,
             [&](const Value& f) {
                 return json::read_nullable(f, m.endedAt, [](const Value& i, int64_t& o) { return json::read_i64(i, o); });
             }},
            {"status", Field::Required, [&](const Value& f) { return json::read_string(f, m.status); }},
            {"permissions", Field::Defaulted, [&](const Value& f) { return decode(f, m.permissions); }},
            {"eventCount", Field::Defaulted, [&](const Value& f) { return read_u64(f, m.eventCount); }},
        });
}

Fail opt_string(const Value& f, std::optional<std::string>& out) {
    return json::read_nullable(f, out, [](const Value& i, std::string& o) { return json::read_string(i, o); });
}
Fail opt_f64(const Value& f, std::optional<double>& out) {
    return json::read_nullable(f, out, [](const Value& i, double& o) { return json::read_f64(i, o); });
}

Fail decode(const Value& v, RecordingEvent& e) {
    auto s = [](std::optional<std::string>& out) {
        return [&out](const Value& f) { return opt_string(f, out); };
    };
    auto d = [](std::optional<double>& out) {
        return [&out](const Value& f) { return opt_f64(f, out); };
    };
    return json::read_record(
        v, "struct RecordingEvent", Source::Text,
        {
            {"ts", Field::Required, [&](const Value& f) { return json::read_i64(f, e.ts); }},
            {"type", Field::Required, [&](const Value& f) { return json::read_string(f, e.type); }},
            {"app", Field::Defaulted, s(e.app)},
            {"x", Field::Defaulted, d(e.x)},
            {"y", Field::Defaulted, d(e.y)},
            {"button", Field::Defaulted, s(e.button)},
            {"keys", Field::Defaulted, s(e.keys)},
            {"modifiers", Field::Defaulted,
             [&](const Value& f) {
                 return json::read_nullable(f, e.modifiers, [](const Value& i, std::vector<std::string>& o) {
                     return json::read_string_list(i, o);
                 });
             }},
            {"text", Field::Defaulted, s(e.text)},
            {"ms", Field::Defaulted,
             [&](const Value& f) {
                 return json::read_nullable(f, e.ms, [](const Value& i, int64_t& o) { return json::read_i64(i, o); });
             }},
            {"browser", Field::Defaulted, s(e.browser)},
            {"url", Field::Defaulted, s(e.url)},
            {"title", Field::Defaulted, s(e.title)},
            {"path", Field::Defaulted, s(e.path)},
            {"redacted", Field::Defaulted,
             [&](const Value& f) {
                 return json::read_nullable(f, e.redacted, [](const Value& i, bool& o) { return json::read_bool(i, o); });
             }},
            {"axRole", Field::Defaulted, s(e.axRole)},
            {"axTitle", Field::Defaulted, s(e.axTitle)},
            {"domSelector", Field::Defaulted, s(e.domSelector)},
            {"domText", Field::Defaulted, s(e.domText)},
            {"domTag", Field::Defaulted, s(e.domTag)},
            {"scrollX", Field::Defaulted, d(e.scrollX)},
            {"scrollY", Field::Defaulted, d(e.scrollY)},
            {"pageUrl", Field::Defaulted, s(e.pageUrl)},
        });
}

}  // namespace

Value to_json(const RecordingSessionMeta& m) {
    Value perms = Value::object()
                      .set("accessibility", m.permissions.accessibility)
                      .set("screenRecording", m.permissions.screenRecording)
                      .set("automation", m.permissions.automation);
    return Value::object()
        .set("id", m.id)
        .set("startedAt", m.startedAt)
        .set("endedAt", m.endedAt ? Value(*m.endedAt) : Value())
        .set("status", m.status)
        .set("permissions", std::move(perms))
        .set("eventCount", m.eventCount);
}

Value to_json(const RecordingEvent& e) {
    Value o = Value::object();
    o.set("ts", e.ts).set("type", e.type);
    put(o, "app", e.app);
    put(o, "x", e.x);
    put(o, "y", e.y);
    put(o, "button", e.button);
    put(o, "keys", e.keys);
    put(o, "modifiers", e.modifiers);
    put(o, "text", e.text);
    put(o, "ms", e.ms);
    put(o, "browser", e.browser);
    put(o, "url", e.url);
    put(o, "title", e.title);
    put(o, "path", e.path);
    put(o, "redacted", e.redacted);
    put(o, "axRole", e.axRole);
    put(o, "axTitle", e.axTitle);
    put(o, "domSelector", e.domSelector);
    put(o, "domText", e.domText);
    put(o, "domTag", e.domTag);
    put(o, "scrollX", e.scrollX);
    put(o, "scrollY", e.scrollY);
    put(o, "pageUrl", e.pageUrl);
    return o;
}

std::string write_meta_pretty(const RecordingSessionMeta& m) { return json::write_pretty(to_json(m)); }
std::string write_meta_compact(const RecordingSessionMeta& m) { return json::write_compact(to_json(m)); }
std::string write_event_compact(const RecordingEvent& e) { return json::write_compact(to_json(e)); }

std::string write_meta_list_compact(const std::vector<RecordingSessionMeta>& list) {
    Value a = Value::array();
    for (const auto& m : list) a.push(to_json(m));
    return json::write_compact(a);
}

std::string write_detail_compact(const RecordingSessionDetail& d) {
    Value events = Value::array();
    for (const auto& e : d.events) events.push(to_json(e));
    return json::write_compact(Value::object().set("session", to_json(d.session)).set("events", std::move(events)));
}

Result<RecordingSessionMeta> parse_session_meta(std::string_view text) {
    auto parsed = json::parse(text);
    if (auto* e = std::get_if<json::Error>(&parsed)) return err(e->with_position());
    RecordingSessionMeta m;
    if (Fail f = decode(std::get<Value>(parsed), m)) return err(f->with_position());
    return m;
}

std::optional<RecordingEvent> parse_event(std::string_view text) {
    auto parsed = json::parse(text);
    if (!std::holds_alternative<Value>(parsed)) return std::nullopt;
    RecordingEvent e;
    if (decode(std::get<Value>(parsed), e)) return std::nullopt;
    return e;
}

}  // namespace larkspur::recorder
