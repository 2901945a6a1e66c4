#include "types/workflow.h"

#include <functional>

#include "json/decode.h"
#include "json/json.h"
#include "json/scanner.h"
#include "json/stream_writer.h"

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

namespace {
namespace fast {

// workflows.json as we write it, read straight into the records. Whatever this path does not take (a
// fault, a record in its array form, anything it cannot be sure of) goes to the readers above, which take
// the same texts to the same records and give the messages.
using json::Scanner;
using Step = Scanner::Step;

// Reads the members of one record in its object form; `field(i)` reads the value of names[i]. Unknown
// keys are skipped; a repeated or missing required field sends the text to the full reader.
template <size_t N, class F>
bool record(Scanner& s, std::string& key, const std::string_view (&names)[N], unsigned required, F&& field) {
    static_assert(N <= 32);
    if (!s.begin_object()) return false;
    unsigned seen = 0;
    for (bool first = true;;) {
        Step step = s.member(first, key);
        if (step == Step::Fail) return false;
        if (step == Step::End) break;
        size_t i = 0;
        while (i < N && names[i] != key) ++i;
        if (i == N) {
            if (!s.skip()) return false;
            continue;
        }
        if (seen & (1u << i)) return false;
        seen |= 1u << i;
        if (!field(i)) return false;
    }
    return (seen & required) == required;
}

template <class T, class F>
bool list(Scanner& s, std::vector<T>& out, F&& item) {
    if (!s.begin_array()) return false;
    out.clear();
    for (bool first = true;;) {
        Step step = s.element(first);
        if (step == Step::Fail) return false;
        if (step == Step::End) return true;
        out.emplace_back();
        if (!item(out.back())) return false;
    }
}

bool opt_str(Scanner& s, std::optional<std::string>& out) {
    if (s.null()) {
        out.reset();
        return true;
    }
    std::string v;
    if (!s.string(v)) return false;
    out = std::move(v);
    return true;
}

constexpr std::string_view kPosition[] = {"x", "y"};
constexpr std::string_view kBlock[] = {"id", "type", "title", "value", "position"};
constexpr std::string_view kEdge[] = {"id", "source", "target", "sourceHandle", "targetHandle"};
constexpr std::string_view kSchedule[] = {"enabled", "cron"};
constexpr std::string_view kHotkey[] = {"enabled", "modifiers", "key", "code", "scope", "appName"};
constexpr std::string_view kWorkflow[] = {"id", "name", "blocks", "edges", "schedule", "hotkey", "updatedAt"};

bool position(Scanner& s, std::string& key, WorkflowNodePosition& p) {
    return record(s, key, kPosition, 0b11, [&](size_t i) { return s.number(i == 0 ? p.x : p.y); });
}

bool block(Scanner& s, std::string& key, SavedWorkflowBlock& b) {
    return record(s, key, kBlock, 0b1111, [&](size_t i) {
        switch (i) {
            case 0: return s.string(b.id);
            case 1: return s.string(b.type);
            case 2: return s.string(b.title);
            case 3: return s.string(b.value);
            default: return position(s, key, b.position);
        }
    });
}

bool edge(Scanner& s, std::string& key, WorkflowEdge& e) {
    return record(s, key, kEdge, 0b111, [&](size_t i) {
        switch (i) {
            case 0: return s.string(e.id);
            case 1: return s.string(e.source);
            case 2: return s.string(e.target);
            case 3: return opt_str(s, e.sourceHandle);
            default: return opt_str(s, e.targetHandle);
        }
    });
}

bool schedule(Scanner& s, std::string& key, std::optional<WorkflowSchedule>& out) {
    if (s.null()) {
        out.reset();
        return true;
    }
    WorkflowSchedule sc;
    if (!record(s, key, kSchedule, 0b11, [&](size_t i) { return i == 0 ? s.boolean(sc.enabled) : s.string(sc.cron); }))
        return false;
    out = std::move(sc);
    return true;
}

bool hotkey(Scanner& s, std::string& key, std::optional<WorkflowHotkey>& out) {
    if (s.null()) {
        out.reset();
        return true;
    }
    WorkflowHotkey h;
    bool ok = record(s, key, kHotkey, 0, [&](size_t i) {
        switch (i) {
            case 0: return s.boolean(h.enabled);
            case 1: return list(s, h.modifiers, [&](std::string& m) { return s.string(m); });
            case 2: return s.string(h.key);
            case 3: return s.string(h.code);
            case 4: return s.string(h.scope);
            default: return opt_str(s, h.appName);
        }
    });
    if (!ok) return false;
    out = std::move(h);
    return true;
}

bool workflow(Scanner& s, std::string& key, SavedWorkflow& w) {
    // "schedule" may be left out (it stays none); the order of the checks is the readers' own
    return record(s, key, kWorkflow, 0b1000111, [&](size_t i) {
        switch (i) {
            case 0: return s.string(w.id);
            case 1: return s.string(w.name);
            case 2: return list(s, w.blocks, [&](SavedWorkflowBlock& b) { return block(s, key, b); });
            case 3: return list(s, w.edges, [&](WorkflowEdge& e) { return edge(s, key, e); });
            case 4: return schedule(s, key, w.schedule);
            case 5: return hotkey(s, key, w.hotkey);
            default: return s.integer(w.updatedAt);
        }
    });
}

bool workflow_list(std::string_view text, std::vector<SavedWorkflow>& out) {
    Scanner s(text);
    std::string key;
    return list(s, out, [&](SavedWorkflow& w) { return workflow(s, key, w); }) && s.at_end();
}

}  // namespace fast
}  // namespace

