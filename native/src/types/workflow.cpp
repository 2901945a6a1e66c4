#include "types/workflow.h"

#include "json/decode.h"
#include "json/json.h"

namespace larkspur {

using json::Fail;
using json::Field;
using json::Source;
using json::Value;

std::string default_hotkey_scope() { return "app"; }

namespace {

Fail str(const Value& v, std::string& out) { return json::read_string(v, out); }

Fail opt_str(const Value& v, std::optional<std::string>& out) { return json::read_nullable(v, out, str); }

Fail decode(const Value& v, WorkflowNodePosition& p, Source src) {
    return json::read_record(v, "struct WorkflowNodePosition", src,
                             {
                                 {"x", Field::Required, [&](const Value& f) { return json::read_f64(f, p.x); }},
                                 {"y", Field::Required, [&](const Value& f) { return json::read_f64(f, p.y); }},
                             });
}

Fail decode(const Value& v, SavedWorkflowBlock& b, Source src) {
    return json::read_record(
        v, "struct SavedWorkflowBlock", src,
        {
            {"id", Field::Required, [&](const Value& f) { return str(f, b.id); }},
            {"type", Field::Required, [&](const Value& f) { return str(f, b.type); }},
            {"title", Field::Required, [&](const Value& f) { return str(f, b.title); }},
            {"value", Field::Required, [&](const Value& f) { return str(f, b.value); }},
            {"position", Field::Defaulted, [&](const Value& f) { return decode(f, b.position, src); }},
        });
}

Fail decode(const Value& v, WorkflowEdge& e, Source src) {
    return json::read_record(v, "struct WorkflowEdge", src,
                             {
                                 {"id", Field::Required, [&](const Value& f) { return str(f, e.id); }},
                                 {"source", Field::Required, [&](const Value& f) { return str(f, e.source); }},
                                 {"target", Field::Required, [&](const Value& f) { return str(f, e.target); }},
                                 {"sourceHandle", Field::Defaulted,
                                  [&](const Value& f) { return opt_str(f, e.sourceHandle); }},
                                 {"targetHandle", Field::Defaulted,
                                  [&](const Value& f) { return opt_str(f, e.targetHandle); }},
                             });
}

Fail decode(const Value& v, WorkflowSchedule& s, Source src) {
    return json::read_record(
        v, "struct WorkflowSchedule", src,
        {
            {"enabled", Field::Required, [&](const Value& f) { return json::read_bool(f, s.enabled); }},
            {"cron", Field::Required, [&](const Value& f) { return str(f, s.cron); }},
        });
}

Fail decode(const Value& v, WorkflowHotkey& h, Source src) {
    return json::read_record(
        v, "struct WorkflowHotkey", src,
        {
            {"enabled", Field::Defaulted, [&](const Value& f) { return json::read_bool(f, h.enabled); }},
            {"modifiers", Field::Defaulted, [&](const Value& f) { return json::read_string_list(f, h.modifiers); }},
            {"key", Field::Defaulted, [&](const Value& f) { return str(f, h.key); }},
            {"code", Field::Defaulted, [&](const Value& f) { return str(f, h.code); }},
            {"scope", Field::Defaulted, [&](const Value& f) { return str(f, h.scope); }},
            {"appName", Field::Defaulted, [&](const Value& f) { return opt_str(f, h.appName); }},
        });
}

Fail decode(const Value& v, SavedWorkflow& w, Source src);

template <class T>
Fail decode_list(const Value& v, std::vector<T>& out, Source src) {
    return json::read_list(v, out, [src](const Value& item, T& t) { return decode(item, t, src); });
}

template <class T>
Fail decode_nullable(const Value& v, std::optional<T>& out, Source src) {
    return json::read_nullable(v, out, [src](const Value& item, T& t) { return decode(item, t, src); });
}

Fail decode(const Value& v, SavedWorkflow& w, Source src) {
    return json::read_record(
        v, "struct SavedWorkflow", src,
        {
            {"id", Field::Required, [&](const Value& f) { return str(f, w.id); }},
            {"name", Field::Required, [&](const Value& f) { return str(f, w.name); }},
            {"blocks", Field::Required, [&](const Value& f) { return decode_list(f, w.blocks, src); }},
            {"edges", Field::Defaulted, [&](const Value& f) { return decode_list(f, w.edges, src); }},
            {"schedule", Field::Optional, [&](const Value& f) { return decode_nullable(f, w.schedule, src); }},
            {"hotkey", Field::Defaulted, [&](const Value& f) { return decode_nullable(f, w.hotkey, src); }},
            {"updatedAt", Field::Required, [&](const Value& f) { return json::read_i64(f, w.updatedAt); }},
        });
}

Fail decode(const Value& v, AutomationBlock& b, Source src) {
    return json::read_record(v, "struct AutomationBlock", src,
                             {
                                 {"id", Field::Required, [&](const Value& f) { return str(f, b.id); }},
                                 {"type", Field::Required, [&](const Value& f) { return str(f, b.type); }},
                                 {"title", Field::Required, [&](const Value& f) { return str(f, b.title); }},
                                 {"value", Field::Required, [&](const Value& f) { return str(f, b.value); }},
                             });
}

Value opt(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

Value to_json(const WorkflowNodePosition& p) { return Value::object().set("x", p.x).set("y", p.y); }

Value to_json(const SavedWorkflowBlock& b) {
    return Value::object()
        .set("id", b.id)
        .set("type", b.type)
        .set("title", b.title)
        .set("value", b.value)
        .set("position", to_json(b.position));
}

Value to_json(const WorkflowEdge& e) {
    return Value::object()
        .set("id", e.id)
        .set("source", e.source)
        .set("target", e.target)
        .set("sourceHandle", opt(e.sourceHandle))
        .set("targetHandle", opt(e.targetHandle));
}

Value to_json(const WorkflowSchedule& s) { return Value::object().set("enabled", s.enabled).set("cron", s.cron); }

Value to_json(const WorkflowHotkey& h) {
    Value mods = Value::array();
    for (const auto& m : h.modifiers) mods.push(m);
    return Value::object()
        .set("enabled", h.enabled)
        .set("modifiers", std::move(mods))
        .set("key", h.key)
        .set("code", h.code)
        .set("scope", h.scope)
        .set("appName", opt(h.appName));
}

Value to_json(const SavedWorkflow& w);

template <class T>
Value list_to_json(const std::vector<T>& items) {
    Value a = Value::array();
    a.as_array().reserve(items.size());
    for (const auto& item : items) a.push(to_json(item));
    return a;
}

Value to_json(const SavedWorkflow& w) {
    return Value::object()
        .set("id", w.id)
        .set("name", w.name)
        .set("blocks", list_to_json(w.blocks))
        .set("edges", list_to_json(w.edges))
        .set("schedule", w.schedule ? to_json(*w.schedule) : Value())
        .set("hotkey", w.hotkey ? to_json(*w.hotkey) : Value())
        .set("updatedAt", w.updatedAt);
}

}  // namespace

Result<std::vector<SavedWorkflow>> decode_workflow_list(const Value& v) {
    std::vector<SavedWorkflow> list;
    if (Fail f = decode_list(v, list, Source::Argument)) return err(f->message);
    return list;
}

Result<AutomationBlock> decode_automation_block(const Value& v) {
    AutomationBlock b;
    if (Fail f = decode(v, b, Source::Argument)) return err(f->message);
    return b;
}

Result<std::vector<SavedWorkflow>> parse_workflow_list(std::string_view text) {
    std::vector<SavedWorkflow> list;
    Fail f = json::read_list_text(text, [&](const Value& item) {
        SavedWorkflow w;
        if (Fail g = decode(item, w, Source::Text)) return g;
        list.push_back(std::move(w));
        return Fail{};
    });
    if (f) return err(f->with_position());
    return list;
}

Value workflow_list_to_json(const std::vector<SavedWorkflow>& list) { return list_to_json(list); }

std::string write_workflow_list_pretty(const std::vector<SavedWorkflow>& list) {
    return json::write_pretty(workflow_list_to_json(list));
}

std::string write_workflow_list_compact(const std::vector<SavedWorkflow>& list) {
    return json::write_compact(workflow_list_to_json(list));
}

}  // namespace larkspur