Result<std::vector<SavedWorkflow>> parse_workflow_list(std::string_view text) {
    {
        std::vector<SavedWorkflow> list;
        if (fast::workflow_list(text, list)) return list;
    }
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

namespace {

// The same text as the writer gives for workflow_list_to_json, written straight from the records.
void write_opt(json::StreamWriter& w, const std::optional<std::string>& s) {
    if (s) w.string(*s);
    else w.null();
}

void write_workflow(json::StreamWriter& w, const SavedWorkflow& wf) {
    w.begin_object();
    w.key("id");
    w.string(wf.id);
    w.key("name");
    w.string(wf.name);
    w.key("blocks");
    w.begin_array();
    for (const auto& b : wf.blocks) {
        w.begin_object();
        w.key("id");
        w.string(b.id);
        w.key("type");
        w.string(b.type);
        w.key("title");
        w.string(b.title);
        w.key("value");
        w.string(b.value);
        w.key("position");
        w.begin_object();
        w.key("x");
        w.number(b.position.x);
        w.key("y");
        w.number(b.position.y);
        w.end_object();
        w.end_object();
    }
    w.end_array();
    w.key("edges");
    w.begin_array();
    for (const auto& e : wf.edges) {
        w.begin_object();
        w.key("id");
        w.string(e.id);
        w.key("source");
        w.string(e.source);
        w.key("target");
        w.string(e.target);
        w.key("sourceHandle");
        write_opt(w, e.sourceHandle);
        w.key("targetHandle");
        write_opt(w, e.targetHandle);
        w.end_object();
    }
    w.end_array();
    w.key("schedule");
    if (wf.schedule) {
        w.begin_object();
        w.key("enabled");
        w.boolean(wf.schedule->enabled);
        w.key("cron");
        w.string(wf.schedule->cron);
        w.end_object();
    } else {
        w.null();
    }
    w.key("hotkey");
    if (wf.hotkey) {
        const WorkflowHotkey& h = *wf.hotkey;
        w.begin_object();
        w.key("enabled");
        w.boolean(h.enabled);
        w.key("modifiers");
        w.begin_array();
        for (const auto& m : h.modifiers) w.string(m);
        w.end_array();
        w.key("key");
        w.string(h.key);
        w.key("code");
        w.string(h.code);
        w.key("scope");
        w.string(h.scope);
        w.key("appName");
        write_opt(w, h.appName);
        w.end_object();
    } else {
        w.null();
    }
    w.key("updatedAt");
    w.integer(wf.updatedAt);
    w.end_object();
}

// Hands the text over in pieces of about `piece` bytes; stops when the sink answers false.
void write_list(const std::vector<SavedWorkflow>& list, bool pretty, size_t piece,
                const std::function<bool(std::string_view)>& sink) {
    std::string buf;
    buf.reserve(piece + piece / 4);
    json::StreamWriter w(pretty, buf);
    w.begin_array();
    for (const auto& wf : list) {
        write_workflow(w, wf);
        if (buf.size() >= piece) {
            if (!sink(buf)) return;
            buf.clear();
        }
    }
    w.end_array();
    sink(buf);
}

std::string write_list(const std::vector<SavedWorkflow>& list, bool pretty) {
    std::string out;
    json::StreamWriter w(pretty, out);
    w.begin_array();
    for (const auto& wf : list) write_workflow(w, wf);
    w.end_array();
    return out;
}

}  // namespace

std::string write_workflow_list_pretty(const std::vector<SavedWorkflow>& list) { return write_list(list, true); }

void write_workflow_list_pretty(const std::vector<SavedWorkflow>& list, const std::function<bool(std::string_view)>& sink) {
    // pieces that stay in the caches and never call for fresh memory, however long the list
    write_list(list, true, size_t(1) << 20, sink);
}

std::string write_workflow_list_compact(const std::vector<SavedWorkflow>& list) { return write_list(list, false); }

}  // namespace larkspur
